// The last frame as the program leaves it, rewritten for the terminal's normal screen: the
// screen cleared, the rows down to the last one with anything visible drawn with plain SGR
// colours, the cursor at the start of the row after them. So a sign-off stays above the
// shell's prompt, and a cleared screen is left blank, as DOS leaves its screen. The alternate
// character set, where glyphs take it, is left again before the text ends.
#pragma once

#include <array>
#include <string>

#include "platform/base/screen.h"
#include "platform/base/vga_colours.h"
#include "platform/terminal/terminal_glyphs.h"

namespace platform {

using ScreenCells = std::array<Cell, kScreenRows * kScreenCols>;

// The text starts with the alternate set left (the leave bytes before it reset it).
std::string LastFrameText(const ScreenCells& cells, ColourDepth depth, const TerminalGlyphs& glyphs = TerminalGlyphs());

}  // namespace platform
