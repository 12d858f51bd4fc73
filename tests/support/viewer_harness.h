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

 private:
  std::filesystem::path previousDirectory_;
  std::filesystem::path folder_;
  std::unique_ptr<platform::Machine> pc_;
};

}  // namespace testing_support
