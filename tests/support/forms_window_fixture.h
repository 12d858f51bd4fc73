// A small window for the forms run time's tests: a file list (and whatever else a test adds)
// in a borderless full-screen window, with every event the controls raise recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/pc/forms_label.h"
#include "platform/pc/forms_lists.h"
#include "platform/pc/forms_window.h"
#include "support/test_machine.h"

namespace testing_support {

class ListWindow {
 public:
  // Files of those names in C:\; a list of `rows` rows at screen row 2, column 2, 20 wide.
  explicit ListWindow(const std::vector<std::string>& files, int rows = 5, MachineOptions options = {});

  TestMachine m;
  platform::Window& window;
  std::vector<platform::FormEvent> events;  // in the order raised
  // What the key-press handler does with the code; records and leaves it by default.
  std::function<void(platform::FormEvent&)> onKeyPress;
  // Adds controls at every load, after the list (index 1).
  std::function<void(platform::Window&)> moreControls;

  platform::FileList& list() { return window.Get<platform::FileList>(1); }
  int Count(int eventNumber) const;
  // Hands one key text to the window as the event loop would.
  void Key(const std::string& key);
  void Mouse(platform::MouseReport::Action action, int row, int col, std::int64_t timeMs = 0);
};

}  // namespace testing_support
