// What the fuzz targets share: a check that ends the run on a broken promise, host folders
// made once per run and removed at its end, and a DOS layer with one such folder as drive C.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos/dos.h"

namespace fuzz_support {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

// A fresh folder under the temporary directory, removed with everything in it at exit.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumavex-fuzz-XXXXXX").string();
    Check(::mkdtemp(pattern.data()) != nullptr);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Drive C on a fresh folder, its root current, LPT1 a file in it; no alias memory.
struct OneDrive {
  explicit OneDrive(platform::CodePage page = platform::CodePage()) {
    platform::DosSettings settings;
    settings.codePage = page;
    settings.driveFolders['C' - 'A'] = folder.path();
    settings.lpt1 = folder.path() + "/lpt1.prn";
    dos = std::make_unique<platform::Dos>(settings);
    dos->ChangeDirectory("C:\\");
  }
  TempFolder folder;
  std::unique_ptr<platform::Dos> dos;
};

}  // namespace fuzz_support
