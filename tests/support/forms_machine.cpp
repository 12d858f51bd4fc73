/*
 * Sets up a machine with one host folder per drive letter under a temporary base, the printer file
 * and state folder beside them. Files are written straight to drive C's host folder, while mouse
 * input is queued on the console for the machine to read later. The destructor undoes the setup in
 * reverse: machine, current directory, folders.
 */
#include "support/forms_machine.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

FormsMachine::FormsMachine(std::string_view moreDrives) : previousDirectory_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "lumavex-forms-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  base_ = fs::canonical(pattern);
  // DriveFolder builds on base_, so base_ has to be set before this call.
  root_ = DriveFolder('C');
  fs::create_directories(root_);
  platform::MachineSettings settings;
  settings.dos.driveFolders['C' - 'A'] = root_.string();
  // Each character is one drive and must be a capital letter, because it is both the folder's name
  // and an offset from 'A': "DE" makes folders D and E and fills slots 3 and 4.
  for (const char letter : moreDrives) {
    fs::create_directories(DriveFolder(letter));
    settings.dos.driveFolders[static_cast<std::size_t>(letter - 'A')] = DriveFolder(letter).string();
  }
  settings.dos.lpt1 = (base_ / "lpt1.prn").string();
  settings.dos.stateFolder = (base_ / "state").string();
  settings.mouse = true;
  settings.sound = true;
  pc_ = std::make_unique<platform::Machine>(console, std::move(settings));
  pc_->dos.ChangeDirectory("C:\\");
}

FormsMachine::~FormsMachine() {
  // Destroys the machine before the folders it was given are removed.
  pc_.reset();
  std::error_code ignored;
  fs::current_path(previousDirectory_, ignored);
  fs::remove_all(base_, ignored);
}

void FormsMachine::WriteFile(const std::string& relative, std::string_view bytes) const {
  fs::create_directories(Host(relative).parent_path());
  std::ofstream out(Host(relative), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path FormsMachine::DriveFolder(char letter) const { return base_ / std::string(1, letter); }

void FormsMachine::MakeFolder(const std::string& relative) const { fs::create_directories(Host(relative)); }

namespace {
// Fills in a report for button 0 at the given cell; the press and release helpers differ only in
// the action they pass.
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

// Both halves carry the same time, so a click has no length; the spacing between two clicks comes
// from the timeMs values the test gives.
void FormsMachine::PushClick(int row, int col, std::int64_t timeMs) {
  PushPress(row, col, timeMs);
  PushRelease(row, col, timeMs);
}

}  // namespace testing_support
