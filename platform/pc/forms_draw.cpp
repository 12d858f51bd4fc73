/*
 * Draws text, fills, frames and shadows by locating, colouring and printing on the text screen. A
 * Painter records the text window, cursor and colours when it is made and puts them back when it
 * is destroyed, so nested painters must end in reverse order. Fill, Frame and Shadow all go
 * through Put or Text, which do the clipping and blank out the codes that print would act on.
 * SavedArea copies cells straight from the screen and writes them back through a Painter of its
 * own.
 */
#include "platform/pc/forms_draw.h"

#include <algorithm>
#include <string>

namespace platform {

namespace {
// Codes the print operation acts on instead of showing; a box never draws them.
bool ActedOn(std::uint8_t ch) {
  return ch == 7 || (ch >= 9 && ch <= 13) || (ch >= 28 && ch <= 31);
}
constexpr std::uint8_t kShadowAttr = MakeAttr(8, 0);
}  // namespace

// Edges are inclusive, hence the + 1: rows 3 to 10 against rows 1 to 5 give top 3 and height 3.
// Areas that do not meet give a zero size.
Rect Rect::Intersect(const Rect& other) const {
  const int t = std::max(top, other.top);
  const int l = std::max(left, other.left);
  const int b = std::min(bottom(), other.bottom());
  const int r = std::min(right(), other.right());
  if (b < t || r < l) return Rect{t, l, 0, 0};
  return Rect{t, l, b - t + 1, r - l + 1};
}

std::string Spaced(std::string_view text) {
  std::string spaced;
  spaced.reserve(text.size() + 2);
  spaced += ' ';
  spaced += text;
  spaced += ' ';
  return spaced;
}

// One row below and two columns to the right, the same reach as Painter::Shadow; change both
// together, or a closing box leaves part of its shadow behind.
Rect WithShadow(const Rect& box) { return Rect{box.top, box.left, box.height + 1, box.width + 2}; }

Painter::Painter(TextScreen& screen, Rect clip)
    : screen_(screen),
      clip_(clip.Intersect(kWholeScreen)),
      savedTop_(screen.textTop()),
      savedBottom_(screen.textBottom()),
      savedRow_(screen.cursorRow()),
      savedCol_(screen.cursorCol()),
      savedVisible_(screen.cursorVisible()),
      savedAttr_(screen.currentAttr()) {
  screen_.WholeScreenTextWindow();
}

Painter::~Painter() {
  screen_.SetTextWindow(savedTop_, savedBottom_);
  if (savedCol_ > kScreenCols) {
    // "Column 80 written" cannot be placed; writing the cell there again with its own colours
    // leaves the cursor in that state and the cell as it was.
    const Cell cell = screen_.At(savedRow_, kScreenCols);
    screen_.Locate(savedRow_, kScreenCols);
    screen_.Color(AttrFg(cell.attr), AttrBg(cell.attr));
    screen_.Print(std::string(1, static_cast<char>(ActedOn(cell.ch) ? ' ' : cell.ch)), false);
    screen_.SetCursorVisible(savedVisible_);
  } else {
    screen_.Locate(savedRow_, savedCol_, savedVisible_ ? 1 : 0);
  }
  // Colours go back last, because rewriting the cell above sets that cell's colours.
  screen_.Color(AttrFg(savedAttr_), AttrBg(savedAttr_));
}

void Painter::Put(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (!clip_.Contains(row, col)) return;
  screen_.Locate(row, col);
  screen_.Color(AttrFg(attr), AttrBg(attr));
  screen_.Print(std::string(1, static_cast<char>(ActedOn(ch) ? ' ' : ch)), false);
}

// Clips on both sides: with columns 5 to 10 open, "ABCDEFGHIJ" at column 3 skips two characters
// and prints "CDEFGH" from column 5.
void Painter::Text(int row, int col, std::string_view text, std::uint8_t attr) {
  if (row < clip_.top || row > clip_.bottom()) return;
  int first = col;
  std::size_t skip = 0;
  if (first < clip_.left) {
    skip = static_cast<std::size_t>(clip_.left - first);
    first = clip_.left;
  }
  if (skip >= text.size() || first > clip_.right()) return;
  std::string run(text.substr(skip, static_cast<std::size_t>(clip_.right() - first + 1)));
  // Each such code becomes one blank, so the characters after it keep their columns.
  for (char& c : run) {
    if (ActedOn(static_cast<std::uint8_t>(c))) c = ' ';
  }
  screen_.Locate(row, first);
  screen_.Color(AttrFg(attr), AttrBg(attr));
  screen_.Print(run, false);
}

void Painter::Fill(const Rect& area, std::uint8_t ch, std::uint8_t attr) {
  // A negative width would turn into a huge string length in the cast below.
  if (area.width <= 0) return;
  const std::string row(static_cast<std::size_t>(area.width), static_cast<char>(ch));
  for (int r = area.top; r <= area.bottom(); ++r) Text(r, area.left, row, attr);
}

void Painter::Frame(const Rect& area, FrameLine line, std::uint8_t attr) {
  // Smaller areas have no room for separate corners, and a width below 2 would make the length of
  // the horizontal run negative.
  if (area.height < 2 || area.width < 2) return;
  const bool dbl = line == FrameLine::Double;
  const std::uint8_t horizontal = dbl ? 205 : 196;
  const std::uint8_t vertical = dbl ? 186 : 179;
  const std::string across(static_cast<std::size_t>(area.width - 2), static_cast<char>(horizontal));
  Put(area.top, area.left, dbl ? 201 : 218, attr);
  Text(area.top, area.left + 1, across, attr);
  Put(area.top, area.right(), dbl ? 187 : 191, attr);
  for (int r = area.top + 1; r < area.bottom(); ++r) {
    Put(r, area.left, vertical, attr);
    Put(r, area.right(), vertical, attr);
  }
  Put(area.bottom(), area.left, dbl ? 200 : 192, attr);
  Text(area.bottom(), area.left + 1, across, attr);
  Put(area.bottom(), area.right(), dbl ? 188 : 217, attr);
}

void Painter::Shadow(const Rect& area) {
  // The character stays and only its colours change. The bounds are tested here because the cell
  // is read before Put can clip it.
  auto darken = [this](int row, int col) {
    if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return;
    Put(row, col, screen_.At(row, col).ch, kShadowAttr);
  };
  // For a box on rows 5 to 9 and columns 10 to 20, this darkens columns 21 and 22 on rows 6 to 10;
  // the loop below adds columns 12 to 20 on row 10.
  for (int r = area.top + 1; r <= area.bottom() + 1; ++r) {
    darken(r, area.right() + 1);
    darken(r, area.right() + 2);
  }
  for (int c = area.left + 2; c <= area.right(); ++c) darken(area.bottom() + 1, c);
}

// The area is cut to the screen first, so a shadow reaching past the edge is not read. Cells are
// stored row by row, and Restore must walk them in the same order.
SavedArea::SavedArea(const TextScreen& screen, Rect area) : area_(area.Intersect(kWholeScreen)) {
  for (int r = area_.top; r <= area_.bottom(); ++r) {
    for (int c = area_.left; c <= area_.right(); ++c) cells_.push_back(screen.At(r, c));
  }
}

void SavedArea::Restore(TextScreen& screen) const {
  Painter painter(screen);
  std::size_t i = 0;
  for (int r = area_.top; r <= area_.bottom(); ++r) {
    for (int c = area_.left; c <= area_.right(); ++c, ++i) painter.Put(r, c, cells_[i].ch, cells_[i].attr);
  }
}

}  // namespace platform
