// The bytes that bring a terminal from the frame it shows to the next one. It keeps a copy of
// what the terminal shows (cells, cursor, colours, scroll region), sends only what differs,
// and when a band of rows moved by one line against the copy (the viewer's Down and Up) it
// scrolls that band with the terminal's scroll region and writes only the row that came in.
// Runs of one attribute go out together, the attribute in force first, so a frame changes
// colours as few times as it can. Each cell goes out as its glyph (terminal_glyphs.h); the
// alternate character set, where glyphs need it, is entered and left as the cells come. The
// region, the colours and the alternate set stay as they are between frames; LeaveBytes
// resets them.
#pragma once

#include <bitset>
#include <functional>
#include <optional>
#include <string>

#include "platform/terminal/terminal_glyphs.h"
#include "platform/terminal/terminal_last_frame.h"
#include "platform/base/vga_colours.h"

namespace platform {

// What the writer may send beyond plain text, from the terminal's description.
struct TerminalTraits {
  // Cursor addressing: null for the ANSI forms ("\E[r;cH" and the shorter relative moves),
  // else the terminal's own (1-based row and column).
  std::function<std::string(int, int)> move;
  std::string clear = "\x1b[H\x1b[2J";  // clears the screen, cursor home
  std::string showCursor;               // cnorm
  std::string hideCursor;               // civis
  bool scrollRegion = false;  // ANSI scroll region, index and reverse index work
  bool erasesInColour = false;  // bce: erased cells take the current colours
  bool lastCellScrolls = false;  // am without xenl: the bottom-right cell cannot be written
  // ich1 (or ich for one): a blank inserted at the cursor, the rest of the row moving right.
  // Where the bottom-right cell cannot be written, its glyph is written one cell to the left
  // and pushed into place by an insert.
  std::string insertCell;
};

class FrameWriter {
 public:
  FrameWriter(ColourDepth depth, TerminalTraits traits, TerminalGlyphs glyphs = TerminalGlyphs());

  // The bytes for the next frame; the copy then holds it.
  std::string Frame(const ScreenCells& cells, int cursorRow, int cursorCol, bool cursorVisible);
  // What the terminal shows is no longer known (a resize, a return from the shell, a message
  // drawn outside): the next frame clears the screen and writes every cell.
  void Forget();
  // Scroll region, colours and character set back to the terminal's defaults, for leaving;
  // the copy is forgotten.
  std::string LeaveBytes();
  // The bytes LeaveBytes starts with, for a signal handler that cannot ask.
  std::string ResetBytes() const;

 private:
  struct Pos {
    int row = 0;  // 0: unknown
    int col = 0;  // 0: unknown (also after column 80 was written: the wrap is pending)
  };
  // Rows top to bottom to scroll by one line, up or down; the row that comes in is erased
  // first where that is the cheaper way to write it.
  struct Band {
    int top;
    int bottom;
    bool up;
    bool eraseFirst;
    int incoming() const { return up ? bottom : top; }
  };
  void MoveTo(std::string& out, int row, int col);
  void SetAttr(std::string& out, std::uint8_t attr);
  bool Scroll(std::string& out, const ScreenCells& cells);
  std::optional<Band> BestBand(const ScreenCells& cells) const;
  void SetRegion(std::string& out, int top, int bottom);
  void ScrollBand(std::string& out, const Band& band);
  void CopyRow(int to, int from);
  void SettleIncomingRow(std::string& out, int row, bool erase);
  int IncomingRowBytes(const ScreenCells& cells, int row, bool& eraseFirst) const;
  void WriteAttrRuns(std::string& out, const ScreenCells& cells, std::uint8_t attr, int skipTop,
                     int skipBottom);
  void WriteLastCell(std::string& out, const ScreenCells& cells);
  bool Differs(const ScreenCells& cells, std::size_t i) const;
  bool RowMatches(const ScreenCells& cells, int row, int shownRow) const;

  ColourDepth depth_;
  TerminalTraits traits_;
  TerminalGlyphs glyphs_;
  bool alternate_ = false;  // the alternate character set is entered
  ScreenCells shown_{};
  std::bitset<kScreenRows * kScreenCols> known_;
  bool cleared_ = false;  // Forget was called: the next frame clears first
  Pos cursor_;
  std::optional<std::uint8_t> attr_;  // the colours in force; none: the terminal's defaults or unknown
  std::optional<bool> cursorShown_;
  int regionTop_ = 0;  // 0: unknown
  int regionBottom_ = 0;
};

}  // namespace platform
