// The interrupt-33h driver over queued terminal reports. The driver reports three buttons
// (bit 0 left, bit 1 right, bit 2 middle). Positions set by function 4 are clamped to the
// 640 x 200 virtual screen but kept to the pixel, so a position reads back as it was set;
// positions from reports are the top left pixel of the reported cell.
#include "platform/pc/mouse_driver.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace platform {
namespace {

constexpr int kCellPixels = 8;
constexpr int kMaxX = 639;
constexpr int kMaxY = 199;
constexpr int kCentreX = 320;  // the top left pixel of the centre cell, row 13, column 41
constexpr int kCentreY = 96;
constexpr int kButtons = 3;
constexpr int kHidden = -1;
// Beyond this many unread reports the oldest is applied at once, so the queue stays small
// when nothing reads the state; its effect on the position and buttons is kept, only a read
// no longer sees it on its own.
constexpr std::size_t kMaxPending = 64;
constexpr int kLowestShowCount = SHRT_MIN;

int ButtonBit(int button) {
  switch (button) {
    case 0: return 1;  // left
    case 2: return 2;  // right
    case 1: return 4;  // middle
    default: return 0;
  }
}

// The registers carry 16-bit words; a position is a signed one.
int Signed(std::uint16_t word) { return static_cast<std::int16_t>(word); }

}  // namespace

void MouseDriver::Interrupt(RegisterBlock& regs) {
  if (!installed_) return;
  switch (regs.ax) {
    case 0:
      regs.ax = 0xFFFF;
      regs.bx = kButtons;
      x_ = kCentreX;
      y_ = kCentreY;
      buttons_ = 0;
      showCount_ = kHidden;
      pending_.clear();
      break;
    case 1:
      showCount_ = std::min(showCount_ + 1, 0);
      break;
    case 2:
      showCount_ = std::max(showCount_ - 1, kLowestShowCount);
      break;
    case 3: {
      // Up to and including the next change of the buttons, so no press or release is lost.
      while (!pending_.empty()) {
        const int before = buttons_;
        Apply(pending_.front());
        pending_.pop_front();
        if (buttons_ != before) break;
      }
      regs.bx = static_cast<std::uint16_t>(buttons_);
      regs.cx = static_cast<std::uint16_t>(x_);
      regs.dx = static_cast<std::uint16_t>(y_);
      break;
    }
    case 4:
      x_ = std::clamp(Signed(regs.cx), 0, kMaxX);
      y_ = std::clamp(Signed(regs.dx), 0, kMaxY);
      break;
    default:
      break;
  }
}

void MouseDriver::Feed(const MouseReport& report) {
  using Action = MouseReport::Action;
  if (!installed_) return;
  // The wheel neither moves the pointer nor presses a button: nothing to queue.
  if (report.action == Action::WheelUp || report.action == Action::WheelDown) return;
  // A read passes over motion that leaves the buttons alone, so a run of like motion reports
  // is one report at the latest position. This keeps clicks readable behind long drags.
  if (!pending_.empty() && report.action == Action::Motion) {
    MouseReport& last = pending_.back();
    if (last.action == Action::Motion && last.buttonHeld == report.buttonHeld &&
        (!report.buttonHeld || last.button == report.button)) {
      last = report;
      return;
    }
  }
  if (pending_.size() >= kMaxPending) {
    Apply(pending_.front());
    pending_.pop_front();
  }
  pending_.push_back(report);
}

bool MouseDriver::hasPendingReports() const { return !pending_.empty(); }

std::optional<PointerCell> MouseDriver::VisiblePointer() const {
  if (!installed_ || showCount_ < 0) return std::nullopt;
  return PointerCell{y_ / kCellPixels + 1, x_ / kCellPixels + 1};
}

void MouseDriver::Apply(const MouseReport& report) {
  using Action = MouseReport::Action;
  if (report.action == Action::WheelUp || report.action == Action::WheelDown) return;
  x_ = std::clamp(report.col - 1, 0, kMaxX / kCellPixels) * kCellPixels;
  y_ = std::clamp(report.row - 1, 0, kMaxY / kCellPixels) * kCellPixels;
  const int bit = ButtonBit(report.button);
  switch (report.action) {
    case Action::Press:
      buttons_ |= bit;
      break;
    case Action::Release:
      buttons_ = report.anyButton ? 0 : (buttons_ & ~bit);
      break;
    case Action::Motion:
      // A drag report says its button is down even if its press was lost; motion without a
      // button says none is.
      buttons_ = report.buttonHeld ? (buttons_ | bit) : 0;
      break;
    default:
      break;
  }
}

}  // namespace platform
