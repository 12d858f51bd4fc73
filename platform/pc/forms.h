// The text-mode forms run time: windows built from design values, list and label controls,
// the event loop, the colour scheme, the message box and the input box. Forms owns every
// window; a window owns its controls while it is loaded. Everything it draws goes into the
// machine's text screen; everything it reads comes from Machine::NextEvent.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/console.h"
#include "platform/pc/forms_scheme.h"

namespace platform {

// The message box's flags (which buttons it has) and its answers (the button chosen), as
// the run time numbers them.
namespace msgbox {
inline constexpr int kOkOnly = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kAbortRetryIgnore = 2;
inline constexpr int kYesNoCancel = 3;
inline constexpr int kYesNo = 4;
inline constexpr int kRetryCancel = 5;

inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
}  // namespace msgbox

class Machine;
class Window;
class Control;
struct WindowDesign;

class Forms {
 public:
  explicit Forms(Machine& pc);
  ~Forms();
  Forms(const Forms&) = delete;
  Forms& operator=(const Forms&) = delete;

  // The buttons of `flags` (msgbox::kOkOnly, kYesNo, ...); returns the answer (msgbox::kOk,
  // kYes, ...). CR, LF, CR LF and LF CR in the text each make one line break.
  int MsgBox(std::string_view text, int flags, std::string_view title);
  // The text typed on OK; an empty text on Cancel.
  std::string InputBox(std::string_view prompt);

  // The colour scheme; setting a slot redraws the shown windows and the desktop at once.
  int Scheme(int slotNumber) const { return scheme_.Get(slotNumber); }
  void SetScheme(int slotNumber, int value);
  const ColorScheme& scheme() const { return scheme_; }

  // A window of the program, not yet loaded; Forms keeps it for the rest of the run.
  Window& AddWindow(const WindowDesign& design);
  // The window of that design name, or none.
  Window* FindWindow(std::string_view name) const;
  // Runs the start-up window: loads it, shows it when its design says visible, then
  // delivers events until no window is loaded, and ends the program.
  [[noreturn]] void Run(Window& startup);

  // Paints the desktop and every shown window, bottom to top; nothing while none is shown
  // (the screen then belongs to whoever draws on it).
  void Redraw();

  // --- for windows and controls ---
  Machine& machine() { return pc_; }
  void WindowShown(Window& window);
  void WindowGone(Window& window);
  // Keeps destroyed controls alive until the event that destroyed them has been handled.
  void Retire(std::vector<std::unique_ptr<Control>> controls);
  // Waits for the next key or mouse event with the mouse pointer shown; it is hidden again
  // before this returns.
  InputEvent WaitForInput();

 private:
  Window* ActiveWindow() const;
  bool AnyLoaded() const;

  Machine& pc_;
  ColorScheme scheme_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::vector<Window*> shown_;  // bottom to top
  std::vector<std::unique_ptr<Control>> retired_;
};

}  // namespace platform
