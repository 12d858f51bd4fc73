// The message box and the input box: every way of answering them, their lines, and the
// screen and mouse pointer they leave behind.
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "platform/pc/forms.h"
#include "platform/base/keys.h"
#include "platform/headless/headless_console.h"
#include "support/test_machine.h"
#include "support/screen_text.h"

namespace msgbox = platform::msgbox;
using platform::HeadlessConsole;
using testing_support::TestMachine;
using testing_support::ScreenPicture;

namespace {

using platform::keys::kEnter;
using platform::keys::kEsc;
using platform::keys::kTab;
using platform::keys::kBackspace;
using platform::keys::kLeft;
using platform::keys::kRight;
using platform::keys::kUp;
using platform::keys::kHome;
using platform::keys::kEnd;
using platform::keys::kDel;
using platform::keys::kIns;
using platform::keys::kShiftTab;

// Where a word stands on the screen (1-based), or {0, 0}.
std::pair<int, int> Find(const platform::TextScreen& screen, const std::string& word) {
  // Rows are searched from the top and the first hit wins, so a word that also stands in the title
  // or text would be found there before the button. The string index counts from 0 and screen
  // columns from 1: a hit at index 30 is column 31.
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    const std::size_t at = screen.RowText(row).find(word);
    if (at != std::string::npos) return {row, static_cast<int>(at) + 1};
  }
  return {0, 0};
}

// A step of a script: a key, or a click on the word (a button's label) as the box shows it.
struct Step {
  // Just one of the two is filled. An empty `click` marks the step as a key.
  std::string key;
  std::string click;
};
Step Key(std::string key) { return {std::move(key), ""}; }
Step Click(std::string word) { return {"", std::move(word)}; }

// Queues the whole script before the box is opened, because MsgBox and InputBox return only once
// they are answered. The steps are taken while the box waits for input.
void Script(TestMachine& m, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.click.empty()) {
      m.console.PushKey(step.key);
      continue;
    }
    // The button is looked up when the step's turn comes, not now, since the box is not on the
    // screen yet. The word is copied into the action, which runs after this loop has moved on.
    m.console.PushAction([&m, word = step.click] {
      const auto [row, col] = Find(m.pc().screen, word);
      // A failed ASSERT returns from the action, so no click is queued at row 0.
      ASSERT_NE(row, 0) << word << " not on the screen\n" << ScreenPicture(m.pc().screen);
      m.PushClick(row, col);
    });
  }
}

struct AnswerCase {
  const char* name;
  int flags;
  std::vector<Step> steps;
  int result;
};

TEST(MsgBox, EveryWayOfAnswering) {
  const AnswerCase cases[] = {
      {"OK by Enter", msgbox::kOkOnly, {Key(kEnter)}, msgbox::kOk},
      {"OK by Esc", msgbox::kOkOnly, {Key(kEsc)}, msgbox::kOk},
      {"OK by its letter", msgbox::kOkOnly, {Key("o")}, msgbox::kOk},
      {"OK by the mouse", msgbox::kOkOnly, {Click("OK")}, msgbox::kOk},
      {"other keys do nothing", msgbox::kOkOnly, {Key("x"), Key(kTab), Key(kLeft), Key(kEnter)}, msgbox::kOk},
      {"Yes is the default", msgbox::kYesNo, {Key(kEnter)}, msgbox::kYes},
      {"Esc is No", msgbox::kYesNo, {Key(kEsc)}, msgbox::kNo},
      {"Y", msgbox::kYesNo, {Key("Y")}, msgbox::kYes},
      {"y", msgbox::kYesNo, {Key("y")}, msgbox::kYes},
      {"n", msgbox::kYesNo, {Key("n")}, msgbox::kNo},
      {"Tab to No", msgbox::kYesNo, {Key(kTab), Key(kEnter)}, msgbox::kNo},
      {"Tab round to Yes", msgbox::kYesNo, {Key(kTab), Key(kTab), Key(kEnter)}, msgbox::kYes},
      {"Shift+Tab to No", msgbox::kYesNo, {Key(kShiftTab), Key(kEnter)}, msgbox::kNo},
      {"Right to No", msgbox::kYesNo, {Key(kRight), Key(kEnter)}, msgbox::kNo},
      {"Right and Up back to Yes", msgbox::kYesNo, {Key(kRight), Key(kUp), Key(kEnter)}, msgbox::kYes},
      {"Space presses the focused button", msgbox::kYesNo, {Key(" ")}, msgbox::kYes},
      {"Tab to No and Space", msgbox::kYesNo, {Key(kTab), Key(" ")}, msgbox::kNo},
      {"Space on OK", msgbox::kOkOnly, {Key(" ")}, msgbox::kOk},
      {"Yes by the mouse", msgbox::kYesNo, {Click("Yes")}, msgbox::kYes},
      {"No by the mouse", msgbox::kYesNo, {Click("No")}, msgbox::kNo},
  };
  for (const AnswerCase& c : cases) {
    // A new machine for each case, so no key left over or setting changed by one case reaches the
    // next.
    TestMachine m;
    Script(m, c.steps);
    EXPECT_EQ(m.pc().forms.MsgBox("Question?", c.flags, "Title"), c.result) << c.name;
    // An answer alone could come too early. If "x" closed the box in "other keys do nothing", the
    // result would still be OK, but Tab, Left and Enter would be left in the script.
    EXPECT_TRUE(m.console.scriptDone()) << c.name;
  }
}

TEST(MsgBox, APressReleasedOffTheButtonPressesNothing) {
  TestMachine m;
  m.console.PushAction([&m] {
    const auto [row, col] = Find(m.pc().screen, "Yes");
    m.PushPress(row, col);
    // Five rows below the press, clear of the button. Had the press alone counted, the result
    // would be Yes; the "n" queued after it both ends the wait and gives the answer No.
    m.PushRelease(row + 5, col);
    m.console.PushKey("n");
  });
  EXPECT_EQ(m.pc().forms.MsgBox("Run it?", msgbox::kYesNo, ""), msgbox::kNo);
}

TEST(MsgBox, LineBreaksTitleAndColours) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // CR LF and LF CR are one break each, as are a lone CR and a lone LF. The same character twice
  // is two breaks, with an empty line between.
  const Case cases[] = {
      {"one\r\ntwo", {"one", "two"}},
      {"one\n\rtwo", {"one", "two"}},
      {"one\rtwo", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\r\rtwo", {"one", "", "two"}},
      {"one\n\ntwo", {"one", "", "two"}},
  };
  for (const Case& c : cases) {
    TestMachine m;
    m.console.PushAction([&] {
      const platform::TextScreen& s = m.pc().screen;
      const auto [row, col] = Find(s, "one");
      ASSERT_NE(row, 0) << ScreenPicture(s);
      for (std::size_t i = 0; i < c.lines.size(); ++i) {
        // Five cells are read from the column where "one" starts, and the expected line is filled
        // with blanks to the same length: "two" becomes "two" and two blanks, an empty line five
        // blanks. This checks that the lines share a left edge and that nothing else stands in an
        // empty one.
        const std::string shown = s.RowText(row + static_cast<int>(i)).substr(static_cast<std::size_t>(col - 1), 5);
        EXPECT_EQ(shown, (c.lines[i] + "     ").substr(0, 5)) << c.text << " line " << i;
      }
      const auto [titleRow, titleCol] = Find(s, " Report ");
      // Two rows up from the first text line: a blank row lies between it and the border.
      EXPECT_EQ(titleRow, row - 2) << "the title stands in the top border";
      // The match begins at the blank before "Report", so one column to the left is border again,
      // and one to the right is the R whose colours are checked next.
      EXPECT_EQ(s.At(titleRow, titleCol - 1).ch, 205);
      EXPECT_EQ(s.At(titleRow, titleCol + 1).attr, platform::MakeAttr(15, 0));  // slots 17 on 16
      EXPECT_EQ(s.At(row, col).attr, platform::MakeAttr(0, 7));                 // slots 2 on 1
    });
    m.console.PushKey(kEnter);
    m.pc().forms.MsgBox(c.text, msgbox::kOkOnly, "Report");
  }
}

TEST(MsgBox, TheBoxIsCentredWithAShadowAndThePointerShownWhileItWaits) {
  TestMachine m;
  m.console.PushAction([&m] {
    const platform::TextScreen& s = m.pc().screen;
    const auto [row, col] = Find(s, "\xc9");  // the top-left corner
    // `find` gives the right corner's index from 0, so its column is index + 1 and the width, both
    // borders included, is index + 2 - col. With the left corner in column 29 and the right one at
    // index 49, that is 22.
    const int width = static_cast<int>(s.RowText(row).find('\xbb')) + 2 - col;
    // The two shadow columns count as part of the box. For column 29 and width 22 there are 28
    // columns free on the left and 80 - (28 + 22 + 2) = 28 on the right. An odd remainder cannot
    // be split evenly, so a difference of 1 is allowed.
    EXPECT_LE(std::abs((col - 1) - (80 - (col - 1 + width + 2))), 1) << ScreenPicture(s);
    // `col + width` is the first column past the right border.
    EXPECT_EQ(s.At(row + 1, col + width).attr, platform::MakeAttr(8, 0)) << "shadow to the right";
    EXPECT_TRUE(m.pc().mouse.VisiblePointer().has_value());
  });
  m.console.PushKey(kEnter);
  m.pc().forms.MsgBox("Centred", msgbox::kOkOnly, "");
  // The pointer was not shown before the call, so the box must undo its own showing and not leave
  // the pointer on.
  EXPECT_FALSE(m.pc().mouse.VisiblePointer().has_value()) << "show count back where it was";
}

TEST(MsgBox, ShadowAndThreeDimensionalButtonsFollowTheirSlots) {
  // Both slots are switched together. A round therefore shows that neither shade is drawn with
  // both at 0 and that each appears with both at 1, not which slot rules which.
  for (const int on : {0, 1}) {
    TestMachine m;
    m.pc().forms.SetScheme(3, on);
    m.pc().forms.SetScheme(15, on);
    m.console.PushAction([&m, on] {
      const platform::TextScreen& s = m.pc().screen;
      // The whole screen is counted, so the test does not depend on where the box stands. The rest
      // of the new screen must hold neither this attribute nor this character, or the round with 0
      // would fail.
      int shadowCells = 0;
      int buttonShades = 0;
      for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
          if (s.At(row, col).attr == platform::MakeAttr(8, 0)) ++shadowCells;
          if (s.At(row, col).ch == 0xdf) ++buttonShades;
        }
      }
      EXPECT_EQ(shadowCells > 0, on == 1) << ScreenPicture(s);
      EXPECT_EQ(buttonShades > 0, on == 1);
    });
    m.console.PushKey(kEnter);
    m.pc().forms.MsgBox("Shadows", msgbox::kOkOnly, "");
  }
}

TEST(MsgBox, PutsBackWhatWasBeneathAndTheCursor) {
  TestMachine m;
  platform::TextScreen& s = m.pc().screen;
  s.Color(14, 1);
  for (int row = 1; row <= 25; ++row) {
    s.Locate(row, 1);
    // Each row gets a letter of its own, from B in row 1 to Z in row 25, so a row put back in the
    // wrong place would show.
    s.Print(std::string(79, static_cast<char>('A' + row % 26)), false);
  }
  // Window, cursor and colours are set after the page is filled, to values that differ from those
  // used for filling. A box that put back defaults or the colours of the page would be caught.
  s.SetTextWindow(3, 20);
  s.Locate(7, 9, 1);
  s.Color(3, 4);
  const std::string before = ScreenPicture(s);
  // The cells are copied because `s` is the live screen the box draws on. They hold the attributes
  // as well as the characters.
  std::vector<platform::Cell> cells;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) cells.push_back(s.At(row, col));

  m.console.PushKey(kEnter);
  m.pc().forms.MsgBox("A message\r\nover the page", msgbox::kYesNo, "Asking");

  EXPECT_EQ(ScreenPicture(s), before);
  // `i` runs in the same row and column order as the copy above. ASSERT stops at the first cell
  // that differs instead of reporting up to 2000 of them.
  std::size_t i = 0;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col, ++i) ASSERT_EQ(s.At(row, col), cells[i]) << row << "," << col;
  EXPECT_EQ(s.textTop(), 3);
  EXPECT_EQ(s.textBottom(), 20);
  EXPECT_EQ(s.cursorRow(), 7);
  EXPECT_EQ(s.cursorCol(), 9);
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.currentAttr(), platform::MakeAttr(3, 4));
}

TEST(InputBox, EveryWayOfAnswering) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string result;
  };
  // The focus goes from the field to OK, to Cancel and back to the field, and letters are text
  // only in the field: "c" is typed there but means Cancel on a button. For "Ins overwrites", Left
  // puts the cursor on the x of "ax", b takes the place of x, and c, now at the end, is added:
  // "abc". For "Del", two Lefts from the end of "axb" reach the x, and "ab" remains.
  const Case cases[] = {
      {"typed text on Enter", {Key("C"), Key(":"), Key("\\"), Key("x"), Key(kEnter)}, "C:\\x"},
      {"nothing typed", {Key(kEnter)}, ""},
      {"Esc cancels", {Key("a"), Key(kEsc)}, ""},
      {"letters go into the field", {Key("o"), Key("c"), Key(kEnter)}, "oc"},
      {"Tab to OK", {Key("a"), Key(kTab), Key(kEnter)}, "a"},
      {"Tab to Cancel", {Key("a"), Key(kTab), Key(kTab), Key(kEnter)}, ""},
      {"Shift+Tab to Cancel", {Key("a"), Key(kShiftTab), Key(kEnter)}, ""},
      {"Tab round to the field", {Key("a"), Key(kTab), Key(kTab), Key(kTab), Key("b"), Key(kEnter)}, "ab"},
      {"the arrows move between the buttons", {Key("a"), Key(kTab), Key(kRight), Key(kEnter)}, ""},
      {"C on a button is Cancel", {Key("a"), Key(kTab), Key("c")}, ""},
      {"Space in the field is text", {Key("a"), Key(" "), Key("b"), Key(kEnter)}, "a b"},
      {"Space on OK", {Key("a"), Key(kTab), Key(" ")}, "a"},
      {"Space on Cancel", {Key("a"), Key(kTab), Key(kTab), Key(" ")}, ""},
      {"O on a button is OK", {Key("a"), Key(kTab), Key("O")}, "a"},
      {"OK by the mouse", {Key("a"), Click("OK")}, "a"},
      {"Cancel by the mouse", {Key("a"), Click("Cancel")}, ""},
      {"Left and insert", {Key("a"), Key("c"), Key(kLeft), Key("b"), Key(kEnter)}, "abc"},
      {"Home and End", {Key("b"), Key(kHome), Key("a"), Key(kEnd), Key("c"), Key(kEnter)}, "abc"},
      {"Backspace", {Key("a"), Key("x"), Key(kBackspace), Key("b"), Key(kEnter)}, "ab"},
      {"Backspace at the start", {Key("a"), Key(kHome), Key(kBackspace), Key(kEnter)}, "a"},
      {"Del", {Key("a"), Key("x"), Key("b"), Key(kLeft), Key(kLeft), Key(kDel), Key(kEnter)}, "ab"},
      {"Del at the end", {Key("a"), Key(kDel), Key(kEnter)}, "a"},
      {"Ins overwrites", {Key("a"), Key("x"), Key(kLeft), Key(kIns), Key("b"), Key("c"), Key(kEnter)}, "abc"},
      {"Right stops at the end", {Key("a"), Key(kRight), Key(kRight), Key("b"), Key(kEnter)}, "ab"},
      {"CP437 characters", {Key("\x82"), Key("\xff"), Key(kEnter)}, "\x82\xff"},
      {"control characters are not text", {Key("\x01"), Key("a"), Key(kEnter)}, "a"},
  };
  for (const Case& c : cases) {
    TestMachine m;
    Script(m, c.steps);
    EXPECT_EQ(m.pc().forms.InputBox("Name:"), c.result) << c.name;
    // Cancelling and entering nothing both give an empty string, so for those cases this check is
    // what shows that the box stayed open until the last key.
    EXPECT_TRUE(m.console.scriptDone()) << c.name;
  }
}

TEST(InputBox, PromptLinesFieldAndVisibleCursor) {
  TestMachine m;
  m.console.PushKey("a");
  m.console.PushKey("b");
  // Queued between the letters and Enter, so it sees the box with "ab" typed and still waiting.
  m.console.PushAction([&m] {
    const platform::TextScreen& s = m.pc().screen;
    const auto [row, col] = Find(s, "Copy to:");
    ASSERT_NE(row, 0) << ScreenPicture(s);
    EXPECT_EQ(s.RowText(row + 1).substr(static_cast<std::size_t>(col - 1), 6), "(C:\\X)");
    // The blank after "ab" is the unused part of the field. Neither prompt line contains this
    // text, so the hit is the field itself.
    const auto [fieldRow, fieldCol] = Find(s, "ab ");
    EXPECT_GT(fieldRow, row + 1);
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_EQ(s.cursorRow(), fieldRow);
    // Two letters were typed from `fieldCol` on, so the cursor stands just after them.
    EXPECT_EQ(s.cursorCol(), fieldCol + 2);
    EXPECT_EQ(Find(s, " OK ").first, Find(s, "Cancel").first);
  });
  m.console.PushKey(kEnter);
  EXPECT_EQ(m.pc().forms.InputBox("Copy to:\r\n(C:\\X)"), "ab");
  EXPECT_FALSE(m.pc().screen.cursorVisible());
}

// The focus marks stand around the button Enter presses: OK while the field has the focus,
// whichever button has it otherwise, and never around two.
TEST(InputBox, FocusMarksAroundTheButtonEnterPresses) {
  const struct {
    const char* name;
    // Keys pressed before the look at the screen. None leaves the focus in the field, where it
    // starts.
    std::vector<std::string> keys;
    const char* marked;
  } cases[] = {
      {"field", {}, "OK"},
      {"OK", {kTab}, "OK"},
      {"Cancel", {kTab, kTab}, "Cancel"},
      {"field again", {kTab, kTab, kTab}, "OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine m;
    for (const std::string& key : c.keys) m.console.PushKey(key);
    m.console.PushAction([&m, &c] {
      const platform::TextScreen& s = m.pc().screen;
      for (const char* label : {"OK", "Cancel"}) {
        // With its blanks the label is found as the button shows it, and `col` is the blank in
        // front of the word.
        const auto [row, col] = Find(s, std::string(" ") + label + " ");
        ASSERT_NE(row, 0) << ScreenPicture(s);
        // The face runs from the blank before the label's padding to the one after it.
        const std::string line = s.RowText(row);
        // As an index from 0, `col` is the label's first letter and `col - 1` the blank before it.
        // `open` is the nearest mark to the left and `face` the nearest character that is not
        // blank. The button is marked only if they are the same cell: with `col` 40 and a mark at
        // index 37, both are 37. A mark around OK, further left in the row, does not count for
        // Cancel, because the OK button's own characters come between.
        const std::size_t open = line.rfind('\x10', static_cast<std::size_t>(col));
        const std::size_t face = line.find_last_not_of(' ', static_cast<std::size_t>(col - 1));
        const bool marked = open != std::string::npos && open == face;
        EXPECT_EQ(marked, std::string(label) == c.marked) << label << "\n" << ScreenPicture(s);
      }
    });
    // Esc closes the box wherever the focus is, so one key ends all four cases.
    m.console.PushKey(kEsc);
    m.pc().forms.InputBox("Name:");
  }
}

// More lines than the screen holds: the box keeps to the screen, the lines that fit stand
// above the field and the buttons, and neither box fails nor hides its buttons.
TEST(Dialogs, TextWithMoreLinesThanTheScreenHoldsKeepsFieldAndButtonsInTheBox) {
  std::string text;
  // 40 lines against 25 screen rows, so some must be left out in both boxes.
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  for (const bool input : {false, true}) {
    TestMachine m;
    // Text for the input box. The message box gets it too and must ignore it, as it is not the
    // letter of its OK button.
    m.console.PushKey("a");
    m.console.PushAction([&m, input] {
      const platform::TextScreen& s = m.pc().screen;
      const std::string picture = ScreenPicture(s);
      const int top = Find(s, "\xc9").first;
      const int left = Find(s, "\xc9").second;
      const int bottom = Find(s, "\xc8").first;
      ASSERT_GE(top, 1) << picture;
      ASSERT_GT(bottom, top) << picture;
      const int buttons = Find(s, " OK ").first;
      ASSERT_GT(buttons, top) << picture;
      ASSERT_LT(buttons, bottom) << picture;
      EXPECT_EQ(s.RowText(top + 2).find("line 1 "), static_cast<std::size_t>(left + 1)) << picture;
      int lastLine = 0;
      for (int row = top; row <= bottom; ++row) {
        if (s.RowText(row).find("line ") != std::string::npos) lastLine = row;
      }
      // The message box has one row between its last line and the buttons. The input box has
      // three, and the field must fit into them.
      EXPECT_EQ(lastLine, buttons - (input ? 4 : 2)) << "a blank row, then the buttons\n" << picture;
      // Below the buttons only their shade.
      const std::string under = s.RowText(buttons + 1).substr(static_cast<std::size_t>(left), 8);
      EXPECT_EQ(under.find_first_not_of(" \xdf"), std::string::npos) << picture;
      if (input) {
        EXPECT_TRUE(s.cursorVisible());
        EXPECT_GT(s.cursorRow(), top);
        EXPECT_LT(s.cursorRow(), buttons);
        // The cursor's row is the field's, and no line of the text may have been drawn into it.
        EXPECT_EQ(s.RowText(s.cursorRow()).find("line"), std::string::npos) << picture;
      }
    });
    m.console.PushKey(kEnter);
    if (input) {
      EXPECT_EQ(m.pc().forms.InputBox(text), "a");
    } else {
      EXPECT_EQ(m.pc().forms.MsgBox(text, msgbox::kOkOnly, "Long"), msgbox::kOk);
    }
  }
}

TEST(InputBox, ALongTextScrollsInTheField) {
  TestMachine m;
  // Longer than the 80 columns of the screen, so the field can show only a part of it at a time.
  const std::string text(100, 'q');
  for (char c : text) m.console.PushKey(std::string(1, c));
  m.console.PushAction([&m] {
    const platform::TextScreen& s = m.pc().screen;
    // The last letter typed stands just left of the cursor and none follows to the right, so the
    // field has scrolled along to the end of the text.
    EXPECT_EQ(s.At(s.cursorRow(), s.cursorCol() - 1).ch, 'q');
    EXPECT_NE(s.At(s.cursorRow(), s.cursorCol() + 1).ch, 'q');
  });
  m.console.PushKey(kEnter);
  // The whole text comes back, including what had scrolled out of sight.
  EXPECT_EQ(m.pc().forms.InputBox("Long"), text);
}

}  // namespace
