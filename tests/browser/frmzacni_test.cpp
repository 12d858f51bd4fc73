// The main window in a headless machine over a temporary drive: its start screen cell by
// cell, the load handler's reports, the focus, and the design values that never show.
#include "browser/frmzacni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/keys.h"
#include "platform/dos/dos.h"
#include "platform/headless/headless_console.h"
#include "support/test_machine.h"
#include "support/screen_text.h"

using platform::HeadlessConsole;
using platform::MakeAttr;
using testing_support::TestMachine;
using testing_support::ScreenPicture;
using testing_support::ScreenText;
using testing_support::UniformAttr;

namespace {

// Runs the program until its script is used up.
void RunUntilScriptEnds(TestMachine& m) {
  // RunStartupWindow is expected to leave by the ScriptEnded exception, not by returning, so a
  // program that closes itself before the script is used up fails here. Keys and actions must be
  // pushed before this call.
  EXPECT_THROW(lumavex::RunStartupWindow(m.pc()), HeadlessConsole::ScriptEnded);
}

// Looks up the alias that the machine gave a host name in the root of C:. The kHidden flag lets
// the search find .secret as well. Without a match it returns "?", so a later comparison fails
// with a readable value.
std::string DosNameOf(TestMachine& m, const std::string& hostName) {
  for (const platform::DirEntry& e : m.pc().dos.List("C:\\", "*.*", platform::attr::kHidden)) {
    if (e.hostName == hostName) return e.dosName;
  }
  return "?";
}

// The list's row for an entry: a blank, the name, blanks up to the list's width (or the scroll bar).
std::string ListRow(const std::string& name, int width = 25) {
  // The resize pads a short name and would cut a long one. " BETA.DOC" has 9 characters, so it
  // gets 16 blanks to fill the 25 cells of columns 6 to 30.
  std::string row = " " + name;
  row.resize(static_cast<std::size_t>(width), ' ');
  return row;
}

TEST(Frmzacni, StartScreenCellByCell) {
  TestMachine m;
  m.WriteFile("readme.txt");
  m.WriteFile("Beta.doc");
  m.WriteFile("alpha.txt");
  m.WriteFile(".secret");
  m.WriteFile("zz long name.text");
  m.MakeFolder("SUBDIR");
  // The two aliases are asked from the machine instead of being spelled out, so the expected order
  // has to be computed by the sort below.
  std::vector<std::string> names = {"ALPHA.TXT", "BETA.DOC", "README.TXT", DosNameOf(m, ".secret"),
                                    DosNameOf(m, "zz long name.text")};
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.back().find("ZZ"), 0U) << "a long host name is shown by its alias";
  ASSERT_NE(names.back().find('~'), std::string::npos);

  // The action runs later, inside RunUntilScriptEnds, while the window is on the screen. It
  // captures by reference, which holds because m and names live until that call is over.
  m.console.PushAction([&] {
    const platform::TextScreen& s = m.pc().screen;
    const std::string picture = ScreenPicture(s);
    const std::uint8_t frame = MakeAttr(0, 7);
    // The double frame over rows 1 to 25, columns 1 to 35.
    EXPECT_EQ(s.At(1, 1).ch, 201) << picture;
    EXPECT_EQ(s.At(1, 35).ch, 187);
    EXPECT_EQ(s.At(25, 1).ch, 200);
    EXPECT_EQ(s.At(25, 35).ch, 188);
    // Column 2 is taken for the top edge because the title covers the middle of that border.
    EXPECT_EQ(s.At(1, 2).ch, 205);
    EXPECT_EQ(s.At(25, 20).ch, 205);
    for (int row = 2; row <= 24; ++row) {
      EXPECT_EQ(s.At(row, 1).ch, 186) << row;
      EXPECT_EQ(s.At(row, 35).ch, 186) << row;
      EXPECT_EQ(s.At(row, 1).attr, frame);
    }
    // The title in the top border, yellow on magenta.
    const std::string top = s.RowText(1);
    // find counts from 0 and screen columns from 1, hence the + 1 below: a title at offset 6 would
    // start in column 7. The 23 cells are the title with its two outer blanks.
    const std::size_t title = top.find(" QUILLOREX File Viewer ");
    ASSERT_NE(title, std::string::npos) << picture;
    EXPECT_EQ(UniformAttr(s, 1, static_cast<int>(title) + 1, 23), MakeAttr(14, 5));
    EXPECT_EQ(s.At(1, 2).attr, frame);
    // lblcurrent: a single frame, the directory in blue on grey on its middle row.
    EXPECT_EQ(s.At(2, 2).ch, 218);
    EXPECT_EQ(s.At(2, 34).ch, 191);
    EXPECT_EQ(s.At(4, 2).ch, 192);
    EXPECT_EQ(s.At(4, 34).ch, 217);
    EXPECT_EQ(s.At(3, 2).ch, 179);
    // The label's borders stand in columns 2 and 34, which leaves 31 cells: 3 for "C:\" and 28
    // blanks.
    EXPECT_EQ(ScreenText(s, 3, 3, 31), "C:\\" + std::string(28, ' '));
    EXPECT_EQ(UniformAttr(s, 3, 3, 31), MakeAttr(1, 7));
    // The file list: sorted upper-case names, hidden files in, folders out, the first one
    // highlighted, black on cyan below it.
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The list starts right under the label's lower border on row 4, so the five names take rows
      // 5 to 9.
      const int row = 5 + static_cast<int>(i);
      EXPECT_EQ(ScreenText(s, row, 6, 25), ListRow(names[i])) << picture;
      // MakeAttr takes the foreground first, so the highlight is the list's own pair of colours
      // swapped: cyan on black.
      EXPECT_EQ(UniformAttr(s, row, 6, 25), i == 0 ? MakeAttr(3, 0) : MakeAttr(0, 3)) << row;
    }
    for (int row = 5 + static_cast<int>(names.size()); row <= 24; ++row) {
      EXPECT_EQ(ScreenText(s, row, 6, 25), std::string(25, ' ')) << row;
      EXPECT_EQ(UniformAttr(s, row, 6, 25), MakeAttr(0, 3)) << row << " (lblCurrentAtt lies beneath the list)";
    }
    EXPECT_EQ(picture.find("SUBDIR"), std::string::npos);
    // The window's grey inside the frame around the list.
    EXPECT_EQ(UniformAttr(s, 10, 2, 4), MakeAttr(0, 7));
    // Columns 31 to 34 lie between the list, which ends in column 30, and the frame in column 35.
    EXPECT_EQ(UniformAttr(s, 10, 31, 4), MakeAttr(0, 7));
    // The desktop: character 255, light grey on dark grey, in columns 36 to 80.
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(ScreenText(s, row, 36, 45), std::string(45, '\xff')) << row;
      EXPECT_EQ(UniformAttr(s, row, 36, 45), MakeAttr(7, 8)) << row;
    }
    // The hidden label follows the highlight.
    platform::Window& frm = lumavex::frmzacni(m.pc());
    // No key was pressed, so the highlight is still on the first name. The root already ends in a
    // backslash, and none is added before the name.
    EXPECT_EQ(lumavex::lblfile(frm).caption(), "C:\\" + names[0]);
    EXPECT_EQ(frm.focused(), &lumavex::File1(frm));
    // The report for an empty folder sounds two tones, so silence here means that loading reported
    // nothing.
    EXPECT_TRUE(m.console.tones.empty());
  });
  RunUntilScriptEnds(m);
}

TEST(Frmzacni, DesignValuesThatDoNotShow) {
  TestMachine m;
  m.WriteFile("A.TXT");
  // Fetching the window does not load it, but reading Dir1's path does. The check for an unloaded
  // window must therefore stay ahead of the first use of that control.
  platform::Window& frm = lumavex::frmzacni(m.pc());
  EXPECT_FALSE(frm.loaded());
  EXPECT_EQ(lumavex::Dir1(frm).path(), "C:\\");  // loads the window
  EXPECT_TRUE(frm.loaded());
  EXPECT_FALSE(frm.shown());
  EXPECT_FALSE(lumavex::Dir1(frm).visible());
  EXPECT_EQ(lumavex::Drive1(frm).drive(), "C:");
  EXPECT_FALSE(lumavex::Drive1(frm).visible());
  EXPECT_FALSE(lumavex::lblfile(frm).visible());
  EXPECT_EQ(lumavex::File1(frm).pattern(), "*.*");
  const bool visible[] = {false, true, true, false};
  for (int element = 0; element < 4; ++element) {
    EXPECT_EQ(lumavex::lblCurrentAtt(frm, element).caption(), "X");
    EXPECT_EQ(lumavex::lblCurrentAtt(frm, element).visible(), visible[element]);
  }
  // The elements run from 0 to 3, so 4 is the first index out of range.
  EXPECT_THROW(lumavex::lblCurrentAtt(frm, 4), platform::RuntimeError);
  EXPECT_EQ(frm.caption(), "QUILLOREX File Viewer");
}

TEST(Frmzacni, EmptyFolderReportsNoFilesThenOpensWithAnEmptyList) {
  TestMachine m;
  // A subfolder does not count as a file, so the load handler still finds the list empty.
  m.MakeFolder("ONLYDIR");
  m.console.PushAction([&] {
    const platform::TextScreen& s = m.pc().screen;
    const std::string picture = ScreenPicture(s);
    EXPECT_NE(picture.find("No files."), std::string::npos) << picture;
    EXPECT_NE(picture.find(" LumaVex "), std::string::npos) << picture;
    EXPECT_NE(picture.find(" OK "), std::string::npos) << picture;
    EXPECT_EQ(picture.find("Yes"), std::string::npos);
    // An ASSERT, because the next lines index both tones.
    ASSERT_EQ(m.console.tones.size(), 2U);
    EXPECT_EQ(m.console.tones[0].frequencyHz, 400);
    EXPECT_EQ(m.console.tones[1].frequencyHz, 200);
    // One tick of the PC timer, which runs at about 18.2 ticks a second: roughly 0.055 seconds.
    EXPECT_NEAR(m.console.tones[0].seconds, 1.0 / 18.2, 1e-6);
  });
  // Enter closes the message. Without it the second action would still see the box instead of the
  // window behind it.
  m.console.PushKey("\r");
  m.console.PushAction([&] {
    const platform::TextScreen& s = m.pc().screen;
    const std::string picture = ScreenPicture(s);
    EXPECT_EQ(picture.find("No files."), std::string::npos) << picture;
    EXPECT_EQ(ScreenText(s, 3, 3, 4), "C:\\ ");
    for (int row = 5; row <= 24; ++row) EXPECT_EQ(ScreenText(s, row, 6, 25), std::string(25, ' ')) << picture;
    // With no entries there is no selection, which the list gives as -1.
    EXPECT_EQ(lumavex::File1(lumavex::frmzacni(m.pc())).ListIndex(), -1);
    // Still the two tones from before: opening the window does not repeat the report.
    EXPECT_EQ(m.console.tones.size(), 2U);
  });
  RunUntilScriptEnds(m);
}

TEST(Frmzacni, CurrentDirectoryShownWithoutTrailingBackslash) {
  TestMachine m;
  m.WriteFile("DOCS/A.TXT");
  // Set before the program runs, since the window takes its first folder from the current
  // directory.
  m.pc().dos.ChangeDirectory("C:\\DOCS");
  m.console.PushAction([&] {
    const platform::TextScreen& s = m.pc().screen;
    // Nine cells are read for seven characters, so a trailing backslash would show up in the first
    // blank.
    EXPECT_EQ(ScreenText(s, 3, 3, 9), "C:\\DOCS  ");
    // Below the root the separator has to be put in between folder and name.
    EXPECT_EQ(lumavex::lblfile(lumavex::frmzacni(m.pc())).caption(), "C:\\DOCS\\A.TXT");
  });
  RunUntilScriptEnds(m);
}

TEST(Frmzacni, APathTooLongForTheLabelIsCutAtItsBorder) {
  TestMachine m;
  // As a DOS path this has 38 characters: 3 for the drive, 32 for the four names and 3 separators.
  // The label has room for 31, so seven of the last eight letters are lost.
  const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD";
  m.WriteFile(deep + "/F.TXT");
  m.pc().dos.ChangeDirectory("C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD");
  m.console.PushAction([&] {
    const platform::TextScreen& s = m.pc().screen;
    // The 33 cells include both borders, character 179. The border is a literal of its own because
    // C is a hex digit and would be read as part of the \xb3 escape.
    EXPECT_EQ(ScreenText(s, 3, 2, 33), "\xb3" + std::string("C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\D") + "\xb3")
        << ScreenPicture(s);
    EXPECT_EQ(s.At(4, 3).ch, 196) << "the rest of the text is clipped, the border stays";
    EXPECT_EQ(ScreenText(s, 5, 7, 5), "F.TXT");
  });
  RunUntilScriptEnds(m);
}

TEST(Frmzacni, TabAndShiftTabKeepTheFocusOnTheFileList) {
  TestMachine m;
  m.WriteFile("A.TXT");
  m.WriteFile("B.TXT");
  m.WriteFile("C.TXT");
  // Down comes last as a probe: it moves the highlight from entry 0 to 1 if the list still has the
  // focus after the three tabs.
  m.console.PushKeys({"\t", platform::keys::kShiftTab, "\t", platform::keys::kDown});
  m.console.PushAction([&] {
    platform::Window& frm = lumavex::frmzacni(m.pc());
    EXPECT_EQ(frm.focused(), &lumavex::File1(frm));
    EXPECT_EQ(lumavex::File1(frm).ListIndex(), 1);
    EXPECT_EQ(lumavex::lblfile(frm).caption(), "C:\\B.TXT");
    // Entry 1 lies on row 6, one below the list's first row.
    EXPECT_EQ(UniformAttr(m.pc().screen, 6, 6, 25), MakeAttr(3, 0));
  });
  RunUntilScriptEnds(m);
}

}  // namespace
