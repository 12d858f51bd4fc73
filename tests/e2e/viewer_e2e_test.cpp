// The viewer in the real program under a real terminal: Enter on a file in the list, the
// viewer's rows and colours, paging and scrolling keys, Esc back to the same list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/shown_colours.h"
#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

namespace {

using e2e::ChosenRgb;
using e2e::Key;
using e2e::ShowsVga;
using e2e::VTermTerminal;

// The last line ends in lineEnd too, so a count of 100 gives a file of exactly 100 lines, as the
// viewer's status row counts them.
std::string NumberedLines(int count, const char* lineEnd = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + lineEnd;
  return text;
}

class ViewerE2e : public ::testing::Test {
 protected:
  void Start(const std::string& type = "xterm-256color") {
    e2e::TerminalOptions options;
    options.cwd = folder.path().string();
    options.env = {{"LUMAVEX_DRIVE_C", folder.path().string()}, {"LUMAVEX_SOUND", "0"}, {"TERM", type}};
    term = std::make_unique<VTermTerminal>(e2e::BinaryPath("kctwrx09"), std::vector<std::string>{},
                                           options);
  }
  void ExpectColours(int row, int col, int fg, int bg) {
    const e2e::ScreenCell cell = term->Cell(row, col);
    EXPECT_TRUE(ShowsVga(cell.fg, fg) && ShowsVga(cell.bg, bg))
        << "row " << row << " col " << col << ": fg " << std::hex << ChosenRgb(cell.fg) << " bg "
        << ChosenRgb(cell.bg) << ", want VGA " << std::dec << fg << " on " << bg;
  }
  // Waits until the viewer shows `text` at the start of text row 1 (screen row 2).
  void WaitForPage(const std::string& firstRow) {
    ASSERT_TRUE(term->WaitUntil([&] { return term->RowText(2) == firstRow; }))
        << "want \"" << firstRow << "\"\n"
        << term->ScreenText();
    // The frame may reach the terminal in pieces: read it once it is whole.
    ASSERT_TRUE(term->WaitForQuiet());
  }

  testing_support::ScratchFolder folder{"lumavex-viewer-e2e"};
  std::unique_ptr<VTermTerminal> term;
};

TEST_F(ViewerE2e, ShortFileRowsColoursAndEscBackToTheSameList) {
  folder.Write("A.TXT", "first\r\nsecond\r\nthird\r\nfourth\r\nfifth\r\n");
  folder.Write("B.TXT", "other\r\n");
  Start();
  ASSERT_TRUE(term->WaitForText("B.TXT")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  // Kept row by row, 80 cells each: row 2, column 1 is at index 80, which is how the comparison
  // below finds it.
  std::vector<e2e::ScreenCell> list;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) list.push_back(term->Cell(row, col));
  }

  term->Press(Key::Enter);
  WaitForPage("first");
  EXPECT_EQ(term->RowText(1), std::string(34, ' ') + "A.TXT");
  EXPECT_EQ(term->RowText(6), "fifth");
  EXPECT_EQ(term->RowText(7), "");
  EXPECT_EQ(term->RowText(24),
            " Lines: 22 / 5             *  Quillorex International  *        Top line: 1");
  EXPECT_EQ(term->RowText(25),
            " <Page Down> <Page Up> <Arrow Keys>  <F1> MENU      <Home>  <End>  <Esc> RETURN");
  ExpectColours(1, 1, 12, 4);
  ExpectColours(1, 35, 12, 4);
  ExpectColours(2, 1, 0, 7);
  ExpectColours(23, 80, 0, 7);
  ExpectColours(24, 1, 1, 2);
  ExpectColours(24, 80, 1, 2);
  ExpectColours(25, 37, 12, 4);
  // Columns 38 to 46 hold "<F1> MENU", which has a background of its own; the checks of 37 and 47
  // pin its edges.
  ExpectColours(25, 38, 12, 5);
  ExpectColours(25, 46, 12, 5);
  ExpectColours(25, 47, 12, 4);

  term->Press(Key::Esc);
  // B.TXT rather than A.TXT, which the viewer's title shows as well.
  ASSERT_TRUE(term->WaitForText("B.TXT")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  // The list comes back exactly as it was, highlight included.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const e2e::ScreenCell& before = list[static_cast<std::size_t>((row - 1) * 80 + col - 1)];
      const e2e::ScreenCell now = term->Cell(row, col);
      ASSERT_TRUE(now.ch == before.ch && now.fg.rgb() == before.fg.rgb() &&
                  now.bg.rgb() == before.bg.rgb())
          << "row " << row << " col " << col << "\n"
          << term->ScreenText();
    }
  }
}

TEST_F(ViewerE2e, HundredLinesThroughThePagingAndScrollingKeys) {
  folder.Write("HUNDRED.TXT", NumberedLines(100));
  Start();
  ASSERT_TRUE(term->WaitForText("HUNDRED.TXT")) << term->ScreenText();
  term->Press(Key::Enter);
  WaitForPage("line 1");

  const struct {
    Key key;
    const char* firstRow;
    const char* status;
  } steps[] = {
      {Key::PgDn, "line 23", " Lines: 44 / 100"},
      {Key::PgDn, "line 45", " Lines: 66 / 100"},
      {Key::PgUp, "line 23", " Lines: 44 / 100"},
      {Key::End, "line 79", " Lines: 100 / 100"},
      {Key::Down, "line 79", " Lines: 100 / 100"},
      {Key::Up, "line 78", " Lines: 99 / 100"},
      {Key::Home, "line 1", " Lines: 22 / 100"},
      {Key::Right, "ine 1", " Lines: 22 / 100"},
      {Key::Right, "ne 1", " Lines: 22 / 100"},
      {Key::Left, "ine 1", " Lines: 22 / 100"},
      {Key::Left, "line 1", " Lines: 22 / 100"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.firstRow);
    term->Press(step.key);
    // For Down at the end of the file the row matches already; the wait for silence inside,
    // counted from the key, is what gives a wrong move time to show.
    WaitForPage(step.firstRow);
    EXPECT_EQ(term->RowText(24).substr(0, std::string(step.status).size()), step.status);
  }
  term->Press(Key::End);
  WaitForPage("line 79");
  EXPECT_EQ(term->RowText(23), "line 100");
  EXPECT_EQ(term->RowText(24).substr(64), "Top line: 79");
}

// Line steps scroll the terminal instead of drawing the page again: after many of them the
// screen is cell for cell what a full repaint of the same page (forced by a resize) shows.
// Line steps, and the menu opened and closed over the page, leave what a full repaint shows,
// cell by cell: on xterm's terminal type, and on the VT100's, whose terminfo strings carry
// padding marks (none of them may reach the screen as text).
TEST_F(ViewerE2e, LineStepsLeaveTheScreenAFullRepaintWouldShow) {
  std::string text;
  for (int i = 1; i <= 120; ++i) {
    text += std::to_string(i) + (i % 3 == 0 ? "\ttabbed \xb3\xdb box" : " plain") +
            std::string(static_cast<std::size_t>(i * 7 % 90), i % 2 ? 'x' : ' ') + "end\r\n";
  }
  folder.Write("STEPS.TXT", text);
  for (const char* type : {"xterm-256color", "vt100"}) {
    SCOPED_TRACE(type);
    Start(type);
    ASSERT_TRUE(term->WaitForText("STEPS.TXT")) << term->ScreenText();
    term->Press(Key::Enter);
    WaitForPage("1 plainxxxxxxxend");
    int top = 1;
    auto step = [&](Key key) {
      top += key == Key::Down ? 1 : -1;
      term->Press(key);
      ASSERT_TRUE(term->WaitUntil([&] { return term->RowText(24).substr(64) == "Top line: " + std::to_string(top); }))
          << term->ScreenText();
    };
    auto expectWhatARepaintShows = [&] {
      ASSERT_TRUE(term->WaitForQuiet());
      std::vector<e2e::ScreenCell> stepped;
      for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) stepped.push_back(term->Cell(row, col));
      }
      term->Resize(26, 80);
      ASSERT_TRUE(term->WaitForQuiet());
      term->Resize(25, 80);
      ASSERT_TRUE(term->WaitForQuiet());
      for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
          const e2e::ScreenCell& before = stepped[static_cast<std::size_t>((row - 1) * 80 + col - 1)];
          const e2e::ScreenCell now = term->Cell(row, col);
          ASSERT_TRUE(now.ch == before.ch && now.bg.rgb() == before.bg.rgb() && now.reverse == before.reverse &&
                      now.bold == before.bold && (now.ch == U' ' || now.fg.rgb() == before.fg.rgb()))
              << "row " << row << " col " << col << "\n" << term->ScreenText();
        }
      }
    };
    for (int i = 0; i < 30; ++i) step(Key::Down);
    for (int i = 0; i < 11; ++i) step(Key::Up);
    for (int i = 0; i < 5; ++i) step(Key::Down);
    expectWhatARepaintShows();
    term->Press(Key::F1);
    ASSERT_TRUE(term->WaitForText("Close Menu")) << term->ScreenText();
    term->Press(Key::Esc);
    ASSERT_TRUE(term->WaitUntil([&] { return term->ScreenText().find("Close Menu") == std::string::npos; }));
    expectWhatARepaintShows();
    EXPECT_NE(term->output().find("\x1b[2;23r"), std::string::npos) << "the steps scroll the page rows";
    EXPECT_EQ(term->output().find("$<"), std::string::npos);
    EXPECT_EQ(term->output().find('\0'), std::string::npos) << "no padding sent as NUL bytes either";
    term.reset();
  }
}

// Shift+F1 (xterm's and xfce4-terminal's ESC [1;2P) opens the menu as F1 does, for the
// terminals that keep F1 for their own help; Shift+F2 is still no key of the viewer's.
TEST_F(ViewerE2e, ShiftF1OpensTheMenuToo) {
  folder.Write("A.TXT", NumberedLines(30));
  Start();
  ASSERT_TRUE(term->WaitForText("A.TXT")) << term->ScreenText();
  term->Press(Key::Enter);
  WaitForPage("line 1");
  term->Send("\x1b[1;2Q");
  term->Press(Key::Down);  // a key after it still works: the page moves
  WaitForPage("line 2");
  EXPECT_EQ(term->ScreenText().find("Close Menu"), std::string::npos) << term->ScreenText();
  term->Send("\x1b[1;2P");
  ASSERT_TRUE(term->WaitForText("Close Menu")) << term->ScreenText();
  term->Press(Key::Esc);
  WaitForPage("line 2");
  EXPECT_EQ(term->RowText(25),
            " <Page Down> <Page Up> <Arrow Keys>  <F1> MENU      <Home>  <End>  <Esc> RETURN");
}

TEST_F(ViewerE2e, EmptyFileShowsAnEmptyPage) {
  folder.Write("EMPTY.TXT", "");
  Start();
  ASSERT_TRUE(term->WaitForText("EMPTY.TXT")) << term->ScreenText();
  term->Press(Key::Enter);
  // There is no first line to wait for, so the status row tells that the viewer is up; 22 is again
  // the page's last row.
  ASSERT_TRUE(term->WaitForRowText(24, "Lines: 22 / 0")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(term->RowText(row), "") << "row " << row;
  EXPECT_EQ(term->RowText(24).substr(64), "Top line: 1");
  term->Press(Key::Esc);
  // The file's name stands in the viewer's title too, so it is the status row's going away that
  // marks the return to the list.
  ASSERT_TRUE(term->WaitUntil([&] { return term->RowText(24).find("Lines:") == std::string::npos; }))
      << term->ScreenText();
}

TEST_F(ViewerE2e, LoneCarriageReturnFilePagesToRealLineStarts) {
  folder.Write("CR.TXT", NumberedLines(60, "\r"));
  Start();
  ASSERT_TRUE(term->WaitForText("CR.TXT")) << term->ScreenText();
  term->Press(Key::Enter);
  WaitForPage("line 1");
  term->Press(Key::PgDn);
  WaitForPage("line 23");
  term->Press(Key::PgDn);
  WaitForPage("line 45");
  EXPECT_EQ(term->RowText(17), "line 60");
  EXPECT_EQ(term->RowText(18), "");
}

// Another program cuts the file short while it is shown: the next page reads the file as it
// is now, so rows past its new end are blank instead of the text shown before.
TEST_F(ViewerE2e, FileCutShortWhileShownShowsBlankRowsPastItsNewEnd) {
  folder.Write("CUT.TXT", NumberedLines(100));
  Start();
  ASSERT_TRUE(term->WaitForText("CUT.TXT")) << term->ScreenText();
  term->Press(Key::Enter);
  WaitForPage("line 1");
  EXPECT_EQ(term->RowText(23), "line 22");
  // Writes over the same file, cutting it from 100 lines to 5 while the viewer shows it.
  folder.Write("CUT.TXT", NumberedLines(5));
  term->Press(Key::Down);
  WaitForPage("line 2");
  for (int row = 3; row <= 5; ++row) EXPECT_EQ(term->RowText(row), "line " + std::to_string(row)) << "row " << row;
  for (int row = 6; row <= 23; ++row) EXPECT_EQ(term->RowText(row), "") << "row " << row;
  EXPECT_EQ(term->RowText(24).substr(0, 16), " Lines: 23 / 100");
}

}  // namespace
