// The print operation and the other screen services over the cell array.
#include "platform/base/screen.h"

#include <algorithm>

#include "platform/base/errors.h"

namespace platform {

TextScreen::TextScreen() { cells_.fill(Cell{}); }

void TextScreen::SetTextWindow(int top, int bottom) {
  if (top < 1 || bottom > kScreenRows || top > bottom) Raise(err::kIllegalFunctionCall);
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  col_ = 1;
  Touch();
}

// Column 81 is refused here, so only writing a character at column 80 leaves the cursor there.
void TextScreen::Locate(int row, int col) {
  if (row < top_ || row > bottom_ || col < 1 || col > kScreenCols) {
    Raise(err::kIllegalFunctionCall);
  }
  row_ = row;
  col_ = col;
  Touch();
}

void TextScreen::Locate(int row, int col, int visible) {
  // Checked before the move, so a bad flag leaves the cursor where it was; a bad position in turn
  // raises before the visibility changes.
  if (visible != 0 && visible != 1) Raise(err::kIllegalFunctionCall);
  Locate(row, col);
  SetCursorVisible(visible == 1);
}

void TextScreen::SetCursorVisible(bool visible) {
  cursorVisible_ = visible;
  Touch();
}

void TextScreen::Color(int fg, int bg) {
  if (fg < 0 || fg > 15 || bg < 0 || bg > 15) Raise(err::kIllegalFunctionCall);
  attr_ = MakeAttr(fg, bg);
}

// Copies rows from the top down, so each row is read before it is overwritten. In a window of one
// row nothing is copied and the row is just blanked.
void TextScreen::NewRow() {
  col_ = 1;
  if (row_ < bottom_) {
    ++row_;
    return;
  }
  // Scroll the text window up one row; the new bottom row is blank in the current colours.
  for (int r = top_; r < bottom_; ++r) {
    std::copy_n(&cells_[Index(r + 1, 1)], kScreenCols, &cells_[Index(r, 1)]);
  }
  std::fill_n(&cells_[Index(bottom_, 1)], kScreenCols, Cell{' ', attr_});
}

void TextScreen::ClearWindow() {
  std::fill(&cells_[Index(top_, 1)], &cells_[Index(bottom_, 1)] + kScreenCols, Cell{' ', attr_});
  row_ = top_;
  col_ = 1;
}

// The wrap waits for the next character: writing column 80 leaves col_ at 81, so filling the
// bottom row does not scroll the window until more text comes.
void TextScreen::PutChar(std::uint8_t ch) {
  if (col_ > kScreenCols) NewRow();
  cells_[Index(row_, col_)] = Cell{ch, attr_};
  ++col_;
}

void TextScreen::Print(std::string_view text, bool lineEnd) {
  // At column 71 ten columns are left: ten characters stay on the row, eleven start on a new one.
  // The count includes control characters. Text already at column 1 is not moved, however long it
  // is.
  const int columnsLeft = kScreenCols - col_ + 1;
  if (static_cast<int>(text.size()) > columnsLeft && col_ != 1) NewRow();
  for (const char c : text) {
    const auto ch = static_cast<std::uint8_t>(c);
    switch (ch) {
      case 7:
        ++bells_;
        break;
      case 9:
        // Writes at least one blank, then stops at columns 9, 17 and so on: from column 3 it
        // writes six blanks and ends at column 9.
        do PutChar(' ');
        while ((col_ - 1) % 8 != 0 && col_ <= kScreenCols);
        break;
      case 10:
      case 13:
        NewRow();
        break;
      case 11:
        row_ = top_;
        col_ = 1;
        break;
      case 12:
        ClearWindow();
        break;
      case 28:  // right; past column 80 it goes on at the next row
        // On the window's bottom row the cursor stays put, since moving it never scrolls.
        if (col_ < kScreenCols) {
          ++col_;
        } else if (row_ < bottom_) {
          ++row_;
          col_ = 1;
        }
        break;
      case 29:  // left; before column 1 it goes back to the previous row's end
        if (col_ > kScreenCols) {
          col_ = kScreenCols;
        } else if (col_ > 1) {
          --col_;
        } else if (row_ > top_) {
          --row_;
          col_ = kScreenCols;
        }
        break;
      case 30:
        if (row_ > top_) --row_;
        break;
      case 31:
        if (row_ < bottom_) ++row_;
        break;
      default:
        PutChar(ch);
    }
  }
  // After text that ends in column 80 the waiting wrap and this line end are one and the same, so
  // no empty row appears between.
  if (lineEnd) NewRow();
  Touch();
}

std::string TextScreen::IntegerText(long value) {
  std::string text = value < 0 ? "-" : " ";
  // Negated as unsigned because the lowest long has no positive counterpart. 5 gives " 5 " and -5
  // gives "-5 ".
  const unsigned long magnitude =
      value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  text += std::to_string(magnitude);
  text += ' ';
  return text;
}

void TextScreen::PrintInteger(long value, bool lineEnd) { Print(IntegerText(value), lineEnd); }

int TextScreen::ScreenRead(int row, int col, int selector) const {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) {
    Raise(err::kIllegalFunctionCall);
  }
  const Cell& cell = At(row, col);
  return selector == 0 ? cell.ch : cell.attr;
}

std::string TextScreen::RowText(int row) const {
  std::string text(kScreenCols, ' ');
  for (int c = 1; c <= kScreenCols; ++c) text[c - 1] = static_cast<char>(At(row, c).ch);
  return text;
}

int TextScreen::TakeBells() {
  const int bells = bells_;
  bells_ = 0;
  return bells;
}

}  // namespace platform
