// The pop-up menu in the real program in a real terminal: F1 over a viewer page, the box's
// cells and colours, every item worked by keys or the mouse to its end on disk and on the
// screen, keys typed under a held button, and the keys alone when the program runs without a
// mouse driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/notes_session.h"
#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;
using e2e::Key;
using e2e::MouseAction;
using e2e::VTermTerminal;
using testing_support::ReadFile;
using namespace std::chrono_literals;

namespace {

// VGA colours as the terminal shows them: near the VGA value (the 256-colour cube's nearest
// entry is within 0x30 on every channel).
bool Near(const e2e::Colour& colour, std::uint32_t vga) {
  // The tolerance absorbs the palette's rounding, for example AAh shown as AFh, yet keeps the VGA
  // levels apart: 55h and AAh differ by 55h, more than 30h.
  auto close = [](int a, int b) { return std::abs(a - b) <= 0x30; };
  return close(colour.red, static_cast<int>(vga >> 16)) &&
         close(colour.green, static_cast<int>((vga >> 8) & 0xFF)) &&
         close(colour.blue, static_cast<int>(vga & 0xFF));
}
// Written as 0xRRGGBB, the order in which Near takes the channels apart.
constexpr std::uint32_t kBlack = 0x000000, kBlue = 0x0000AA, kGreen = 0x00AA00,
                        kCyan = 0x00AAAA, kGrey = 0xAAAAAA, kDarkGrey = 0x555555;

::testing::AssertionResult Colours(VTermTerminal& t, int row, int col, std::uint32_t fg, std::uint32_t bg) {
  // Reads the cell once, without waiting. The result carries a message with both colour pairs, so
  // a failed check tells what the cell showed.
  const e2e::ScreenCell cell = t.Cell(row, col);
  // A cell with the reverse attribute is shown with its colours exchanged, so they are swapped
  // back here and the check is on what the eye sees.
  const e2e::Colour shownFg = cell.reverse ? cell.bg : cell.fg;
  const e2e::Colour shownBg = cell.reverse ? cell.fg : cell.bg;
  if (Near(shownFg, fg) && Near(shownBg, bg)) return ::testing::AssertionSuccess();
  char text[96];
  std::snprintf(text, sizeof text, "cell %d,%d is %06X on %06X, not %06X on %06X", row, col,
                shownFg.rgb(), shownBg.rgb(), fg, bg);
  return ::testing::AssertionFailure() << text;
}

// The characters of `count` cells from (row, col).
std::u32string Cells(VTermTerminal& t, int row, int col, int count) {
  // One char32_t for each cell keeps a box character one column wide; in UTF-8 it would take three
  // bytes and columns could not be counted.
  std::u32string text;
  for (int c = col; c < col + count; ++c) text += t.Cell(row, c).ch;
  return text;
}

// The program over a drive C of its own, the viewer open on NOTES.TXT and F1 pressed.
class MenuSession : public e2e::NotesSession {
 protected:
  MenuSession() : NotesSession("lumavex-menu-e2e") {}

  // Leaves the menu open and the screen at rest, with Print highlighted, which is where the key
  // counts in the tests begin.
  void Open(bool withMouse = true) {
    StartViewer(withMouse);
    // A failed ASSERT inside StartViewer returns only from that function, so the failure is looked
    // up here before keys go to a viewer that may not be there.
    if (HasFatalFailure()) return;
    term_->Press(Key::F1);
    // Close Menu is the last item, on row 21, so its text shows that the items are drawn down to
    // the bottom.
    ASSERT_TRUE(term_->WaitForRowText(21, "Close Menu")) << term_->ScreenText();
    ASSERT_TRUE(term_->WaitForQuiet());
  }

  // The left button pressed on Delete (as ESC[<0;16;17M), and held: Delete is highlighted.
  void PressOnDelete() {
    term_->Mouse(MouseAction::Press, 17, 16);
    ASSERT_TRUE(term_->WaitUntil([this] { return Colours(*term_, 17, 9, kBlack, kGrey); })) << term_->ScreenText();
  }

  // The viewer has ended and the file list is back.
  bool ViewerGone() {
    // Both the page's text and the menu's last row must be gone: the menu is drawn over the page,
    // and either one left on the screen means that the viewer has not ended yet.
    return term_->WaitUntil([this] {
      return term_->ScreenText().find("first line of the notes") == std::string::npos &&
             term_->RowText(21).find("Close Menu") == std::string::npos;
    });
  }
};

TEST_F(MenuSession, BoxCellsAndColours) {
  Open();
  SCOPED_TRACE(t().ScreenText());
  // The box is 18 cells wide, columns 5 to 22: two cells of frame, 14 of title in columns 7 to 20,
  // and two of frame again.
  EXPECT_EQ(Cells(t(), 14, 5, 18), U"┌┤    LumaVex   ├┐");
  EXPECT_TRUE(Colours(t(), 14, 5, kBlack, kCyan));
  for (int col = 7; col <= 20; ++col) EXPECT_TRUE(Colours(t(), 14, col, kBlue, kGreen));
  const char32_t* items[] = {U"   Print        ", U"   Edit         ", U"   Delete       ",
                             U"   Copy         ", U"   Move         ", U"   Rename       ",
                             U"   Close Menu   "};
  // Item i lies on row 15 + i, so the seven take rows 15 to 21. Each text fills columns 6 to 21
  // and its word begins in column 9.
  for (int i = 0; i < 7; ++i) {
    const int row = 15 + i;
    EXPECT_EQ(Cells(t(), row, 5, 18), std::u32string(U"│").append(items[i]).append(U"│")) << row;
    EXPECT_TRUE(Colours(t(), row, 22, kBlack, kCyan));
    const int col = row == 16 ? 12 : 9;  // the pointer starts at row 16, column 8
    if (i == 0) {
      EXPECT_TRUE(Colours(t(), row, col, kBlack, kGrey)) << "Print is highlighted";
    } else {
      EXPECT_TRUE(Colours(t(), row, col, kGrey, kBlack));
    }
  }
  // Edit is grey on black, 07h; the pointer's masks turn that into 70h, black on grey, the same
  // colours as a highlight.
  EXPECT_TRUE(Colours(t(), 16, 8, kBlack, kGrey)) << "the pointer, drawn inverted on Edit";
  EXPECT_EQ(Cells(t(), 22, 5, 18), U"└────────────────┘");
  // The box covers rows 14 to 22 and columns 5 to 22. Its shadow is shifted by one cell each way,
  // which leaves column 23 on rows 15 to 23 and row 23 from column 6 on.
  for (int row = 15; row <= 23; ++row) EXPECT_TRUE(Colours(t(), row, 23, kDarkGrey, kBlack));
  for (int col = 6; col <= 23; ++col) EXPECT_TRUE(Colours(t(), 23, col, kDarkGrey, kBlack));
}

TEST_F(MenuSession, EscClosesAndThePageComesBack) {
  Open();
  t().Press(Key::Esc);
  EXPECT_TRUE(PageBack()) << t().ScreenText();
  EXPECT_EQ(ReadFile(drive_ / kFile), kBytes);
}

TEST_F(MenuSession, CloseMenuByClick) {
  Open();
  t().Click(21, 10);
  EXPECT_TRUE(PageBack()) << t().ScreenText();
}

TEST_F(MenuSession, PrintByEnter) {
  Open();
  t().Press(Key::Enter);
  EXPECT_TRUE(PageBack()) << t().ScreenText();
  // The printer receives the file's bytes unchanged, followed by one form feed.
  EXPECT_EQ(ReadFile(root_ / "lpt1.prn"), kBytes + "\f");
}

TEST_F(MenuSession, DeleteByKeysEndsTheViewer) {
  Open();
  // Two steps down from Print: Edit, then Delete.
  t().Press(Key::Down);
  t().Press(Key::Down);
  t().Press(Key::Enter);
  ASSERT_TRUE(t().WaitForText("Delete file NOTES.TXT ?")) << t().ScreenText();
  t().Press(Key::Enter);  // Yes
  EXPECT_TRUE(ViewerGone()) << t().ScreenText();
  // The screen may change before the disk does, or after it, so the file's absence is polled for
  // as well.
  EXPECT_TRUE(t().WaitUntil([this] { return !fs::exists(drive_ / kFile); }));
  EXPECT_FALSE(fs::exists(drive_ / "TEMPOR.IND")) << "the viewer took its marker away";
}

// Tab moves the focus marks to No, and Space presses the button that has them.
TEST_F(MenuSession, DeleteQuestionAnsweredNoBySpaceAfterTab) {
  Open();
  t().Press(Key::Down);
  t().Press(Key::Down);
  t().Press(Key::Enter);
  ASSERT_TRUE(t().WaitForText("Delete file NOTES.TXT ?")) << t().ScreenText();
  EXPECT_TRUE(t().WaitForText("► Yes  ◄")) << t().ScreenText();
  t().Press(Key::Tab);
  ASSERT_TRUE(t().WaitForText("►  No  ◄")) << t().ScreenText();
  t().Send(" ");
  EXPECT_TRUE(PageBack()) << t().ScreenText();
  EXPECT_EQ(ReadFile(drive_ / kFile), kBytes);
}

// While the text field has the focus, OK (what Enter presses) wears the focus marks.
TEST_F(MenuSession, TheInputBoxMarksOkWhileTheFieldHasTheFocus) {
  Open();
  // Row 18 is Copy, the fourth item counted from Print on row 15.
  t().Click(18, 10);
  ASSERT_TRUE(t().WaitForText("Enter Destination.")) << t().ScreenText();
  EXPECT_TRUE(t().WaitForText("►  OK  ◄")) << t().ScreenText();
  EXPECT_EQ(t().ScreenText().find("► Cancel ◄"), std::string::npos);
  // The first Tab goes from the field to OK, where the marks already are, so only the second one
  // changes what is shown.
  t().Press(Key::Tab);
  t().Press(Key::Tab);
  EXPECT_TRUE(t().WaitForText("► Cancel ◄")) << t().ScreenText();
  EXPECT_EQ(t().ScreenText().find("►  OK  ◄"), std::string::npos);
  t().Press(Key::Esc);
  EXPECT_TRUE(PageBack()) << t().ScreenText();
}

TEST_F(MenuSession, CopyByClickAsksForTheDestination) {
  Open();
  t().Click(18, 10);
  ASSERT_TRUE(t().WaitForText("Enter Destination.")) << t().ScreenText();
  EXPECT_TRUE(t().WaitForText("(e.g. C:\\MYDIR or A:)"));
  // The carriage return is Enter, which presses OK from within the field.
  t().Send("C:\\SUB\r");
  // A copy leaves the viewed file where it is, so the viewer goes on, unlike after a move or a
  // rename.
  EXPECT_TRUE(PageBack()) << t().ScreenText();
  EXPECT_EQ(ReadFile(drive_ / "SUB" / kFile), kBytes);
  EXPECT_EQ(ReadFile(drive_ / kFile), kBytes);
}

TEST_F(MenuSession, MoveByDragFromPrint) {
  Open();
  // The button goes down on Print and is let go on Move, row 19: the item under the release is the
  // one chosen, not the one pressed first.
  t().Mouse(MouseAction::Press, 15, 10);
  ASSERT_TRUE(t().WaitForQuiet());
  t().Mouse(MouseAction::Drag, 17, 10);
  t().Mouse(MouseAction::Drag, 19, 10);
  // Column 12 is read because the pointer stands in column 10 and would show that cell with its
  // colours exchanged.
  ASSERT_TRUE(t().WaitUntil([this] { return Colours(t(), 19, 12, kBlack, kGrey); }))
      << "the highlight follows the pointer\n" << t().ScreenText();
  t().Mouse(MouseAction::Release, 19, 10);
  ASSERT_TRUE(t().WaitForText("Enter new destination.")) << t().ScreenText();
  t().Send("C:\\SUB\r");
  EXPECT_TRUE(ViewerGone()) << t().ScreenText();
  EXPECT_TRUE(t().WaitUntil([this] { return !fs::exists(drive_ / kFile); }));
  EXPECT_EQ(ReadFile(drive_ / "SUB" / kFile), kBytes);
}

// The Enter typed between the press and the release on Delete is dropped, so the question
// the release brings waits for its own answer.
TEST_F(MenuSession, AKeyTypedUnderTheButtonNeverAnswersTheQuestionAfterIt) {
  Open();
  PressOnDelete();
  if (HasFatalFailure()) return;
  t().Press(Key::Enter);
  ASSERT_TRUE(t().WaitForQuiet());
  t().Mouse(MouseAction::Release, 17, 16);
  ASSERT_TRUE(t().WaitForText("Delete file NOTES.TXT ?")) << t().ScreenText();
  ASSERT_TRUE(t().WaitForQuiet());
  EXPECT_EQ(ReadFile(drive_ / kFile), kBytes);
  t().Send("N");
  EXPECT_TRUE(PageBack()) << t().ScreenText();
  EXPECT_EQ(ReadFile(drive_ / kFile), kBytes);
}

// A release that never comes (the button let go outside the window): Esc gives the press up
// and the menu stays open; the next Esc closes it.
TEST_F(MenuSession, EscGivesUpAPressWhoseReleaseNeverCame) {
  Open();
  PressOnDelete();
  if (HasFatalFailure()) return;
  t().Press(Key::Esc);
  ASSERT_TRUE(t().WaitForQuiet());
  EXPECT_NE(t().RowText(21).find("Close Menu"), std::string::npos) << t().ScreenText();
  t().Press(Key::Esc);
  EXPECT_TRUE(PageBack()) << t().ScreenText();
  EXPECT_EQ(ReadFile(drive_ / kFile), kBytes);
}

TEST_F(MenuSession, RenameByKeys) {
  Open();
  // Up from the first item wraps round to Close Menu, and the second Up reaches Rename.
  t().Press(Key::Up);
  t().Press(Key::Up);
  t().Press(Key::Enter);
  ASSERT_TRUE(t().WaitForText("Rename file NOTES.TXT.")) << t().ScreenText();
  EXPECT_TRUE(t().WaitForText("Enter new filename.extension."));
  t().Send("NEW.TXT\r");
  EXPECT_TRUE(ViewerGone()) << t().ScreenText();
  EXPECT_TRUE(t().WaitUntil([this] { return fs::exists(drive_ / "NEW.TXT"); }));
  EXPECT_FALSE(fs::exists(drive_ / kFile));
}

TEST_F(MenuSession, EditEndsTheProgramForTheEditor) {
  Open();
  t().Press(Key::Down);
  t().Press(Key::Enter);
  ASSERT_TRUE(t().WaitForExit()) << t().ScreenText();
  EXPECT_EQ(t().exitCode(), 0);
  // The program does not run the editor itself: it ends with status 0 and leaves a batch file on
  // drive C that holds the edit command and the file's name.
  const std::string batch = ReadFile(drive_ / "TEXT.BAT");
  EXPECT_NE(batch.find("edit "), std::string::npos) << batch;
  EXPECT_NE(batch.find(kFile), std::string::npos) << batch;
  EXPECT_FALSE(t().mouseReporting());
}

TEST_F(MenuSession, WithoutAMouseDriverTheKeysAloneWork) {
  Open(/*withMouse=*/false);
  t().Click(21, 10);  // Close Menu: no driver, no press
  // The click should change nothing, so there is no text to wait for; the test waits for quiet and
  // then checks that the menu and its highlight are as before.
  ASSERT_TRUE(t().WaitForQuiet());
  EXPECT_NE(t().RowText(21).find("Close Menu"), std::string::npos) << t().ScreenText();
  EXPECT_TRUE(Colours(t(), 15, 9, kBlack, kGrey)) << "Print is still highlighted";
  // End jumps from Print straight to Close Menu on row 21, and Enter then closes the menu without
  // the mouse.
  t().Press(Key::End);
  EXPECT_TRUE(t().WaitUntil([this] { return Colours(t(), 21, 9, kBlack, kGrey); })) << t().ScreenText();
  t().Press(Key::Enter);
  EXPECT_TRUE(PageBack()) << t().ScreenText();
}

}  // namespace
