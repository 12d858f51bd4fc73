/*
 * Calls the mouse driver through interrupt 33h, with the function number in ax and one register
 * block for both arguments and results. MouseReset has to come first, since the other calls return
 * early until it has set mousePresent. The driver counts hides, so nested MouseHide calls each
 * need their own MouseShow before the pointer reappears.
 */
#include "menu/mouse_services.h"

#include "platform/base/registers.h"

namespace lumavex {

namespace {
constexpr int kMouseInterrupt = 0x33;
// What an unused vector points at: an IRET followed by a zero byte.
constexpr std::uint16_t kIretZero = 0x00CF;

void CallDriver(platform::Machine& pc, platform::RegisterBlock& regs) {
  pc.CallInterrupt(kMouseInterrupt, regs, regs);
}
}  // namespace

std::uint8_t mousePresent = 0;

void MouseReset(platform::Machine& pc, std::int16_t& buttons) {
  const std::uint32_t vector = pc.InterruptVector(kMouseInterrupt);
  const auto segment = static_cast<std::uint16_t>(vector >> 16);
  const auto offset = static_cast<std::uint16_t>(vector & 0xFFFF);
  // Tested before the call: a bare IRET would return without having done anything, and
  // mousePresent would then be set with no driver there.
  if (segment == 0 || pc.PeekWord(segment, offset) == kIretZero) {
    buttons = 0;
    return;
  }
  platform::RegisterBlock regs;
  regs.ax = 0;
  CallDriver(pc, regs);
  mousePresent = 1;
  buttons = static_cast<std::int16_t>(regs.bx);
}

void MouseShow(platform::Machine& pc) {
  if (mousePresent != 1) return;
  platform::RegisterBlock regs;
  regs.ax = 1;
  CallDriver(pc, regs);
}

void MouseHide(platform::Machine& pc) {
  if (mousePresent != 1) return;
  platform::RegisterBlock regs;
  regs.ax = 2;
  CallDriver(pc, regs);
}

void MouseGetState(platform::Machine& pc, std::int16_t& buttons, std::int16_t& x, std::int16_t& y) {
  // Cleared before the presence test, so a caller polling for a press never sees stale values.
  buttons = 0;
  x = 0;
  y = 0;
  if (mousePresent != 1) return;
  platform::RegisterBlock regs;
  regs.ax = 3;
  CallDriver(pc, regs);
  buttons = static_cast<std::int16_t>(regs.bx);
  x = static_cast<std::int16_t>(regs.cx);
  y = static_cast<std::int16_t>(regs.dx);
}

void MouseSetPos(platform::Machine& pc, std::int16_t x, std::int16_t y) {
  if (mousePresent != 1) return;
  platform::RegisterBlock regs;
  regs.ax = 4;
  regs.cx = static_cast<std::uint16_t>(x);
  regs.dx = static_cast<std::uint16_t>(y);
  CallDriver(pc, regs);
}

}  // namespace lumavex
