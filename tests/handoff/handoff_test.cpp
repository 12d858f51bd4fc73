// The batch file's two forms byte for byte, the cleared screen, the sign-off, and the
// errors of an unwritable "C:\TEXT.BAT", which go to the caller.
#include "handoff/handoff.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/screen.h"
#include "support/screen_text.h"
#include "support/test_machine.h"

namespace lumavex {
namespace {

using platform::HeadlessConsole;
using platform::MakeAttr;
using testing_support::ScreenPicture;
using testing_support::ScreenText;
using testing_support::UniformAttr;
using testing_support::TestMachine;

// Both forms begin with these 29 bytes (11 + 8 + 10, counting each CR LF). The edit form only adds
// lines after them, and its closing "goto zacni" jumps back to the label above the program's own
// line.
const std::string kRestingForm = "@ECHO OFF\r\n:zacni\r\nkctwrx09\r\n";

// Dirties the middle of the screen and the end of its last row (columns 75 to 79) in a colour
// other than 7 on 0, so that a clear which misses text, colours or the bottom row shows up.
void ScribbleOn(platform::TextScreen& screen) {
  screen.Color(14, 1);
  screen.Locate(5, 10);
  screen.Print("left over", false);
  screen.Locate(25, 75, 1);
  screen.Print("12345", false);
}

// Colours are checked on every row, text only from fromRow down: 1 demands a wholly blank screen,
// while 4 leaves the text of rows 1 to 3 to the caller.
void ExpectBlankExceptRows(const platform::TextScreen& screen, int fromRow) {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    EXPECT_EQ(UniformAttr(screen, row, 1, 80), MakeAttr(7, 0)) << "row " << row;
    if (row >= fromRow) {
      EXPECT_EQ(ScreenText(screen, row, 1, 80), std::string(80, ' ')) << "row " << row;
    }
  }
}

// A root folder already ends in a backslash and must not get a second one, while any other folder
// needs one before the file name; the cases cover both.
TEST(EditFile, WritesTheEditFormAndEndsTheProgram) {
  const struct {
    const char* dirPath;
    const char* fileName;
    const char* editLine;
  } cases[] = {
      {"C:\\WORK", "NOTES.TXT", "edit C:\\WORK\\NOTES.TXT"},
      {"C:\\", "README.TXT", "edit C:\\README.TXT"},
      {"A:\\", "X.DOC", "edit A:\\X.DOC"},
      {"Z:\\", "X.DOC", "edit Z:\\X.DOC"},
      {"D:\\A\\B", "LONGNAME.TXT", "edit D:\\A\\B\\LONGNAME.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.editLine);
    TestMachine h;
    // The old file is longer than some of the new ones, so writing over it without dropping the
    // rest would leave a tail behind.
    h.WriteFile("TEXT.BAT", kRestingForm + "a longer old tail that must not survive\r\n");
    // Here the viewed file is the batch file itself, so replacing it has to work while it is open
    // for input.
    h.pc().dos.Open("TEXT.BAT", platform::OpenMode::Input, 1);  // the viewer's file
    ScribbleOn(h.pc().screen);
    // On the headless console the program's end arrives as this exception, so the test can go on
    // to look at the file and the screen.
    EXPECT_THROW(EditFile(h.pc(), c.fileName, c.dirPath), HeadlessConsole::Exited);
    EXPECT_EQ(h.ReadFile("TEXT.BAT"), kRestingForm + c.editLine + "\r\ngoto zacni\r\n");
    ExpectBlankExceptRows(h.pc().screen, 1);
    EXPECT_EQ(h.console.restores, 1);
  }
}

// 29 bytes of resting form, 24 for the edit line with its CR LF and 12 for the goto line make 65.
TEST(EditFile, NotesInWorkIsSixtyFiveBytes) {
  TestMachine h;
  EXPECT_THROW(EditFile(h.pc(), "NOTES.TXT", "C:\\WORK"), HeadlessConsole::Exited);
  EXPECT_EQ(h.ReadFile("TEXT.BAT").size(), 65U);
}

TEST(ExitProgram, WritesTheRestingFormClearsAndSignsOff) {
  TestMachine h;
  h.WriteFile("TEXT.BAT", kRestingForm + "edit C:\\WORK\\NOTES.TXT\r\ngoto zacni\r\n");
  ScribbleOn(h.pc().screen);
  EXPECT_THROW(ExitProgram(h.pc()), HeadlessConsole::Exited);

  EXPECT_EQ(h.ReadFile("TEXT.BAT"), kRestingForm);
  EXPECT_EQ(h.ReadFile("TEXT.BAT").size(), 29U);
  const platform::TextScreen& s = h.pc().screen;
  EXPECT_EQ(ScreenText(s, 1, 1, 80), std::string(80, ' '));
  auto padded = [](std::string text) {
    text.resize(80, ' ');
    return text;
  };
  EXPECT_EQ(ScreenText(s, 2, 1, 80), padded("LUMAVEX - Quillorex File Viewer"));
  EXPECT_EQ(ScreenText(s, 3, 1, 80), padded("Copyright (C) Quillorex International. All rights reserved."));
  ExpectBlankExceptRows(s, 4);
  EXPECT_EQ(s.cursorRow(), 4);
  EXPECT_EQ(s.cursorCol(), 1);
}

// The first text printed after a clear lands at row 2, column 1, which is why the sign-off stands
// in rows 2 and 3 under a blank row 1.
TEST(ClearScreen, BlanksEveryCellAndLeavesTheCursorPastRowOne) {
  TestMachine h;
  platform::TextScreen& s = h.pc().screen;
  ScribbleOn(s);
  ClearScreen(h.pc());
  ExpectBlankExceptRows(s, 1);
  EXPECT_FALSE(s.cursorVisible());
  EXPECT_EQ(s.currentAttr(), MakeAttr(7, 0));
  s.Print("x", false);
  EXPECT_EQ(s.At(2, 1).ch, 'x') << ScreenPicture(s);
}

// An unwritable batch file raises to the caller's trap; the program does not end and the
// old batch file stays as it was.
TEST(Handoff, UnwritableBatchFileRaisesToTheCaller) {
  const struct {
    const char* name;
    bool edit;
  } cases[] = {{"EditFile", true}, {"ExitProgram", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine h;
    h.WriteFile("TEXT.BAT", kRestingForm);
    h.MakeReadOnly("TEXT.BAT");
    try {
      if (c.edit) {
        EditFile(h.pc(), "NOTES.TXT", "C:\\");
      } else {
        ExitProgram(h.pc());
      }
      FAIL() << "no error";
    } catch (const platform::RuntimeError& error) {
      EXPECT_EQ(error.number(), platform::err::kPathFileAccessError);
    }
    EXPECT_EQ(h.ReadFile("TEXT.BAT"), kRestingForm);
    // No restore means the write comes before the console is given back: after a failure the
    // caller still has a working screen.
    EXPECT_EQ(h.console.restores, 0);
  }
}

// The edit form is written under a temporary name and renamed into place, so what ends the
// program in the middle (a kill, a full disk: each in a child process) leaves the old batch
// file whole. A kill leaves its temporary, which the next write of the batch file removes.
TEST(Handoff, KillOrFullDiskWhileWritingLeavesTheOldBatchFile) {
  const std::string oldForm = kRestingForm + "edit C:\\OLD.TXT\r\ngoto zacni\r\n";
  const auto temporaries = [](const TestMachine& h) {
    std::vector<std::string> names = h.Names("");
    std::erase_if(names, [](const std::string& name) { return !name.starts_with(".TEXT.BAT"); });
    return names;
  };
  {
    TestMachine h;
    h.WriteFile("TEXT.BAT", oldForm);
    struct Killer : platform::FaultInjector {
      std::optional<int> Fault(platform::HostOp op, const std::string& hostPath) override {
        // The slash in the suffix keeps a name like ".TEXT.BAT..." from matching. SIGKILL cannot
        // be caught, so the writer gets no chance to remove its temporary.
        if (op == platform::HostOp::WriteFile && hostPath.ends_with("/TEXT.BAT")) ::raise(SIGKILL);
        return std::nullopt;
      }
    } killer;
    // The statement runs in a child process: the injector is set only there, while the files it
    // leaves are on disk for the parent to check.
    EXPECT_EXIT(
        {
          h.pc().dos.SetFaultInjector(&killer);
          EditFile(h.pc(), "NOTES.TXT", "C:\\");
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(h.ReadFile("TEXT.BAT"), oldForm);
    EXPECT_EQ(temporaries(h).size(), 1u) << "the killed writer's";
    EXPECT_THROW(ExitProgram(h.pc()), HeadlessConsole::Exited);
    EXPECT_EQ(h.ReadFile("TEXT.BAT"), kRestingForm);
    EXPECT_EQ(temporaries(h), std::vector<std::string>{});
  }
  {
    TestMachine h;
    h.WriteFile("TEXT.BAT", oldForm);
    const auto child = [&] {
      // The new form would take 80 bytes (29 + 39 + 12), so a 40-byte limit stops it inside the
      // edit line. The limit holds for the whole process, hence the child.
      const rlimit low{40, 40};
      ::setrlimit(RLIMIT_FSIZE, &low);
      int error = 0;
      try {
        EditFile(h.pc(), "A_LONGER_NAME.TXT", "C:\\SOME\\FOLDER");
      } catch (const platform::RuntimeError& e) {
        error = e.number();
      }
      // The child checks everything itself and reports through its exit status, 0 only if the
      // error, the old file and the absence of temporaries all hold.
      std::_Exit(error == platform::err::kDiskFull && h.ReadFile("TEXT.BAT") == oldForm && temporaries(h).empty() ? 0
                                                                                                             : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  }
}

TEST(Handoff, NoDriveCRaisesDeviceUnavailable) {
  TestMachine h;
  platform::MachineSettings settings;  // only drive D, which is the current one
  // Index 3 is drive D ('D' - 'A'), given the folder that h uses for C. A batch file wrongly
  // written to the current drive would therefore be found by the Exists check at the end.
  settings.dos.driveFolders[3] = h.DriveFolder('C').string();
  platform::Machine pc(h.console, std::move(settings));
  pc.dos.ChangeDirectory("D:\\");
  try {
    EditFile(pc, "NOTES.TXT", "D:\\");
    FAIL() << "no error";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), platform::err::kDeviceUnavailable);
  }
  EXPECT_FALSE(h.Exists("TEXT.BAT"));
}

}  // namespace
}  // namespace lumavex
