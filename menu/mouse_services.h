// The program's five calls into the mouse driver of interrupt 33h. One presence flag,
// set by the first reset that finds a driver, guards them all: without a driver every
// call quietly does nothing, so the menu works with the keys alone.
#pragma once

#include <cstdint>

#include "platform/pc/machine.h"

namespace lumavex {

// 0 at program start; MouseReset sets it to 1 when it finds a driver, and nothing sets it back.
extern std::uint8_t mousePresent;

// Detects the driver through its interrupt vector and resets it; buttons gets the number
// of buttons, 0 without a driver. The pointer is hidden afterwards.
void MouseReset(platform::Machine& pc, std::int16_t& buttons);
void MouseShow(platform::Machine& pc);
void MouseHide(platform::Machine& pc);
// Button bits (bit 0 left, bit 1 right) and the position in virtual pixels, 8 per text
// cell; all 0 without a driver.
void MouseGetState(platform::Machine& pc, std::int16_t& buttons, std::int16_t& x, std::int16_t& y);
void MouseSetPos(platform::Machine& pc, std::int16_t x, std::int16_t y);

}  // namespace lumavex
