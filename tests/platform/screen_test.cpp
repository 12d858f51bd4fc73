// The print operation's rules, cell by cell.
#include "platform/base/screen.h"

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "support/screen_text.h"

using platform::MakeAttr;
using platform::TextScreen;
using testing_support::ErrorOf;
using testing_support::ScreenText;

namespace {

// endCol can be 81, one past the last column: column 80 is written and the wrap is still pending.
struct CursorCase {
  const char* name;
  int row, col;
  std::string text;
  bool lineEnd;
  int endRow, endCol;
};

// A text that would run past column 80 moves whole to the next row: ten characters from column 72
// would need columns 72 to 81, so they take row 4 and leave the cursor at 11. From column 1 a move
// would gain no room, so 82 characters fill row 3 and two go on to row 4.
TEST(TextScreen, CursorAfterPrint) {
  const std::string eighty(80, 'x');
  // Tab stops lie at columns 1, 9 and 17. A line end at a pending wrap advances once: (3,81)
  // becomes (4,1), not (5,1).
  const CursorCase cases[] = {
      {"short text stays on the row", 3, 10, "abc", false, 3, 13},
      {"line end goes to column 1 of the next row", 3, 10, "abc", true, 4, 1},
      {"text that fits exactly ends beyond column 80", 3, 71, "0123456789", false, 3, 81},
      {"one character too many moves to the next row first", 3, 72, "0123456789", false, 4, 11},
      {"at column 1 a long text wraps instead", 3, 1, eighty + "yz", false, 4, 3},
      {"80 characters and a line end advance one row", 3, 1, eighty, true, 4, 1},
      {"80 characters from column 2 start on the next row", 3, 2, eighty, false, 4, 81},
      {"tab goes to the next multiple of 8", 3, 3, "\t", false, 3, 9},
      {"tab at a tab stop still moves a whole stop", 3, 9, "\t", false, 3, 17},
      {"LF is a new row", 3, 5, "a\nb", false, 4, 2},
      {"CR is a new row", 3, 5, "a\rb", false, 4, 2},
      {"11 homes to the window's first row", 3, 5, "ab\x0b", false, 1, 1},
      {"28 right", 3, 5, "\x1c", false, 3, 6},
      {"29 left", 3, 5, "\x1d", false, 3, 4},
      {"29 at column 1 goes back a row", 3, 1, "\x1d", false, 2, 80},
      {"30 up", 3, 5, "\x1e", false, 2, 5},
      {"31 down", 3, 5, "\x1f", false, 4, 5},
      {"30 stops at the top", 1, 5, "\x1e", false, 1, 5},
  };
  for (const CursorCase& c : cases) {
    TextScreen screen;
    screen.Locate(c.row, c.col);
    screen.Print(c.text, c.lineEnd);
    EXPECT_EQ(screen.cursorRow(), c.endRow) << c.name;
    EXPECT_EQ(screen.cursorCol(), c.endCol) << c.name;
  }
}

TEST(TextScreen, WritingColumn80ThenOneMoreWrapsTheCharacter) {
  TextScreen screen;
  screen.Locate(5, 80);
  screen.Print("A", false);
  EXPECT_EQ(screen.At(5, 80).ch, 'A');
  EXPECT_EQ(screen.cursorCol(), 81);
  screen.Print("B", false);  // one character fits nowhere on row 5: it goes to row 6
  EXPECT_EQ(screen.At(6, 1).ch, 'B');
}

// The tab writes blanks in columns 2 to 8 in the colours in force, so all ten cells share one
// attribute. The bell takes no cell, so c follows b at column 10.
TEST(TextScreen, ColoursStayInForceAndControlCharactersAreNotShown) {
  TextScreen screen;
  screen.Color(12, 4);
  screen.Locate(2, 1);
  screen.Print("a\tb\x07", false);
  screen.Print("c", false);
  EXPECT_EQ(ScreenText(screen, 2, 1, 10), "a       bc");
  EXPECT_EQ(testing_support::UniformAttr(screen, 2, 1, 10), MakeAttr(12, 4));
  // TakeBells clears the count as it returns it.
  EXPECT_EQ(screen.TakeBells(), 1);
  EXPECT_EQ(screen.TakeBells(), 0);
}

TEST(TextScreen, OtherCodesBelow32AreShownAsCharacters) {
  TextScreen screen;
  screen.Locate(1, 1);
  // Without the explicit length the string would end at the leading zero byte and be empty.
  screen.Print(std::string("\x00\x01\x1b\xff", 4), false);
  EXPECT_EQ(screen.At(1, 1).ch, 0);
  EXPECT_EQ(screen.At(1, 2).ch, 1);
  EXPECT_EQ(screen.At(1, 3).ch, 27);
  EXPECT_EQ(screen.At(1, 4).ch, 255);
}

TEST(TextScreen, FormFeedClearsTheTextWindowOnly) {
  TextScreen screen;
  screen.Locate(1, 1);
  screen.Print("keep", false);
  screen.SetTextWindow(3, 10);
  screen.Locate(5, 1);
  screen.Print("gone", false);
  // Set before the clear, because the blanks take the colours in force then, not those of the
  // cells they replace.
  screen.Color(0, 7);
  screen.Print("\x0c", false);
  EXPECT_EQ(ScreenText(screen, 1, 1, 4), "keep");
  EXPECT_EQ(ScreenText(screen, 5, 1, 4), "    ");
  EXPECT_EQ(screen.At(5, 1).attr, MakeAttr(0, 7));
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorCol(), 1);
}

// The three lines fill rows 2, 3 and 4. The line end after the last has no row left in the window,
// so rows 3 and 4 move up one, row 4 is blanked and the cursor stays there.
TEST(TextScreen, LineEndAtTheWindowBottomScrollsTheWindow) {
  TextScreen screen;
  screen.Locate(1, 1);
  screen.Print("above", false);
  screen.SetTextWindow(2, 4);
  for (const char* line : {"one", "two", "three"}) screen.Print(line, true);
  // "one" has scrolled off row 2; row 1 lies outside the window and stays.
  EXPECT_EQ(ScreenText(screen, 1, 1, 5), "above");
  EXPECT_EQ(ScreenText(screen, 2, 1, 5), "two  ");
  EXPECT_EQ(ScreenText(screen, 3, 1, 5), "three");
  EXPECT_EQ(ScreenText(screen, 4, 1, 5), "     ");
  EXPECT_EQ(screen.cursorRow(), 4);
}

// The first place holds the sign, blank for zero and above, and a blank follows the digits. So 22
// takes columns 8 to 11, the slash 12, and 150 columns 13 to 17.
TEST(TextScreen, Integers) {
  EXPECT_EQ(TextScreen::IntegerText(22), " 22 ");
  EXPECT_EQ(TextScreen::IntegerText(0), " 0 ");
  EXPECT_EQ(TextScreen::IntegerText(-7), "-7 ");
  EXPECT_EQ(TextScreen::IntegerText(-32768), "-32768 ");
  TextScreen screen;
  screen.Locate(24, 8);
  screen.PrintInteger(22, false);
  screen.Print("/", false);
  screen.PrintInteger(150, false);
  EXPECT_EQ(ScreenText(screen, 24, 8, 10), " 22 / 150 ");
}

// ErrorOf gives 0 when the call succeeds. Locate is held to the window, rows 2 to 24, while
// ScreenRead is held only to the screen, rows 1 to 25.
TEST(TextScreen, ErrorsOutsideTheWindowAndTheScreen) {
  TextScreen screen;
  screen.SetTextWindow(2, 24);
  EXPECT_EQ(ErrorOf([&] { screen.Locate(1, 1); }), 5);
  EXPECT_EQ(ErrorOf([&] { screen.Locate(25, 1); }), 5);
  EXPECT_EQ(ErrorOf([&] { screen.Locate(2, 81); }), 5);
  // The third argument sets the cursor's visibility: 0 hides it, 2 is refused.
  EXPECT_EQ(ErrorOf([&] { screen.Locate(2, 1, 2); }), 5);
  EXPECT_EQ(ErrorOf([&] { screen.Locate(24, 80, 0); }), 0);
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_EQ(ErrorOf([&] { screen.ScreenRead(25, 80, 0); }), 0);  // the read-back sees it all
  EXPECT_EQ(ErrorOf([&] { screen.ScreenRead(0, 1, 0); }), 5);
  EXPECT_EQ(ErrorOf([&] { screen.ScreenRead(1, 81, 1); }), 5);
  EXPECT_EQ(ErrorOf([&] { screen.Color(16, 0); }), 5);
  EXPECT_EQ(ErrorOf([&] { screen.SetTextWindow(5, 4); }), 5);
}

// The third argument of ScreenRead picks the character with 0 and the attribute with 1.
TEST(TextScreen, ReadBackGivesCharacterOrAttribute) {
  TextScreen screen;
  screen.Color(8, 0);
  screen.Locate(10, 20);
  screen.Print("Q", false);
  EXPECT_EQ(screen.ScreenRead(10, 20, 0), 'Q');
  EXPECT_EQ(screen.ScreenRead(10, 20, 1), MakeAttr(8, 0));
}

}  // namespace
