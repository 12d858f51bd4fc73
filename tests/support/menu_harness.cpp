/*
 * Runs the menu's machine on a temporary folder that serves as drive C, with helpers to place and
 * read files there from the host's side. The mouse helpers only build reports; a test has to queue
 * them on the console itself. The constructor also resets a global flag shared by all harnesses in
 * the process.
 */
#include "support/menu_harness.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "menu/mouse_services.h"

namespace testing_support {

namespace fs = std::filesystem;

MenuHarness::MenuHarness(bool withMouse) : previousDirectory_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "lumavex-menu-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  // The console and the machine settings get the same answer about the mouse, so the two agree
  // from the start.
  console.mouseAvailable = withMouse;
  platform::MachineSettings settings;
  // Slots count from drive A as 0, so 2 is drive C.
  settings.dos.driveFolders[2] = folder_.string();
  // The printer file lies inside drive C's folder, so it also turns up among that drive's files.
  settings.dos.lpt1 = (folder_ / "printer.out").string();
  settings.mouse = withMouse;
  settings.sound = false;
  pc_ = std::make_unique<platform::Machine>(console, std::move(settings));
  pc_->dos.ChangeDirectory("C:\\");
  // This variable outlives any one harness, so a value left by an earlier test would otherwise
  // carry over.
  lumavex::mousePresent = 0;
}

MenuHarness::~MenuHarness() {
  // The machine is destroyed first, and the current directory is moved back before the folder is
  // deleted.
  pc_.reset();
  std::error_code ignored;
  fs::current_path(previousDirectory_, ignored);
  fs::remove_all(folder_, ignored);
}

void MenuHarness::WriteFile(const std::string& relativePath, std::string_view bytes) const {
  const fs::path path = folder_ / relativePath;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string MenuHarness::ReadFile(const std::string& relativePath) const {
  // A missing file yields an empty string, so PrinterBytes is also empty when nothing was printed;
  // Exists tells the two cases apart.
  std::ifstream in(folder_ / relativePath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool MenuHarness::Exists(const std::string& relativePath) const {
  return fs::exists(folder_ / relativePath);
}

namespace {
// The held flag is what separates a drag from a plain move, as both are Motion reports.
platform::MouseReport Report(platform::MouseReport::Action action, bool held, int row, int col) {
  platform::MouseReport report;
  report.action = action;
  report.button = 0;
  report.buttonHeld = held;
  report.row = row;
  report.col = col;
  return report;
}
}  // namespace

platform::MouseReport MenuHarness::Press(int row, int col) {
  return Report(platform::MouseReport::Action::Press, false, row, col);
}
platform::MouseReport MenuHarness::Drag(int row, int col) {
  return Report(platform::MouseReport::Action::Motion, true, row, col);
}
platform::MouseReport MenuHarness::Release(int row, int col) {
  return Report(platform::MouseReport::Action::Release, false, row, col);
}
platform::MouseReport MenuHarness::Move(int row, int col) {
  return Report(platform::MouseReport::Action::Motion, false, row, col);
}

}  // namespace testing_support
