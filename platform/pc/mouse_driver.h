// The mouse driver of interrupt 33h, functions 0 to 4, as a state machine fed by the
// terminal's mouse reports. Positions are virtual pixels, 8 per text cell (640 x 200).
// The pointer is visible while the show count is at 0: reset sets it to -1 (hidden),
// function 1 raises it towards 0 (never above), function 2 lowers it.
// Reports are queued and applied when the state is read (function 3): each read applies the
// queued reports up to and including the next change of the buttons, so a press and its
// release that arrive together are still seen as a press by one read and a release by the
// next.
#pragma once

#include <deque>
#include <optional>

#include "platform/base/console.h"
#include "platform/base/registers.h"

namespace platform {

class MouseDriver {
 public:
  explicit MouseDriver(bool installed) : installed_(installed) {}

  bool installed() const { return installed_; }
  // AX selects the function; the driver's results come back in the block.
  void Interrupt(RegisterBlock& regs);
  // A report from the terminal, queued for the next state read.
  void Feed(const MouseReport& report);
  bool hasPendingReports() const;

  // The pointer's cell while it is shown, for the presenter's overlay.
  std::optional<PointerCell> VisiblePointer() const;

  int x() const { return x_; }
  int y() const { return y_; }
  int buttons() const { return buttons_; }

 private:
  // Takes one report into the position and buttons.
  void Apply(const MouseReport& report);

  bool installed_;
  int x_ = 320;
  int y_ = 96;
  int buttons_ = 0;
  int showCount_ = -1;
  std::deque<MouseReport> pending_;
};

}  // namespace platform
