/*
 * Compares, byte for byte, the text LastFrameText makes of a screen drawn with TextScreen and
 * copied by CellsOf. The text clears the terminal, then writes rows down to the last one with
 * something visible, in colour codes that suit the depth.
 */
#include "platform/terminal/terminal_last_frame.h"

#include <gtest/gtest.h>

namespace {

using platform::ColourDepth;
using platform::LastFrameText;
using platform::MakeAttr;
using platform::ScreenCells;
using platform::TextScreen;

ScreenCells CellsOf(const TextScreen& screen) {
  ScreenCells cells{};
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      // Rows and columns count from 1, the array from 0.
      cells[static_cast<std::size_t>((row - 1) * platform::kScreenCols + col - 1)] = screen.At(row, col);
    }
  }
  return cells;
}

constexpr const char* kClear = "\x1b[0m\x1b[H\x1b[2J";

// Blank row 1 still gives a line break, which keeps Bye on row 2.
TEST(LastFrame, SignOffRowsStayAboveThePrompt) {
  TextScreen screen;
  screen.Locate(2, 1);
  screen.Print("Bye", false);
  screen.Locate(3, 3);
  screen.Color(14, 1);
  screen.Print("\xC9\xCD", false);
  screen.Color(7, 0);
  screen.Print("  \xFF ", false);  // blanks on black after it: nothing to draw
  EXPECT_EQ(LastFrameText(CellsOf(screen), ColourDepth::Indexed256),
            std::string(kClear) + "\r\n" +
                "\x1b[0;38;5;248;48;5;16mBye\x1b[0m\r\n" +
                "\x1b[0;38;5;248;48;5;16m  \x1b[0;38;5;227;48;5;19m╔═\x1b[0m\r\n");
}

TEST(LastFrame, ClearedScreenLeavesABlankScreenWithTheCursorHome) {
  EXPECT_EQ(LastFrameText(CellsOf(TextScreen()), ColourDepth::Eight), kClear);
}

// Column 79 is drawn for its background alone; the 78 plain blanks before it hold its place, and
// column 80 is left out.
TEST(LastFrame, ColouredBlanksAreVisible) {
  TextScreen screen;
  screen.Locate(25, 79);
  screen.Color(0, 1);
  screen.Print(" ", false);
  std::string expected = kClear;
  for (int row = 1; row < 25; ++row) expected += "\r\n";
  expected += "\x1b[0;37;40m" + std::string(78, ' ') + "\x1b[0;30;44m \x1b[0m\r\n";
  EXPECT_EQ(LastFrameText(CellsOf(screen), ColourDepth::Sixteen), expected);
}

}  // namespace
