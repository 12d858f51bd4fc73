#include "support/forms_machine.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

FormsMachine::FormsMachine() : previousDirectory_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "lumavex-forms-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = fs::canonical(pattern);
  platform::MachineSettings settings;
  settings.dos.driveFolders['C' - 'A'] = root_.string();
  settings.dos.lpt1 = (root_ / "lpt1.prn").string();
  settings.mouse = true;
  settings.sound = true;
  pc_ = std::make_unique<platform::Machine>(console, std::move(settings));
  pc_->dos.ChangeDirectory("C:\\");
}

FormsMachine::~FormsMachine() {
  pc_.reset();
  std::error_code ignored;
  fs::current_path(previousDirectory_, ignored);
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

void FormsMachine::WriteFile(const std::string& relative, std::string_view bytes) const {
  fs::create_directories(Host(relative).parent_path());
  std::ofstream out(Host(relative), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void FormsMachine::MakeFolder(const std::string& relative) const { fs::create_directories(Host(relative)); }

namespace {
platform::MouseReport Report(platform::MouseReport::Action action, int row, int col, std::int64_t timeMs) {
  platform::MouseReport report;
  report.action = action;
  report.button = 0;
  report.row = row;
  report.col = col;
  report.timeMs = timeMs;
  return report;
}
}  // namespace

void FormsMachine::PushPress(int row, int col, std::int64_t timeMs) {
  console.PushMouse(Report(platform::MouseReport::Action::Press, row, col, timeMs));
}

void FormsMachine::PushRelease(int row, int col, std::int64_t timeMs) {
  console.PushMouse(Report(platform::MouseReport::Action::Release, row, col, timeMs));
}

void FormsMachine::PushClick(int row, int col, std::int64_t timeMs) {
  PushPress(row, col, timeMs);
  PushRelease(row, col, timeMs);
}

}  // namespace testing_support
