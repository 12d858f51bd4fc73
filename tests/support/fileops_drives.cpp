/*
 * Builds a machine whose drives, printer file and state folder all lie under one temporary root,
 * and gives tests the host's side of them. File helpers work on host paths directly, past the
 * machine, so a test can prepare a drive and then check what the machine did to it. Faults and
 * answers are queued beforehand and take effect while the machine runs.
 */
#include "support/fileops_drives.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

std::optional<int> HostFaults::Fault(platform::HostOp op, const std::string& hostPath) {
  // Rules are tried in order and the first match with no passes left decides. A matching rule that
  // still has passes spends one and lets the later rules look at the same call.
  for (Rule& rule : rules) {
    if (rule.op != op || hostPath.rfind(rule.pathPrefix, 0) != 0) continue;
    // With pass = 2, the first two matching calls go by and the third and later ones fail, since
    // the count then stays at 0.
    if (rule.pass > 0) {
      --rule.pass;
      continue;
    }
    return rule.hostErrno;
  }
  return std::nullopt;
}

FileopsDrives::FileopsDrives() : previousDirectory_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "lumavex-fileops-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // Resolves symbolic links in the temporary path, so root_ and each drive folder built from it
  // carry the real path.
  root_ = fs::canonical(pattern);
  fs::create_directories(root_ / "c");
  fs::create_directories(root_ / "d");
  fs::create_directories(root_ / "c" / "SAME");
  platform::MachineSettings settings;
  settings.dos.driveFolders['C' - 'A'] = (root_ / "c").string();
  settings.dos.driveFolders['D' - 'A'] = (root_ / "d").string();
  settings.dos.driveFolders['E' - 'A'] = (root_ / "c" / "SAME").string();
  settings.dos.lpt1 = (root_ / "lpt1.prn").string();
  settings.dos.stateFolder = (root_ / "state").string();
  settings.mouse = false;
  settings.sound = false;
  // The machine is built over the console member, which is declared before pc_ and so outlives it.
  pc_ = std::make_unique<platform::Machine>(console, std::move(settings));
  pc_->dos.ChangeDirectory("C:\\");
  pc_->dos.SetFaultInjector(&faults);
}

FileopsDrives::~FileopsDrives() {
  // The machine goes first, while its folders still exist; then the process returns to its former
  // directory before the tree is removed.
  pc_.reset();
  std::error_code ignored;
  fs::current_path(previousDirectory_, ignored);
  fs::remove_all(root_, ignored);
}

void FileopsDrives::WriteFile(const std::string& relative, std::string_view bytes) const {
  fs::create_directories(Host(relative).parent_path());
  std::ofstream out(Host(relative), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FileopsDrives::ReadFile(const std::string& relative) const {
  std::ifstream in(Host(relative), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool FileopsDrives::Exists(const std::string& relative) const { return fs::exists(Host(relative)); }

void FileopsDrives::MakeFolder(const std::string& relative) const { fs::create_directories(Host(relative)); }

void FileopsDrives::MakeReadOnly(const std::string& relative) const {
  // Clears the owner's write bit alone; group and other bits stay as they were.
  fs::permissions(Host(relative), fs::perms::owner_write, fs::perm_options::remove);
}

void FileopsDrives::SetModified(const std::string& relative, std::time_t when) const {
  // The first entry is the access time and the second the modification time; both get the same
  // whole second.
  const timespec times[2] = {{when, 0}, {when, 0}};
  if (utimensat(AT_FDCWD, Host(relative).c_str(), times, 0) != 0) throw std::runtime_error("utimensat failed");
}

std::time_t FileopsDrives::Modified(const std::string& relative) const {
  struct stat info {};
  // A path that cannot be examined gives -1 instead of an exception.
  if (stat(Host(relative).c_str(), &info) != 0) return -1;
  return info.st_mtime;
}

std::vector<std::string> FileopsDrives::Names(const std::string& relative) const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(Host(relative))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void FileopsDrives::Answer(const std::string& key) {
  // The action is queued ahead of the key, so the screen is recorded while the box is still up.
  console.PushAction([this] {
    // Frame, shadow and fill characters are not words: only printable ASCII counts.
    std::string words;
    bool blank = true;
    for (int row = 1; row <= platform::kScreenRows; ++row) {
      // The extra column past the right edge counts as a blank, so a word ending one row never
      // joins a word starting the next.
      for (int col = 1; col <= platform::kScreenCols + 1; ++col) {
        const std::uint8_t ch = col <= platform::kScreenCols ? pc_->screen.At(row, col).ch : ' ';
        if (ch > ' ' && ch < 127) {
          // The separator is added only when a new word starts after a blank, so "Yes", three fill
          // characters and "No" become "Yes No", with no blank at either end.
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
