// A scripted PC for the viewer and hand-off tests: a Machine over a HeadlessConsole whose
// drive C is a fresh temporary folder, current directory C:\. The host's current directory
// is put back and the folder removed afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/headless/headless_console.h"
#include "platform/pc/machine.h"

namespace testing_support {

class ViewerHarness {
 public:
  ViewerHarness();
  ~ViewerHarness();
  ViewerHarness(const ViewerHarness&) = delete;
  ViewerHarness& operator=(const ViewerHarness&) = delete;

  platform::HeadlessConsole console;
  platform::Machine& pc() { return *pc_; }
  const std::filesystem::path& driveC() const { return folder_; }

  // Host files in drive C's root, bytes unchanged.
  void WriteFile(const std::string& name, std::string_view bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeReadOnly(const std::string& name) const;

  // Keys for scripts: Extended(scan) is character 0 and the scan code.
  static std::string Key(int scanCode) { return platform::HeadlessConsole::Extended(scanCode); }

 private:
  std::filesystem::path previousDirectory_;
  std::filesystem::path folder_;
  std::unique_ptr<platform::Machine> pc_;
};

// The scan codes the viewer reads.
namespace scan {
inline constexpr int kF1 = 59;
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPgUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPgDn = 81;
}  // namespace scan

inline const std::string kEscKey = "\x1b";
inline const std::string kEnterKey = "\r";

}  // namespace testing_support
