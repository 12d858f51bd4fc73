/*
 * Sets up a Machine whose drive C is a single temporary folder, leaving the other machine settings
 * at their defaults. The file helpers join a name straight onto that folder and work on the host,
 * bypassing the machine's DOS layer. Tests queue input on console and pass pc() to the code they
 * run.
 */
#include "support/viewer_harness.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

ViewerHarness::ViewerHarness() : previousDirectory_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "lumavex-viewer-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  platform::MachineSettings settings;
  // Entry 2 is drive C, counting from A as 0.
  settings.dos.driveFolders[2] = folder_.string();
  pc_ = std::make_unique<platform::Machine>(console, std::move(settings));
  pc_->dos.ChangeDirectory("C:\\");
}

ViewerHarness::~ViewerHarness() {
  // The machine is destroyed before its folder, and the current directory is restored before the
  // removal.
  pc_.reset();
  std::error_code ignored;
  fs::current_path(previousDirectory_, ignored);
  // Read-only files are made so by the owner write bit; the folder itself stays writable.
  fs::remove_all(folder_, ignored);
}

void ViewerHarness::WriteFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file gives an empty string, not an error.
std::string ViewerHarness::ReadFile(const std::string& name) const {
  std::ifstream in(folder_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ViewerHarness::Exists(const std::string& name) const { return fs::exists(folder_ / name); }

void ViewerHarness::MakeReadOnly(const std::string& name) const {
  fs::permissions(folder_ / name, fs::perms::owner_write, fs::perm_options::remove);
}

}  // namespace testing_support
