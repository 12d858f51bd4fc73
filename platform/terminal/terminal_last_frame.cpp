// The last frame for the normal screen.
#include "platform/terminal/terminal_last_frame.h"

#include "platform/base/utf8.h"

namespace platform {

namespace {

// A cell that shows nothing on the normal screen: a blank on black.
bool Blank(const Cell& cell, CodePage codePage) {
  return GlyphOf(codePage, cell.ch) == U' ' && AttrBg(cell.attr) == 0;
}

const Cell& At(const ScreenCells& cells, int row, int col) {
  return cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
}

int LastVisibleCol(const ScreenCells& cells, int row, CodePage codePage) {
  for (int col = kScreenCols; col >= 1; --col) {
    if (!Blank(At(cells, row, col), codePage)) return col;
  }
  return 0;
}

}  // namespace

std::string LastFrameText(const ScreenCells& cells, ColourDepth depth, CodePage codePage) {
  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  int lastRow = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (LastVisibleCol(cells, row, codePage) > 0) lastRow = row;
  }
  for (int row = 1; row <= lastRow; ++row) {
    const int lastCol = LastVisibleCol(cells, row, codePage);
    int attr = -1;
    for (int col = 1; col <= lastCol; ++col) {
      const Cell& cell = At(cells, row, col);
      if (cell.attr != attr) {
        attr = cell.attr;
        out += SgrFor(depth, AttrFg(cell.attr), AttrBg(cell.attr));
      }
      AppendUtf8(out, GlyphOf(codePage, cell.ch));
    }
    if (attr >= 0) out += "\x1b[0m";
    out += "\r\n";
  }
  return out;
}

}  // namespace platform
