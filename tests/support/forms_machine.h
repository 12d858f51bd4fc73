// A headless machine for the forms run time and the main window: drive C is a fresh host
// folder (C:\ current), further drives are folders beside it, the mouse driver is installed
// and sound is on (tones are recorded, they take no time). Clicks are scripted as
// press-and-release pairs in text cells.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/headless/headless_console.h"
#include "platform/pc/machine.h"

namespace testing_support {

class FormsMachine {
 public:
  explicit FormsMachine(std::string_view moreDrives = "");
  ~FormsMachine();
  FormsMachine(const FormsMachine&) = delete;
  FormsMachine& operator=(const FormsMachine&) = delete;

  platform::HeadlessConsole console;
  platform::Machine& pc() { return *pc_; }

  // Host paths under drive C's folder: "DOCS/A.TXT" is C:\DOCS\A.TXT.
  std::filesystem::path Host(const std::string& relative) const { return root_ / relative; }
  void WriteFile(const std::string& relative, std::string_view bytes = "x") const;  // folders made
  void MakeFolder(const std::string& relative) const;
  // The host folder of a drive given to the constructor (or C).
  std::filesystem::path DriveFolder(char letter) const;

  void PushPress(int row, int col, std::int64_t timeMs = 0);
  void PushRelease(int row, int col, std::int64_t timeMs = 0);
  void PushClick(int row, int col, std::int64_t timeMs = 0);  // press, then release

 private:
  std::filesystem::path base_;
  std::filesystem::path root_;
  std::filesystem::path previousDirectory_;
  std::unique_ptr<platform::Machine> pc_;
};

}  // namespace testing_support
