// The last frame as the program leaves it, rewritten for the terminal's normal screen: the
// screen cleared, the rows down to the last one with anything visible drawn with plain SGR
// colours, the cursor at the start of the row after them. So a sign-off stays above the
// shell's prompt, and a cleared screen is left blank, as DOS leaves its screen.
#pragma once

#include <array>
#include <string>

#include "platform/base/code_page.h"
#include "platform/base/screen.h"
#include "platform/base/vga_colours.h"

namespace platform {

using ScreenCells = std::array<Cell, kScreenRows * kScreenCols>;

// How a byte is drawn: its character in the code page, 0 and 255 as a blank.
inline char32_t GlyphOf(CodePage codePage, std::uint8_t code) {
  return code == 255 ? U' ' : codePage.Character(code);
}

std::string LastFrameText(const ScreenCells& cells, ColourDepth depth, CodePage codePage = CodePage());

}  // namespace platform
