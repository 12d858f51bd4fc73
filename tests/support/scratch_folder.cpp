/*
 * Makes a uniquely named folder for a test, writes and reads files as raw bytes, and deletes the
 * tree in the destructor. The free functions do the file work; the class adds its own path in
 * front of relative names and sets execute bits when asked.
 */
#include "support/scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace testing_support {

namespace fs = std::filesystem;

void WriteFile(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScratchFolder::ScratchFolder(std::string_view prefix) {
  // temp_directory_path() is TMPDIR when it is set.
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so pattern then holds the real name: "a-XXXXXX" may
  // become "a-k3Pz9Q".
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "no scratch folder " + pattern);
  }
  path_ = fs::canonical(pattern);
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload reports a failed removal instead of throwing out of the destructor;
  // what could not be removed stays behind.
  std::error_code ignored;
  // Read-only files only lack the owner write bit; their folders stay writable.
  fs::remove_all(path_, ignored);
}

void ScratchFolder::Write(std::string_view relative, std::string_view bytes, bool executable) const {
  WriteFile(Host(relative), bytes);
  if (executable) {
    // With add, the file keeps the read and write bits it was created with.
    fs::permissions(Host(relative), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
  }
}

}  // namespace testing_support
