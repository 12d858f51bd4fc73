// A temporary host folder for the command interpreter's tests, with byte-exact file helpers
// (batch files carry CR LF, so nothing here translates line ends).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return root_; }
  std::string Host(const std::string& relative) const { return (root_ / relative).string(); }
  // Writes the bytes (folders made); `executable` sets the execute bits, for scripts.
  void WriteFile(const std::string& relative, std::string_view bytes, bool executable = false) const;
  std::string ReadFile(const std::string& relative) const;

 private:
  std::filesystem::path root_;
};

}  // namespace testing_support
