// ViewFile end to end on the headless PC: the pages it draws, cell by cell, for real files,
// the keys that move them, and its error trap.
#include "viewer/view_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/keys.h"
#include "platform/base/screen.h"
#include "support/screen_text.h"
#include "support/test_machine.h"

namespace lumavex {
namespace {

using platform::MakeAttr;
using testing_support::ScreenPicture;
using testing_support::ScreenText;
using testing_support::UniformAttr;
using testing_support::TestMachine;

const int kTextAttr = MakeAttr(0, 7);

std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// The status row as it reads on screen: the 74-character text, blanks to column 80, and the
// two numbers in the integer format.
std::string StatusRow(int lastRowLine, int lineCount, int topLine) {
  std::string row = " Lines:                    *  Quillorex International  *        Top line:       ";
  // Appended piece by piece: GCC 12 misreads `" " + std::to_string(n)` under -O2.
  std::string counts(1, ' ');
  counts.append(std::to_string(lastRowLine)).append(" / ").append(std::to_string(lineCount)).append(" ");
  row.replace(7, counts.size(), counts);
  std::string top(1, ' ');
  top.append(std::to_string(topLine)).append(" ");
  row.replace(73, top.size(), top);
  return row;
}

std::string NumberedLines(int count, const char* lineEnd = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + lineEnd;
  return text;
}

class ViewFileTest : public ::testing::Test {
 protected:
  // The screen as it is when the program next reads input.
  void Snap() {
    h.console.PushAction([this] { shots.push_back(h.pc().screen); });
  }
  void Keys(std::initializer_list<std::string> keys) { h.console.PushKeys(keys); }

  void ExpectRows(const platform::TextScreen& screen, int firstRow, std::vector<std::string> lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int row = firstRow + static_cast<int>(i);
      EXPECT_EQ(ScreenText(screen, row, 1, 80), Padded(lines[i])) << "row " << row << "\n"
                                                                   << ScreenPicture(screen);
    }
  }

  TestMachine h;
  std::vector<platform::TextScreen> shots;
};

TEST_F(ViewFileTest, ShortFilePage) {
  h.WriteFile("NOTES.TXT", "first\r\nsecond\r\n\r\nfourth\r\nfifth");
  Snap();
  Keys({platform::keys::kEsc});
  ViewFile(h.pc(), "NOTES.TXT", "C:\\");

  ASSERT_EQ(shots.size(), 1U);
  const platform::TextScreen& s = shots[0];
  EXPECT_EQ(ScreenText(s, 1, 1, 80), Padded(std::string(34, ' ') + "NOTES.TXT"));
  EXPECT_EQ(UniformAttr(s, 1, 1, 80), MakeAttr(12, 4));
  ExpectRows(s, 2, {"first", "second", "", "fourth", "fifth"});
  for (int row = 2; row <= 23; ++row) {
    EXPECT_EQ(UniformAttr(s, row, 1, 80), kTextAttr) << "row " << row;
    if (row > 6) {
      EXPECT_EQ(ScreenText(s, row, 1, 80), Padded("")) << "row " << row;
    }
  }
  EXPECT_EQ(ScreenText(s, 24, 1, 80), StatusRow(22, 5, 1));
  EXPECT_EQ(ScreenText(s, 24, 7, 9), ": 22 / 5 ");
  EXPECT_EQ(UniformAttr(s, 24, 1, 80), MakeAttr(1, 2));
  EXPECT_EQ(ScreenText(s, 25, 1, 80),
            " <Page Down> <Page Up> <Arrow Keys>  <F1> MENU      <Home>  <End>  <Esc> RETURN ");
  EXPECT_EQ(UniformAttr(s, 25, 1, 37), MakeAttr(12, 4));
  EXPECT_EQ(UniformAttr(s, 25, 38, 9), MakeAttr(12, 5));
  EXPECT_EQ(UniformAttr(s, 25, 47, 34), MakeAttr(12, 4));
  EXPECT_FALSE(s.cursorVisible());

  EXPECT_FALSE(h.pc().dos.IsOpen(1)) << "Esc closes the viewer's file";
  EXPECT_TRUE(h.console.tones.empty());
}

TEST_F(ViewFileTest, TabsAndFormFeedsShowAsOneBlankAndRightScrolls) {
  std::string wide;
  for (int i = 0; i < 9; ++i) wide += "0123456789";
  h.WriteFile("T.TXT", "a\tb\fc\x01\r\n" + wide + "\r\nshort\r\n");
  Snap();
  for (int i = 0; i < 10; ++i) Keys({platform::keys::kRight});
  Snap();
  Keys({platform::keys::kLeft});
  Snap();
  Keys({platform::keys::kEsc});
  ViewFile(h.pc(), "T.TXT", "C:\\");

  ASSERT_EQ(shots.size(), 3U);
  // Character 1 is not acted on by the print operation: it is shown as it is.
  ExpectRows(shots[0], 2, {"a b c\x01", wide.substr(0, 80), "short"});
  ExpectRows(shots[1], 2, {"", wide.substr(10, 80), ""});
  ExpectRows(shots[2], 2, {"", wide.substr(9, 80), ""});
}

TEST_F(ViewFileTest, PagesThroughAHundredLines) {
  h.WriteFile("T.TXT", NumberedLines(100));
  Snap();
  Keys({platform::keys::kPgDn});
  Snap();
  Keys({platform::keys::kEnd});
  Snap();
  Keys({platform::keys::kDown});  // at the end: nothing is drawn
  Snap();
  Keys({platform::keys::kPgUp});
  Snap();
  Keys({platform::keys::kHome});
  Snap();
  Keys({platform::keys::kEsc});
  ViewFile(h.pc(), "T.TXT", "C:\\");

  ASSERT_EQ(shots.size(), 6U);
  const struct {
    int top;
  } pages[] = {{1}, {23}, {79}, {79}, {57}, {1}};
  for (std::size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    const int top = pages[i].top;
    ExpectRows(shots[i], 2, {"line " + std::to_string(top)});
    ExpectRows(shots[i], 23, {"line " + std::to_string(top + 21)});
    EXPECT_EQ(ScreenText(shots[i], 24, 1, 80), StatusRow(top + 21, 100, top));
  }
  EXPECT_EQ(shots[3].generation(), shots[2].generation()) << "Down at the end redrew";
}

// Lines ended by a lone CR are one byte shorter than CR LF; the pages below must still
// begin on real line starts.
TEST_F(ViewFileTest, LoneCarriageReturnFilePagesToRealLineStarts) {
  h.WriteFile("CR.TXT", NumberedLines(30, "\r"));
  Keys({platform::keys::kPgDn});
  Snap();
  Keys({platform::keys::kEsc});
  ViewFile(h.pc(), "CR.TXT", "C:\\");

  ASSERT_EQ(shots.size(), 1U);
  ExpectRows(shots[0], 2, {"line 23", "line 24"});
  ExpectRows(shots[0], 9, {"line 30", ""});
  EXPECT_EQ(ScreenText(shots[0], 24, 1, 80), StatusRow(44, 30, 23));
}

TEST_F(ViewFileTest, FileWithoutLinesShowsAnEmptyPageAndItsKeysWork) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"empty", ""}, {"Ctrl-Z first", "\x1ahidden text\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine fresh;
    std::vector<platform::TextScreen> seen;
    auto snap = [&] { fresh.console.PushAction([&] { seen.push_back(fresh.pc().screen); }); };
    fresh.WriteFile("E.TXT", c.bytes);
    snap();
    fresh.console.PushKeys({platform::keys::kEnd, platform::keys::kPgDn, platform::keys::kDown, platform::keys::kRight});
    snap();
    fresh.console.PushKeys({platform::keys::kF1, platform::keys::kEsc});  // the menu opens and closes again
    snap();
    fresh.console.PushKeys({platform::keys::kEsc});
    ViewFile(fresh.pc(), "E.TXT", "C:\\");

    ASSERT_EQ(seen.size(), 3U);
    for (int row = 2; row <= 23; ++row) {
      EXPECT_EQ(ScreenText(seen[0], row, 1, 80), Padded("")) << "row " << row;
      EXPECT_EQ(UniformAttr(seen[0], row, 1, 80), kTextAttr) << "row " << row;
    }
    EXPECT_EQ(ScreenText(seen[0], 24, 1, 80), StatusRow(22, 0, 1));
    // Right redrew the same empty page; after the menu the page is whole again.
    EXPECT_EQ(ScreenPicture(seen[1]), ScreenPicture(seen[0]));
    EXPECT_EQ(ScreenPicture(seen[2]), ScreenPicture(seen[0]));
    EXPECT_TRUE(fresh.console.tones.empty()) << "an error was reported";
    EXPECT_TRUE(fresh.console.scriptDone());
  }
}

// Another program cuts the file short while it is shown: rows whose start now lies at the
// end read as empty lines, as at the end of any file, instead of ending the viewer.
TEST_F(ViewFileTest, FileCutShortWhileShownGivesBlankRows) {
  h.WriteFile("T.TXT", NumberedLines(2000));
  h.console.PushAction([this] { h.WriteFile("T.TXT", NumberedLines(30)); });
  Keys({platform::keys::kEnd});
  Snap();
  Keys({platform::keys::kEsc});
  ViewFile(h.pc(), "T.TXT", "C:\\");

  ASSERT_EQ(shots.size(), 1U);
  for (int row = 2; row <= 23; ++row) {
    EXPECT_EQ(ScreenText(shots[0], row, 1, 80), Padded("")) << "row " << row;
  }
  EXPECT_EQ(ScreenText(shots[0], 24, 1, 80), StatusRow(2000, 2000, 1979));
  EXPECT_TRUE(h.console.tones.empty()) << "an error was reported";
  EXPECT_TRUE(h.console.scriptDone());
}

TEST_F(ViewFileTest, EmptyNameReturnsAtOnce) {
  const std::uint64_t before = h.pc().screen.generation();
  ViewFile(h.pc(), "", "C:\\");
  EXPECT_EQ(h.pc().screen.generation(), before);
  EXPECT_FALSE(h.pc().dos.IsOpen(1));
  EXPECT_EQ(h.console.presents, 0) << "input was read";
}

TEST_F(ViewFileTest, TrapReportsAndEndsTheViewer) {
  const struct {
    const char* name;
    std::string file;
    std::string bytes;  // written as BIG.TXT when not empty
    const char* text;
    bool fileLeftOpen;
  } cases[] = {
      {"missing file", "NONE.TXT", "", "File not found", false},
      {"one line too many", "BIG.TXT", NumberedLines(16385), "Subscript out of range", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine fresh;
    if (!c.bytes.empty()) fresh.WriteFile(c.file, c.bytes);
    std::string box;
    fresh.console.PushAction([&] { box = ScreenPicture(fresh.pc().screen); });
    fresh.console.PushKey(platform::keys::kEnter);
    ViewFile(fresh.pc(), c.file, "C:\\");

    ASSERT_EQ(fresh.console.tones.size(), 2U);
    EXPECT_EQ(fresh.console.tones[0].frequencyHz, 400.0);
    EXPECT_EQ(fresh.console.tones[1].frequencyHz, 200.0);
    EXPECT_NE(box.find(c.text), std::string::npos) << box;
    EXPECT_NE(box.find("LumaVex"), std::string::npos) << box;
    EXPECT_EQ(box.find("Top line:"), std::string::npos) << "a page was drawn\n" << box;
    EXPECT_TRUE(fresh.console.scriptDone());
    // The trap does not close file 1; the next call closes it before opening its own file.
    EXPECT_EQ(fresh.pc().dos.IsOpen(1), c.fileLeftOpen);
    fresh.WriteFile("OK.TXT", "fine\r\n");
    std::vector<platform::TextScreen> seen;
    fresh.console.PushAction([&] { seen.push_back(fresh.pc().screen); });
    fresh.console.PushKey(platform::keys::kEsc);
    ViewFile(fresh.pc(), "OK.TXT", "C:\\");
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(ScreenText(seen[0], 2, 1, 4), "fine");
    EXPECT_EQ(fresh.console.tones.size(), 2U);
  }
}

}  // namespace
}  // namespace lumavex
