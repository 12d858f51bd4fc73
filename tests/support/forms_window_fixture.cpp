/*
 * Sets up one window on a test machine, records the events its controls raise, and feeds it keys
 * and mouse reports directly. The constructor only stores a builder and the event handlers; Key
 * and Mouse call Load before HandleInput, so that the controls are there when the input arrives.
 * Builder and handlers capture this, so a ListWindow has to stay at its address.
 */
#include "support/forms_window_fixture.h"

#include <algorithm>

namespace testing_support {

namespace {
platform::WindowDesign TestDesign() {
  platform::WindowDesign d;
  d.name = "test";
  d.borderStyle = 0;
  d.controlBox = d.minButton = d.maxButton = false;
  return d;
}
}  // namespace

ListWindow::ListWindow(const std::vector<std::string>& files, int rows, MachineOptions options)
    : m(std::move(options)), window(m.pc().forms.AddWindow(TestDesign())) {
  for (const std::string& name : files) m.WriteFile(name);
  window.SetBuilder([this, rows](platform::Window& w) {
    platform::ControlDesign d;
    d.name = "File1";
    d.index = 1;
    d.top = 1;
    d.left = 1;
    d.height = rows;
    d.width = 20;
    d.tabIndex = 0;
    d.backColor = 3;
    d.foreColor = 0;
    w.Add<platform::FileList>(d, "*.*", platform::FileList::Attributes{});
    // Looked up when the builder runs, not at construction, so a test can still set moreControls
    // on the finished fixture before the window loads.
    if (moreControls) moreControls(w);
  });
  for (const int n : {platform::event::kChange, platform::event::kClick, platform::event::kDoubleClick,
                      platform::event::kLoad}) {
    // Controls 0 to 3 are bound, so a control that a test adds with index 4 or above leaves no
    // record.
    for (const int control : {0, 1, 2, 3}) {
      window.Bind(control, n, [this](platform::FormEvent& e) { events.push_back(e); });
    }
  }
  for (const int control : {0, 1, 2, 3}) {
    window.Bind(control, platform::event::kKeyPress, [this](platform::FormEvent& e) {
      // Copied before onKeyPress runs, so the record keeps the event as raised even when the
      // handler changes e.
      events.push_back(e);
      if (onKeyPress) onKeyPress(e);
    });
  }
}

int ListWindow::Count(int eventNumber) const {
  return static_cast<int>(std::count_if(events.begin(), events.end(),
                                        [eventNumber](const platform::FormEvent& e) { return e.number == eventNumber; }));
}

void ListWindow::Key(const std::string& key) {
  platform::InputEvent input;
  input.kind = platform::InputEvent::Kind::Key;
  input.key = key;
  window.Load();
  window.HandleInput(input);
}

void ListWindow::Mouse(platform::MouseReport::Action action, int row, int col, std::int64_t timeMs) {
  platform::InputEvent input;
  input.kind = platform::InputEvent::Kind::Mouse;
  input.mouse.action = action;
  input.mouse.row = row;
  input.mouse.col = col;
  input.mouse.timeMs = timeMs;
  window.Load();
  window.HandleInput(input);
}

}  // namespace testing_support
