// The PC colour text screen: 25 rows of 80 cells (CP437 code and attribute), the text
// cursor and the text window, with the print operation's exact rules. This array is the
// truth: reading back a cell reads it, and the presenter only ever shows it.
//
// Model: the cursor column runs 1..81; 81 means "column 80 has been written", and the next
// character first moves to column 1 of the next row. Rows past the text window's bottom
// scroll the window up.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// Attribute byte as the VGA keeps it: background in the high nibble, foreground low.
constexpr std::uint8_t MakeAttr(int fg, int bg) {
  return static_cast<std::uint8_t>(((bg & 15) << 4) | (fg & 15));
}
constexpr int AttrFg(std::uint8_t attr) { return attr & 15; }
constexpr int AttrBg(std::uint8_t attr) { return attr >> 4; }

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = MakeAttr(7, 0);
  friend bool operator==(const Cell&, const Cell&) = default;
};

class TextScreen {
 public:
  TextScreen();

  // Rows top..bottom become the text window and the cursor goes to (top, 1); error 5 for
  // rows outside 1..25 or top > bottom.
  void SetTextWindow(int top, int bottom);
  void WholeScreenTextWindow() { SetTextWindow(1, kScreenRows); }

  // Error 5 when the row lies outside the text window or the column outside 1..80.
  void Locate(int row, int col);
  // visible: 0 hides the text cursor, 1 shows it; anything else is error 5.
  void Locate(int row, int col, int visible);
  void SetCursorVisible(bool visible);

  // Colour numbers 0..15 for both; they stay in force for every later write. Error 5 outside.
  void Color(int fg, int bg);

  // Writes text at the cursor (fit rule, control characters acted on), then a line end
  // when lineEnd is set.
  void Print(std::string_view text, bool lineEnd);
  // A blank (or minus), the digits, one blank; written through Print.
  void PrintInteger(long value, bool lineEnd);
  static std::string IntegerText(long value);

  // selector 0: the character code; otherwise the attribute. Error 5 outside the screen.
  int ScreenRead(int row, int col, int selector) const;

  // Unchecked 1-based access for the presenter and tests.
  const Cell& At(int row, int col) const { return cells_[Index(row, col)]; }
  std::string RowText(int row) const;  // the row's 80 character codes

  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  bool cursorVisible() const { return cursorVisible_; }
  std::uint8_t currentAttr() const { return attr_; }
  int textTop() const { return top_; }
  int textBottom() const { return bottom_; }

  // Bells (character 7) written since the last call; the machine sounds them.
  int TakeBells();
  // Grows with every change of a cell or the cursor, so the presenter can skip idle frames.
  std::uint64_t generation() const { return generation_; }

 private:
  static std::size_t Index(int row, int col) {
    return static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1));
  }
  void PutChar(std::uint8_t ch);
  void NewRow();
  void ClearWindow();
  void Touch() { ++generation_; }

  std::array<Cell, kScreenRows * kScreenCols> cells_{};
  int row_ = 1;
  int col_ = 1;
  int top_ = 1;
  int bottom_ = kScreenRows;
  bool cursorVisible_ = false;
  std::uint8_t attr_ = MakeAttr(7, 0);
  int bells_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace platform
