// Frame bytes from the difference against the terminal's copy.
#include "platform/terminal/terminal_frame_writer.h"

#include <algorithm>
#include <array>
#include <utility>


namespace platform {

namespace {

constexpr std::size_t kCells = kScreenRows * kScreenCols;

std::size_t Index(int row, int col) {
  return static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1));
}

bool SameShown(const TerminalGlyphs& glyphs, const Cell& a, const Cell& b) {
  return a.attr == b.attr && glyphs.SameShown(a.ch, b.ch);
}

// About the bytes that writing the differing cells of a row costs: each cell, and a cursor
// move before each run of them (runs a few cells apart are written as one). The cursor may
// stand at the row's start already (after a scroll).
template <typename DiffersAt>
int RowBytes(DiffersAt differsAt, bool fromRowStart = false) {
  constexpr int kMoveBytes = 5;
  constexpr int kGapWritten = 4;
  int bytes = 0;
  int last = fromRowStart ? 0 : -kScreenCols;
  for (int col = 1; col <= kScreenCols; ++col) {
    if (!differsAt(col)) continue;
    bytes += col - last <= kGapWritten + 1 ? col - last : kMoveBytes + 1;
    last = col;
  }
  return bytes;
}

// Whether erasing in these colours leaves blanks that look as written ones: bce gives erased
// cells the colours in force, but not reverse video (xterm erases without it), so a blank
// that is shown reversed (a light background on a monochrome terminal) is always written.
bool ErasesAs(const TerminalTraits& traits, ColourDepth depth, std::uint8_t attr) {
  return traits.erasesInColour && !ColoursFor(depth, AttrFg(attr), AttrBg(attr)).reverse;
}

std::string Csi(int n, char final) {
  return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final;
}

void AppendColour(std::string& params, ColourDepth depth, int colour, bool background) {
  if (depth == ColourDepth::Mono) return;
  if (!params.empty()) params += ';';
  switch (depth) {
    case ColourDepth::Mono:
      return;
    case ColourDepth::Eight:
    case ColourDepth::Sixteen:
      params += std::to_string((background ? (colour < 8 ? 40 : 100) : (colour < 8 ? 30 : 90)) + (colour & 7));
      return;
    case ColourDepth::Indexed256:
      params += (background ? "48;5;" : "38;5;") + std::to_string(colour);
      return;
    case ColourDepth::Direct:
      params += (background ? "48;2;" : "38;2;") + std::to_string((colour >> 16) & 0xFF) + ';' +
                std::to_string((colour >> 8) & 0xFF) + ';' + std::to_string(colour & 0xFF);
      return;
  }
}

}  // namespace

FrameWriter::FrameWriter(ColourDepth depth, TerminalTraits traits, TerminalGlyphs glyphs)
    : depth_(depth), traits_(std::move(traits)), glyphs_(std::move(glyphs)) {
  Forget();
}

void FrameWriter::Forget() {
  known_.reset();
  cleared_ = true;
  cursor_ = {};
  attr_.reset();
  cursorShown_.reset();
  regionTop_ = 0;
  regionBottom_ = 0;
}

std::string FrameWriter::ResetBytes() const {
  return std::string(traits_.scrollRegion ? "\x1b[r" : "") + "\x1b[0m" + glyphs_.leaveAlternate();
}

std::string FrameWriter::LeaveBytes() {
  std::string out = ResetBytes();
  Forget();
  return out;
}

bool FrameWriter::Differs(const ScreenCells& cells, std::size_t i) const {
  return !known_[i] || !SameShown(glyphs_, shown_[i], cells[i]);
}

bool FrameWriter::RowMatches(const ScreenCells& cells, int row, int shownRow) const {
  for (int col = 1; col <= kScreenCols; ++col) {
    const std::size_t from = Index(shownRow, col);
    if (!known_[from] || !SameShown(glyphs_, shown_[from], cells[Index(row, col)])) return false;
  }
  return true;
}

void FrameWriter::MoveTo(std::string& out, int row, int col) {
  if (cursor_.row == row && cursor_.col == col) return;
  if (traits_.move) {
    out += traits_.move(row, col);
    cursor_ = {row, col};
    return;
  }
  std::string best = "\x1b[";
  best += std::to_string(row);
  if (col > 1) {
    best += ';';
    best += std::to_string(col);
  }
  best += 'H';
  auto consider = [&best](std::string option) {
    if (option.size() < best.size()) best = std::move(option);
  };
  if (cursor_.row == row) {
    consider(col == 1 ? "\r" : Csi(col, 'G'));
    if (cursor_.col != 0 && col > cursor_.col) consider(Csi(col - cursor_.col, 'C'));
    if (cursor_.col != 0 && col < cursor_.col) consider(Csi(cursor_.col - col, 'D'));
  } else if (cursor_.row != 0 && row == cursor_.row + 1 && col == 1 && regionTop_ != 0 &&
             cursor_.row != regionBottom_ && cursor_.row < kScreenRows) {
    // A line feed that cannot scroll: the row is neither the region's bottom nor the last.
    consider("\r\n");
  } else if (cursor_.row != 0 && row == cursor_.row - 1 && regionTop_ != 0 && cursor_.row != regionTop_) {
    // A reverse index that cannot scroll: the row is not the region's top.
    const bool sameCol = cursor_.col != 0 && col == cursor_.col;
    consider("\x1bM" + (sameCol ? std::string() : col == 1 ? std::string("\r") : Csi(col, 'G')));
  }
  out += best;
  cursor_ = {row, col};
}

void FrameWriter::SetAttr(std::string& out, std::uint8_t attr) {
  if (attr_ == attr) return;
  const TerminalColours to = ColoursFor(depth_, AttrFg(attr), AttrBg(attr));
  std::string params;
  bool reset = !attr_.has_value();
  TerminalColours from;
  if (!reset) {
    from = ColoursFor(depth_, AttrFg(*attr_), AttrBg(*attr_));
    reset = (from.bold && !to.bold) || (from.reverse && !to.reverse);
  }
  if (reset) {
    params.push_back('0');
    from = TerminalColours{-2, -2, false, false};
  }
  if (to.fg != from.fg) AppendColour(params, depth_, to.fg, false);
  if (to.bg != from.bg) AppendColour(params, depth_, to.bg, true);
  if (to.bold && !from.bold) params += params.empty() ? "1" : ";1";
  if (to.reverse && !from.reverse) params += params.empty() ? "7" : ";7";
  if (!params.empty()) out += "\x1b[" + params + "m";  // empty: shown alike on this terminal
  attr_ = attr;
}

// What writing the row a scroll brings in costs, and whether erasing it in its colours first
// is the cheaper way (then only what is not blank in those colours is written); otherwise
// every cell of it is written, blanks at its end erased where there are more than a few.
int FrameWriter::IncomingRowBytes(const ScreenCells& cells, int row, bool& eraseFirst) const {
  constexpr int kEraseBytes = 3;
  eraseFirst = false;
  const int whole = RowBytes([](int) { return true; }, true);
  const std::uint8_t fill = cells[Index(row, kScreenCols)].attr;
  if (!ErasesAs(traits_, depth_, fill)) return whole;
  auto blank = [&](int col) {
    const Cell& cell = cells[Index(row, col)];
    return cell.attr == fill && glyphs_.Of(cell.ch).blank;
  };
  int trailing = 0;
  while (trailing < kScreenCols && blank(kScreenCols - trailing)) ++trailing;
  const int written =
      trailing > 3 ? RowBytes([&](int col) { return col <= kScreenCols - trailing; }, true) + kEraseBytes : whole;
  const int erased = kEraseBytes + RowBytes([&](int col) { return !blank(col); }, true);
  eraseFirst = erased < written;
  return std::min(erased, written);
}

// A band of rows that moved by one line against the copy is scrolled instead of rewritten.
// Cells outside the band in the colours in force go first. Where erasing takes the current
// colours, the row that comes in is erased in its own colours right after the scroll, or
// written whole where that costs less: what a terminal fills a scrolled-in row with is not to
// be relied on, even where terminfo claims bce (tmux drawing for a terminal without bce fills
// it with the default colours).
bool FrameWriter::Scroll(std::string& out, const ScreenCells& cells) {
  if (!traits_.scrollRegion || traits_.move) return false;
  const std::optional<Band> band = BestBand(cells);
  if (!band) return false;
  if (attr_) WriteAttrRuns(out, cells, *attr_, band->top, band->bottom);
  // The incoming row's colours go before the scroll even where the row is written whole: they
  // are needed for it anyway, and a multiplexer that passes the scroll on to its own terminal
  // (tmux) fills the row with the colours in force, so it need not change them again for the
  // row's text.
  SetAttr(out, cells[Index(band->incoming(), kScreenCols)].attr);
  SetRegion(out, band->top, band->bottom);
  ScrollBand(out, *band);
  SettleIncomingRow(out, band->incoming(), band->eraseFirst);
  return true;
}

// The band whose scroll saves the most, where one saves more than it costs. What a scroll
// saves, in bytes: those of the moved rows' cells that differ where they stand, less what the
// row that comes in costs beyond what it costs anyway. It pays beyond the bytes of setting the
// region, moving there and the line feed.
std::optional<FrameWriter::Band> FrameWriter::BestBand(const ScreenCells& cells) const {
  constexpr int kScrollBytes = 16;
  int bestGain = kScrollBytes;
  std::optional<Band> best;
  for (const bool up : {true, false}) {
    int runStart = 0, saved = 0;
    for (int row = up ? 1 : 2; row <= (up ? kScreenRows : kScreenRows + 1); ++row) {
      const bool inBounds = up ? row < kScreenRows : row <= kScreenRows;
      const bool moved = inBounds && RowMatches(cells, row, up ? row + 1 : row - 1);
      if (moved) {
        if (runStart == 0) {
          runStart = row;
          saved = 0;
        }
        saved += RowBytes([&](int col) { return Differs(cells, Index(row, col)); });
        continue;
      }
      if (runStart != 0) {
        Band band{up ? runStart : runStart - 1, up ? row : row - 1, up, false};
        const int incoming = band.incoming();
        const int cost = IncomingRowBytes(cells, incoming, band.eraseFirst) -
                         RowBytes([&](int col) { return Differs(cells, Index(incoming, col)); });
        if (saved - cost > bestGain) {
          bestGain = saved - cost;
          best = band;
        }
      }
      runStart = 0;
    }
  }
  return best;
}

void FrameWriter::SetRegion(std::string& out, int top, int bottom) {
  if (regionTop_ == top && regionBottom_ == bottom) return;
  out += "\x1b[" + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
  regionTop_ = top;
  regionBottom_ = bottom;
  cursor_ = {};  // setting the region homes the cursor on some terminals, not on others
}

// Up, a line feed at the band's bottom; down, a reverse index at its top. The copy's rows move
// with the terminal's.
void FrameWriter::ScrollBand(std::string& out, const Band& band) {
  if (band.up) {
    if (cursor_.row == band.bottom) {
      out += "\r\n";
    } else {
      MoveTo(out, band.bottom, 1);
      out += '\n';
    }
    cursor_ = {band.bottom, 1};
    for (int row = band.top; row < band.bottom; ++row) CopyRow(row, row + 1);
  } else {
    MoveTo(out, band.top, 1);
    out += "\x1bM";
    for (int row = band.bottom; row > band.top; --row) CopyRow(row, row - 1);
  }
}

void FrameWriter::CopyRow(int to, int from) {
  for (int col = 1; col <= kScreenCols; ++col) {
    shown_[Index(to, col)] = shown_[Index(from, col)];
    known_[Index(to, col)] = known_[Index(from, col)];
  }
}

// The row a scroll brought in: erased in the colours in force where that was chosen, else
// unknown in the copy, so that every cell of it is written.
void FrameWriter::SettleIncomingRow(std::string& out, int row, bool erase) {
  const bool filled = erase && attr_.has_value();
  if (filled) out += "\x1b[K";
  for (int col = 1; col <= kScreenCols; ++col) {
    shown_[Index(row, col)] = Cell{' ', attr_.value_or(0)};
    known_[Index(row, col)] = filled;
  }
}

// Writes the cells of one attribute that differ, rows skipTop to skipBottom left out. Short
// unchanged gaps in the same colours are written over rather than moved across, and a row
// that ends in blanks of these colours is finished by erasing to its end where that works.
void FrameWriter::WriteAttrRuns(std::string& out, const ScreenCells& cells, std::uint8_t attr, int skipTop,
                                int skipBottom) {
  auto wanted = [&](std::size_t i) { return cells[i].attr == attr && Differs(cells, i); };
  const bool erases = ErasesAs(traits_, depth_, attr) && !traits_.move;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row >= skipTop && row <= skipBottom) continue;
    // Where the row's blanks of these colours up to its end begin: a run stops there when
    // erasing the rest is worth it.
    int blankFrom = kScreenCols + 1;
    while (blankFrom > 1 && cells[Index(row, blankFrom - 1)].attr == attr &&
           glyphs_.Of(cells[Index(row, blankFrom - 1)].ch).blank) {
      --blankFrom;
    }
    auto worthErasing = [&](int from) {
      int changed = 0;
      for (int c = from; c <= kScreenCols; ++c) changed += Differs(cells, Index(row, c)) ? 1 : 0;
      return changed > 3;
    };
    int col = 1;
    while (col <= kScreenCols) {
      if (!wanted(Index(row, col))) {
        ++col;
        continue;
      }
      SetAttr(out, attr);
      if (erases && col >= blankFrom && worthErasing(col)) {
        MoveTo(out, row, col);
        out += "\x1b[K";
        for (int c = col; c <= kScreenCols; ++c) {
          shown_[Index(row, c)] = Cell{' ', attr};
          known_.set(Index(row, c));
        }
        break;
      }
      if (row == kScreenRows && col == kScreenCols && traits_.lastCellScrolls) break;
      MoveTo(out, row, col);
      int end = col;  // the last column written
      for (;;) {
        const std::size_t i = Index(row, end);
        glyphs_.Append(out, cells[i].ch, alternate_);
        shown_[i] = cells[i];
        known_.set(i);
        int next = end + 1;
        while (next <= kScreenCols && !wanted(Index(row, next))) ++next;
        if (next > kScreenCols) break;
        if (erases && next >= blankFrom && worthErasing(next)) break;
        std::size_t gapBytes = 0;
        bool sameColours = true;
        for (int c = end + 1; c < next; ++c) {
          const std::size_t g = Index(row, c);
          const Glyph& glyph = glyphs_.Of(cells[g].ch);
          gapBytes += glyph.size;
          sameColours = sameColours && cells[g].attr == attr && known_[g] && glyph.alternate == alternate_;
        }
        if (!sameColours || gapBytes > 4 || (row == kScreenRows && next == kScreenCols && traits_.lastCellScrolls)) break;
        for (int c = end + 1; c < next; ++c) glyphs_.Append(out, cells[Index(row, c)].ch, alternate_);
        end = next;
      }
      // After column 80 the wrap is pending (or, without xenl, done): the column is unknown.
      if (end < kScreenCols) {
        cursor_ = {row, end + 1};
      } else {
        cursor_ = {traits_.lastCellScrolls ? 0 : row, 0};
      }
      col = end + 1;
    }
  }
}

// On a terminal that scrolls when its bottom-right cell is written: the cell's glyph goes
// into the cell left of it, an insert there moves it into the corner, and the left cell's own
// glyph is written again. The cursor never reaches the corner, so nothing scrolls.
void FrameWriter::WriteLastCell(std::string& out, const ScreenCells& cells) {
  const std::size_t corner = Index(kScreenRows, kScreenCols);
  const std::size_t left = Index(kScreenRows, kScreenCols - 1);
  if (!traits_.lastCellScrolls || traits_.insertCell.empty() || !Differs(cells, corner)) return;
  MoveTo(out, kScreenRows, kScreenCols - 1);
  SetAttr(out, cells[corner].attr);
  glyphs_.Append(out, cells[corner].ch, alternate_);
  cursor_ = {kScreenRows, kScreenCols};
  // An insert outside the scroll region does nothing on some terminals (libvterm, for one).
  if (regionBottom_ != 0 && regionBottom_ < kScreenRows) {
    out += "\x1b[r";
    regionTop_ = 1;
    regionBottom_ = 0;
    cursor_ = {};  // setting the region homes the cursor on some terminals, not on others
  }
  MoveTo(out, kScreenRows, kScreenCols - 1);
  out += traits_.insertCell;
  SetAttr(out, cells[left].attr);
  glyphs_.Append(out, cells[left].ch, alternate_);
  cursor_ = {kScreenRows, kScreenCols};
  for (const std::size_t i : {corner, left}) {
    shown_[i] = cells[i];
    known_.set(i);
  }
}

std::string FrameWriter::Frame(const ScreenCells& cells, int cursorRow, int cursorCol, bool cursorVisible) {
  std::string out;
  if (cleared_) {
    out += ResetBytes();
    alternate_ = false;
    out += traits_.clear;
    if (traits_.scrollRegion) {
      regionTop_ = 1;
      regionBottom_ = 0;  // the whole terminal, however many rows it has
    }
    cursor_ = {1, 1};
    cleared_ = false;
  }
  if (!cursorVisible && cursorShown_ != false) {
    out += traits_.hideCursor;
    cursorShown_ = false;
  }
  if (!known_.all() || shown_ != cells) {
    Scroll(out, cells);
    // The colours in force first, then each other attribute in the order its first cell comes,
    // the one with the most cells last: the colours left in force are then the likeliest for
    // the next frame (the text of a page, where the next line step starts).
    if (attr_) WriteAttrRuns(out, cells, *attr_, 0, 0);
    std::array<int, 256> count{};
    for (std::size_t i = 0; i < kCells; ++i) {
      if (Differs(cells, i)) ++count[cells[i].attr];
    }
    const auto most = static_cast<std::uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
    for (std::size_t i = 0; i < kCells; ++i) {
      if (Differs(cells, i) && cells[i].attr != most && !(traits_.lastCellScrolls && i == kCells - 1)) {
        WriteAttrRuns(out, cells, cells[i].attr, 0, 0);
      }
    }
    if (count[most] > 0) WriteAttrRuns(out, cells, most, 0, 0);
    WriteLastCell(out, cells);
  }
  if (cursorVisible) {
    MoveTo(out, cursorRow, cursorCol);
    if (cursorShown_ != true) {
      out += traits_.showCursor;
      cursorShown_ = true;
    }
  }
  return out;
}

}  // namespace platform
