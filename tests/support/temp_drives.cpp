/*
 * Gives a test one folder per drive letter under a scratch root and fills in the DosSettings that
 * point to them. The drive methods turn a letter and a relative path into a host path through
 * Path, then hand it to the static host-file helpers or the filesystem library. Letters have to be
 * upper case, since both the settings slot and the folder name are computed from 'A'.
 */
#include "support/temp_drives.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

// The starting directory is held as an open descriptor, so the way back works even if that
// directory is renamed meanwhile. It is -1 when the open fails, and the destructor then leaves the
// current directory alone.
TempDrives::TempDrives(std::initializer_list<char> letters)
    : previousDirectory_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  fs::create_directory(outside());
  for (char letter : letters) {
    const std::string drive = folder(letter);
    fs::create_directory(drive);
    // 'A' is slot 0, so 'C' fills slot 2.
    settings_.driveFolders[static_cast<std::size_t>(letter - 'A')] = drive;
  }
  settings_.lpt1 = printerFile();
  settings_.stateFolder = stateFolder();
}

// This body runs before root_ is destroyed, so the move back comes before the drive folders are
// removed.
TempDrives::~TempDrives() {
  if (previousDirectory_ >= 0) {
    if (::fchdir(previousDirectory_) != 0) {
      // The directory the test started in is gone: nothing to go back to.
    }
    ::close(previousDirectory_);
  }
}

std::string TempDrives::folder(char letter) const { return root_.Host(std::string("drive_") + static_cast<char>(letter - 'A' + 'a')); }

std::string TempDrives::Path(char letter, std::string_view relative) const {
  return relative.empty() ? folder(letter) : folder(letter) + "/" + std::string(relative);
}

void TempDrives::Write(char letter, std::string_view relative, std::string_view bytes) const {
  WriteHostFile(Path(letter, relative), bytes);
}

std::string TempDrives::Read(char letter, std::string_view relative) const { return ReadHostFile(Path(letter, relative)); }

bool TempDrives::Exists(char letter, std::string_view relative) const { return HostExists(Path(letter, relative)); }

void TempDrives::MakeFolder(char letter, std::string_view relative) const { fs::create_directories(Path(letter, relative)); }

void TempDrives::SetReadOnly(char letter, std::string_view relative, bool readOnly) const {
  fs::permissions(Path(letter, relative), fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

void TempDrives::WriteHostFile(const std::string& hostPath, std::string_view bytes) { WriteFile(hostPath, bytes); }

std::string TempDrives::ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  // Throws where the free ReadFile returns an empty string, so a missing file cannot pass for an
  // empty one.
  if (!in) throw std::runtime_error("cannot read " + hostPath);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDrives::HostExists(const std::string& hostPath) {
  std::error_code ignored;
  // symlink_status looks at the link itself, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(hostPath, ignored));
}

}  // namespace testing_support
