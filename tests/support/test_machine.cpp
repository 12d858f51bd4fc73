/*
 * Runs a Machine on a scripted console, with its drives, printer file and state folder under one
 * scratch root. The constructor makes the drive folders, builds the machine from settings that
 * name them, and then installs the fault injector. File methods pass their DOS-like path through
 * Host, while the report builders and Answer supply scripted input. The host's current directory
 * and lumavex::mousePresent belong to the whole process, so the first is restored at the end and
 * the second reset at the start.
 */
#include "support/test_machine.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include "menu/mouse_services.h"

namespace testing_support {

namespace fs = std::filesystem;

TestMachine::TestMachine(MachineOptions options) : previousDirectory_(fs::current_path()) {
  platform::MachineSettings settings;
  // C is there whatever the options say: moreDrives "D" gives "CD", hence the folders C and D and
  // slots 2 and 3.
  for (const char letter : "C" + options.moreDrives) {
    fs::create_directories(DriveFolder(letter));
    settings.dos.driveFolders[static_cast<std::size_t>(letter - 'A')] = DriveFolder(letter).string();
  }
  // A second name gets no folder of its own. With 'E' and "SAME", Host resolves to SAME on drive C
  // and slot 4 points there, so E:\A.TXT and C:\SAME\A.TXT are one host file.
  for (const auto& [letter, folder] : options.secondNames) {
    fs::create_directories(Host(folder));
    settings.dos.driveFolders[static_cast<std::size_t>(letter - 'A')] = Host(folder).string();
  }
  settings.dos.lpt1 = PrinterFile().string();
  settings.dos.stateFolder = root_.Host("state");
  // The result is dereferenced, so options.codePage has to be a number that OfNumber knows.
  settings.dos.codePage = *platform::CodePage::OfNumber(options.codePage);
  settings.mouse = options.mouse;
  settings.sound = options.sound;
  console.mouseAvailable = options.mouse;
  pc_ = std::make_unique<platform::Machine>(console, std::move(settings));
  pc_->dos.ChangeDirectory("C:\\");
  // Installed last, so the rules a test adds to faults meet its own operations and not this
  // set-up.
  pc_->dos.SetFaultInjector(&faults);
  // A global outlives the machine; without this, one test's value would carry over into the next.
  lumavex::mousePresent = 0;
}

TestMachine::~TestMachine() {
  // The machine goes, and the host's current directory is put back, before the folders do.
  pc_.reset();
  std::error_code ignored;
  fs::current_path(previousDirectory_, ignored);
}

fs::path TestMachine::DriveFolder(char letter) const { return root_.path() / std::string(1, letter); }

// Maps "D:/X/A.TXT" to X/A.TXT in drive D's folder, and a path without a drive to drive C. Leading
// slashes have to go, because joining a filesystem path with an absolute one drops the left side
// and would lead out of the scratch root.
fs::path TestMachine::Host(std::string_view path) const {
  char drive = 'C';
  if (path.size() >= 2 && path[1] == ':') {
    drive = path[0];
    path.remove_prefix(2);
  }
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path.empty() ? DriveFolder(drive) : DriveFolder(drive) / path;
}

void TestMachine::WriteFile(std::string_view path, std::string_view bytes) const {
  testing_support::WriteFile(Host(path), bytes);
}

std::string TestMachine::ReadFile(std::string_view path) const { return testing_support::ReadFile(Host(path)); }

bool TestMachine::Exists(std::string_view path) const { return fs::exists(Host(path)); }

void TestMachine::MakeFolder(std::string_view path) const { fs::create_directories(Host(path)); }

void TestMachine::MakeReadOnly(std::string_view path) const {
  fs::permissions(Host(path), fs::perms::owner_write, fs::perm_options::remove);
}

void TestMachine::SetModified(std::string_view path, std::time_t when) const {
  // Sets access and modification time alike, to a whole second, so Modified gives back the same
  // value.
  const timespec times[2] = {{when, 0}, {when, 0}};
  if (utimensat(AT_FDCWD, Host(path).c_str(), times, 0) != 0) throw std::runtime_error("utimensat failed");
}

std::time_t TestMachine::Modified(std::string_view path) const {
  struct stat info {};
  if (stat(Host(path).c_str(), &info) != 0) return -1;
  return info.st_mtime;
}

std::vector<std::string> TestMachine::Names(std::string_view folder) const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(Host(folder))) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so sorting is what lets a test compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string TestMachine::Printed() const { return testing_support::ReadFile(PrinterFile()); }

namespace {
// Drag and Move are both Motion reports, and held is what tells them apart. Press and Release name
// the button through their action and leave held false.
platform::MouseReport Report(platform::MouseReport::Action action, bool held, int row, int col,
                             std::int64_t timeMs) {
  platform::MouseReport report;
  report.action = action;
  report.button = 0;
  report.buttonHeld = held;
  report.row = row;
  report.col = col;
  report.timeMs = timeMs;
  return report;
}
}  // namespace

platform::MouseReport TestMachine::Press(int row, int col, std::int64_t timeMs) {
  return Report(platform::MouseReport::Action::Press, false, row, col, timeMs);
}
platform::MouseReport TestMachine::Drag(int row, int col) {
  return Report(platform::MouseReport::Action::Motion, true, row, col, 0);
}
platform::MouseReport TestMachine::Release(int row, int col, std::int64_t timeMs) {
  return Report(platform::MouseReport::Action::Release, false, row, col, timeMs);
}
platform::MouseReport TestMachine::Move(int row, int col) {
  return Report(platform::MouseReport::Action::Motion, false, row, col, 0);
}

// Both halves carry the same timeMs, so a test that needs time between press and release pushes
// them separately.
void TestMachine::PushClick(int row, int col, std::int64_t timeMs) {
  PushPress(row, col, timeMs);
  PushRelease(row, col, timeMs);
}

// The action is queued ahead of the key, so the screen is read while the box is still up. Each
// call adds one entry to boxes, with runs of other characters reduced to one blank.
void TestMachine::Answer(const std::string& key) {
  console.PushAction([this] {
    // Frame, shadow and fill characters are not words: only printable ASCII counts.
    std::string words;
    bool blank = true;
    for (int row = 1; row <= platform::kScreenRows; ++row) {
      // One column past the edge counts as a blank, so a word ending in the last column does not
      // join the first word of the next row: "Yes" there and "No" in column 1 below give "Yes No".
      for (int col = 1; col <= platform::kScreenCols + 1; ++col) {
        const std::uint8_t ch = col <= platform::kScreenCols ? pc_->screen.At(row, col).ch : ' ';
        if (ch > ' ' && ch < 127) {
          if (blank && !words.empty()) words += ' ';
          words += static_cast<char>(ch);
          blank = false;
        } else {
          blank = true;
        }
      }
    }
    boxes.push_back(words);
  });
  console.PushKey(key);
}

}  // namespace testing_support
