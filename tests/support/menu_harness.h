// A scripted PC for the menu tests: a Machine over a HeadlessConsole, with or without a
// mouse driver, whose drive C is a fresh temporary folder (current directory C:\) and whose
// printer is a file there. The menu's module-wide mouse flag is put back to its value at
// program start, so every test begins as a fresh run of the program.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/console.h"
#include "platform/headless/headless_console.h"
#include "platform/pc/machine.h"

namespace testing_support {

class MenuHarness {
 public:
  explicit MenuHarness(bool withMouse = true);
  ~MenuHarness();
  MenuHarness(const MenuHarness&) = delete;
  MenuHarness& operator=(const MenuHarness&) = delete;

  platform::HeadlessConsole console;
  platform::Machine& pc() { return *pc_; }
  const std::filesystem::path& driveC() const { return folder_; }

  void WriteFile(const std::string& relativePath, std::string_view bytes) const;
  std::string ReadFile(const std::string& relativePath) const;
  bool Exists(const std::string& relativePath) const;
  std::string PrinterBytes() const { return ReadFile("printer.out"); }

  // Mouse reports in 1-based text cells, with the left button.
  static platform::MouseReport Press(int row, int col);
  static platform::MouseReport Drag(int row, int col);
  static platform::MouseReport Release(int row, int col);
  static platform::MouseReport Move(int row, int col);  // no button held

 private:
  std::filesystem::path previousDirectory_;
  std::filesystem::path folder_;
  std::unique_ptr<platform::Machine> pc_;
};

}  // namespace testing_support
