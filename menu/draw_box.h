// A framed box with a title band and a drop shadow, painted straight onto the text screen
// over whatever lies there. Nothing it covers is saved: whoever opened the box redraws.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc/machine.h"

namespace lumavex {

// The frame's and the interior's colours, set by the caller before every DrawBox.
struct BoxColours {
  std::int16_t frameFg = 0;
  std::int16_t frameBg = 0;
  std::int16_t fillFg = 0;
  std::int16_t fillBg = 0;
};

// The box covers rows top..top+height-1 and columns left..left+width-1 (width >= 4,
// height >= 2); its shadow lies one column right and one row below, clipped to the
// screen. The whole screen must be the text window. Leaves the colours at 8 on 0 and the
// pointer's hide count as it found it.
void DrawBox(platform::Machine& pc, const BoxColours& colours, std::int16_t top, std::int16_t left, std::int16_t width,
             std::int16_t height, const std::string& title);

}  // namespace lumavex
