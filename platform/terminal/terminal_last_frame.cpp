// The last frame for the normal screen.
#include "platform/terminal/terminal_last_frame.h"

namespace platform {

namespace {

// A cell that shows nothing on the normal screen: a blank on black.
bool Blank(const Cell& cell, const TerminalGlyphs& glyphs) {
  // A blank glyph on a coloured background still counts as visible; the foreground does not
  // matter.
  return glyphs.Of(cell.ch).blank && AttrBg(cell.attr) == 0;
}

const Cell& At(const ScreenCells& cells, int row, int col) {
  return cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
}

int LastVisibleCol(const ScreenCells& cells, int row, const TerminalGlyphs& glyphs) {
  for (int col = kScreenCols; col >= 1; --col) {
    if (!Blank(At(cells, row, col), glyphs)) return col;
  }
  return 0;
}

}  // namespace

std::string LastFrameText(const ScreenCells& cells, ColourDepth depth, const TerminalGlyphs& glyphs) {
  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  bool alternate = false;
  int lastRow = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    // Blank rows above the last visible one are kept; with no visible row lastRow stays 0 and only
    // the clearing sequence is returned.
    if (LastVisibleCol(cells, row, glyphs) > 0) lastRow = row;
  }
  for (int row = 1; row <= lastRow; ++row) {
    const int lastCol = LastVisibleCol(cells, row, glyphs);
    // No cell attribute equals -1, so a row with anything to draw sets its colours at its first
    // cell, after the reset that ended the row before.
    int attr = -1;
    for (int col = 1; col <= lastCol; ++col) {
      const Cell& cell = At(cells, row, col);
      if (cell.attr != attr) {
        attr = cell.attr;
        out += SgrFor(depth, AttrFg(cell.attr), AttrBg(cell.attr));
      }
      glyphs.Append(out, cell.ch, alternate);
    }
    // The reset comes before the line break, so a scroll cannot fill the new line with the last
    // cell's background.
    if (attr >= 0) out += "\x1b[0m";
    out += "\r\n";
  }
  if (alternate) out += glyphs.leaveAlternate();
  return out;
}

}  // namespace platform
