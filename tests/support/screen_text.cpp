/*
 * Turns screen cells into plain values that tests can compare.
 */
#include "support/screen_text.h"

namespace testing_support {

std::string ScreenPicture(const platform::TextScreen& screen) {
  std::string picture;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      const int ch = screen.At(row, col).ch;
      // Codes outside 32 to 126 become dots, so each row stays one byte per column.
      picture += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '.';
    }
    picture += '\n';
  }
  return picture;
}

std::string ScreenText(const platform::TextScreen& screen, int row, int col, int count) {
  // Column 1 is offset 0; a count past the row's end is cut short.
  return screen.RowText(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(count));
}

int UniformAttr(const platform::TextScreen& screen, int row, int col, int count) {
  const int attr = screen.At(row, col).attr;
  for (int c = col; c < col + count; ++c) {
    // One differing cell gives -1 for the whole run.
    if (screen.At(row, c).attr != attr) return -1;
  }
  return attr;
}

}  // namespace testing_support
