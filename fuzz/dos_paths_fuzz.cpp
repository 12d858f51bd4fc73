// Fuzz target of DOS paths: whatever text is typed as a path, the host path it resolves to
// lies inside the folder of the drive it names, with no "." or ".." left in it, and changing
// to it as a directory leaves the current directory on a drive, inside that drive's folder.
// Drives C and D have a few folders to climb in and out of, one with a long name.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/base/errors.h"
#include "platform/dos/dos.h"

namespace {

using fuzz_support::Check;

struct Drives {
  Drives() {
    const std::filesystem::path root = std::filesystem::canonical(folder.path());
    c = (root / "c").string();
    d = (root / "d").string();
    std::filesystem::create_directories(root / "c" / "DOCS" / "SUB");
    std::filesystem::create_directories(root / "c" / "Long folder name");
    std::filesystem::create_directories(root / "d" / "data");
    platform::DosSettings settings;
    settings.driveFolders['C' - 'A'] = c;
    settings.driveFolders['D' - 'A'] = d;
    settings.lpt1 = (root / "lpt1.prn").string();
    dos = std::make_unique<platform::Dos>(settings);
  }
  const std::string& FolderOf(char drive) const { return drive == 'C' ? c : d; }
  fuzz_support::TempFolder folder;
  std::string c;
  std::string d;
  std::unique_ptr<platform::Dos> dos;
};

bool Inside(const std::string& hostPath, const std::string& folder) {
  if (hostPath == folder) return true;
  if (hostPath.compare(0, folder.size(), folder) != 0 || hostPath[folder.size()] != '/') return false;
  const std::string rest = hostPath.substr(folder.size()) + "/";
  return rest.find("/./") == std::string::npos && rest.find("/../") == std::string::npos &&
         rest.find("//") == std::string::npos;
}

// The drive a path names, or the current one.
char DriveOf(std::string_view path, char current) {
  if (path.size() >= 2 && path[1] == ':') return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  return current;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Drives drives;
  platform::Dos& dos = *drives.dos;
  if (size == 0 || size > 300) return 0;
  // The first byte picks where the path is taken from: the root of C or a folder inside it.
  dos.ChangeDirectory(data[0] % 2 == 0 ? "C:\\" : "C:\\DOCS\\SUB");
  const std::string path(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char drive = DriveOf(path, dos.currentDrive());
  try {
    const std::string host = dos.HostPath(path);
    Check(drive == 'C' || drive == 'D');
    Check(Inside(host, drives.FolderOf(drive)));
  } catch (const platform::RuntimeError&) {
  }
  try {
    dos.ChangeDirectory(path);
    const char now = dos.currentDrive();
    Check(now == 'C' || now == 'D');
    const std::string shown = dos.CurrentDirectory();
    Check(shown.size() >= 3 && shown[0] == now && shown.compare(1, 2, ":\\") == 0);
    Check(Inside(std::filesystem::current_path().string(), drives.FolderOf(now)));
  } catch (const platform::RuntimeError&) {
  }
  return 0;
}
