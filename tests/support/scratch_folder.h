// A scratch folder for a test: a fresh empty folder under the host's temporary folder (TMPDIR,
// which ./test points into its own scratch folder), removed with all it holds when the test
// ends; and whole host files written and read as bytes, with no newline translation, so CR LF
// reaches the program as a DOS file has it.
//   ScratchFolder folder("lumavex-viewer-e2e");
//   folder.Write("DOCS/A.TXT", "first\r\n");
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// Writes the whole file, its parent folders made; throws when it cannot be written.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);
// The whole file; empty when it cannot be read (a file a test waits for may not be there yet).
std::string ReadFile(const std::filesystem::path& file);

class ScratchFolder {
 public:
  // Its name begins with `prefix`, which tells whose a folder left by a crashed test is.
  // Throws when the folder cannot be made.
  explicit ScratchFolder(std::string_view prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Canonical, so it equals what a program started in it finds as its current directory.
  const std::filesystem::path& path() const { return path_; }
  // The host path of a name in the folder, as text for commands and settings; `relative`
  // uses '/' and host names as they are.
  std::string Host(std::string_view relative) const { return (path_ / relative).string(); }
  // `executable` adds the execute bits, for scripts the test runs.
  void Write(std::string_view relative, std::string_view bytes, bool executable = false) const;
  std::string Read(std::string_view relative) const { return ReadFile(Host(relative)); }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
