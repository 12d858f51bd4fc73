// Opening files from the main window: Enter and double click into the viewer and back, the
// question for program files and both answers, a program that cannot start, Esc through the
// batch-file hand-off, and the hidden lists' change handlers with the drive-change trap.
#include "browser/browse_handlers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "browser/frmzacni.h"
#include "platform/base/keys.h"
#include "platform/headless/headless_console.h"
#include "support/test_machine.h"
#include "support/screen_text.h"

using platform::HeadlessConsole;
using platform::MakeAttr;
using testing_support::MachineOptions;
using testing_support::TestMachine;
using testing_support::ScreenPicture;
using testing_support::ScreenText;
using testing_support::UniformAttr;

namespace {

using platform::keys::kEnter;
using platform::keys::kEsc;
using platform::keys::kDown;

// Searches the whole screen as one string, so a text broken over two rows is not found.
bool Shows(TestMachine& m, const std::string& text) {
  return ScreenPicture(m.pc().screen).find(text) != std::string::npos;
}

// The same window that RunStartupWindow shows, so a test can inspect it while the program runs and
// after it ends.
platform::Window& Frm(TestMachine& m) { return lumavex::frmzacni(m.pc()); }

// Three files; B.TXT has a line the viewer shows.
void Browse(TestMachine& m) {
  // The names sort in this order, which gives them list indexes 0, 1 and 2; A.TXT is drawn on
  // screen row 5 and B.TXT on row 6.
  m.WriteFile("A.TXT", "first file\r\n");
  m.WriteFile("B.TXT", "hello from B\r\nsecond line\r\n");
  m.WriteFile("C.TXT", "third\r\n");
}

// The match needs no dot and is case-sensitive: NOTEXE and a bare EXE pass, game.exe does not. The
// trailing space in the last name makes its final three characters "XE ", so it fails too.
TEST(IsProgramFile, LastThreeCharactersExactly) {
  const struct {
    const char* name;
    bool program;
  } cases[] = {
      {"GAME.EXE", true}, {"TOOL.COM", true}, {"NOTEXE", true},   {"EXE", true},
      {"GAME.EXX", false}, {"RUN.BAT", false}, {"README", false}, {"XE", false},
      {"", false},         {"game.exe", false}, {"GAME.EXE ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(lumavex::IsProgramFile(c.name), c.program) << c.name;
}

// The viewer hides the main window without unloading it, and that is how the highlight survives
// the round trip.
TEST(Browse, EnterViewsTheFileAndComesBackWithTheSameHighlight) {
  TestMachine m;
  Browse(m);
  // Loading highlights the first file, so one Down reaches B.TXT before Enter opens it.
  m.console.PushKeys({kDown, kEnter});
  // The check runs at its place in the script, between the Enter before it and the Esc after it,
  // while RunStartupWindow is still active.
  m.console.PushAction([&] {
    EXPECT_TRUE(Shows(m, "hello from B")) << ScreenPicture(m.pc().screen);
    EXPECT_FALSE(Shows(m, "QUILLOREX"));
    EXPECT_FALSE(Frm(m).shown());
    EXPECT_TRUE(Frm(m).loaded());
  });
  m.console.PushKey(kEsc);
  m.console.PushAction([&] {
    EXPECT_TRUE(Frm(m).shown());
    EXPECT_TRUE(Shows(m, "QUILLOREX")) << ScreenPicture(m.pc().screen);
    EXPECT_EQ(ScreenText(m.pc().screen, 6, 7, 5), "B.TXT");
    EXPECT_EQ(UniformAttr(m.pc().screen, 6, 6, 25), MakeAttr(3, 0));
    EXPECT_EQ(lumavex::File1(Frm(m)).ListIndex(), 1);
    EXPECT_EQ(Frm(m).focused(), &lumavex::File1(Frm(m)));
  });
  // The browser keeps asking for input until the script runs dry. This exception is therefore the
  // normal end of the test, and any other way out fails it.
  EXPECT_THROW(lumavex::RunStartupWindow(m.pc()), HeadlessConsole::ScriptEnded);
}

TEST(Browse, DoubleClickViewsTheFileTwoSlowPressesDoNot) {
  TestMachine m;
  Browse(m);
  // Two presses on B.TXT (row 6) 500 ms apart: only a click; then two within 400 ms.
  m.PushClick(6, 10, 1000);
  // The third argument is the time in milliseconds. This press comes 500 ms after the first and
  // does not pair with it.
  m.PushClick(6, 10, 1500);
  m.console.PushAction([&] {
    EXPECT_TRUE(Frm(m).shown());
    EXPECT_EQ(lumavex::File1(Frm(m)).ListIndex(), 1);
  });
  // Only 200 ms after the press at 1500, so these two make the double click.
  m.PushClick(6, 10, 1700);
  m.console.PushAction([&] { EXPECT_TRUE(Shows(m, "hello from B")) << ScreenPicture(m.pc().screen); });
  m.console.PushKey(kEsc);
  m.console.PushAction([&] { EXPECT_TRUE(Frm(m).shown()); });
  EXPECT_THROW(lumavex::RunStartupWindow(m.pc()), HeadlessConsole::ScriptEnded);
}

// With no files the program opens with a report, which has to be closed before the list gets any
// key.
TEST(Browse, EnterOnAnEmptyListHidesAndShowsTheWindowAgain) {
  TestMachine m;
  m.console.PushKey(kEnter);  // the "No files." box
  // This Enter reaches the empty list.
  m.console.PushKey(kEnter);
  m.console.PushAction([&] {
    EXPECT_TRUE(Frm(m).shown());
    // One report sounds two tones, so a second report would have raised the count to 4.
    EXPECT_EQ(m.console.tones.size(), 2U) << "no report beyond the one at start";
  });
  // A double click on the empty list raises nothing.
  m.PushClick(5, 10, 100);
  // 100 ms apart, quick enough for a double click, so it is the empty list that keeps anything
  // from opening.
  m.PushClick(5, 10, 200);
  m.console.PushAction([&] { EXPECT_TRUE(Frm(m).shown()); });
  EXPECT_THROW(lumavex::RunStartupWindow(m.pc()), HeadlessConsole::ScriptEnded);
}

// The constructor already scripts the keys that open GAME.EXE, so whatever a test pushes next
// answers the question about running it.
struct ProgramFile {
  TestMachine m;
  ProgramFile() {
    m.WriteFile("A.TXT", "text\r\n");
    m.WriteFile("GAME.EXE", "#!/bin/sh\n");
    // The execute permission lets the start succeed; a test that wants a failure has to force one.
    std::filesystem::permissions(m.Host("GAME.EXE"), std::filesystem::perms::owner_all);
    // A.TXT sorts first, so Down moves to GAME.EXE at index 1.
    m.console.PushKeys({kDown, kEnter});
  }
};

TEST(Browse, ProgramFileQuestionAnsweredNoLeavesTheBrowserAsItWas) {
  ProgramFile p;
  TestMachine& m = p.m;
  std::string before;
  m.console.PushAction([&] {
    const platform::TextScreen& s = m.pc().screen;
    const std::string picture = ScreenPicture(s);
    const std::size_t first = picture.find("GAME.EXE is executable file.");
    // A failed ASSERT leaves only this lambda, which is enough to keep npos out of the arithmetic
    // below.
    ASSERT_NE(first, std::string::npos) << picture;
    // Each picture row takes 81 characters, 80 columns and a line break. An offset of 850 gives
    // 850 / 81 = 10 and 850 % 81 = 40, hence row 11, column 41.
    const int row = static_cast<int>(first / 81) + 1;
    const int col = static_cast<int>(first % 81) + 1;
    EXPECT_EQ(ScreenText(s, row + 1, col, 22), "Do you want to run it?");
    EXPECT_TRUE(Shows(m, " Quillorex File viewer "));
    EXPECT_TRUE(Shows(m, "Yes"));
  });
  m.console.PushKey("n");
  m.console.PushAction([&] {
    EXPECT_TRUE(Frm(m).shown());
    EXPECT_EQ(lumavex::File1(Frm(m)).ListIndex(), 1);
    EXPECT_FALSE(Shows(m, "executable")) << ScreenPicture(m.pc().screen);
  });
  EXPECT_THROW(lumavex::RunStartupWindow(m.pc()), HeadlessConsole::ScriptEnded);
}

// The headless console throws Execed where a real one would replace the process, which leaves the
// window and the screen open to inspection afterwards.
TEST(Browse, ProgramFileYesRunsItInPlaceOnABlankScreen) {
  ProgramFile p;
  TestMachine& m = p.m;
  m.console.PushKey("y");
  try {
    lumavex::RunStartupWindow(m.pc());
    // A normal return would mean that the browser went on after handing over to the program.
    FAIL() << "the program came back";
  } catch (const HeadlessConsole::Execed& run) {
    EXPECT_EQ(std::filesystem::path(run.hostPath).filename(), "GAME.EXE");
  }
  EXPECT_FALSE(Frm(m).loaded());
  const platform::TextScreen& s = m.pc().screen;
  // Both characters and attributes are checked, because a coloured blank would pass a test of the
  // text alone.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(ScreenText(s, row, 1, 80), std::string(80, ' ')) << row;
    EXPECT_EQ(UniformAttr(s, row, 1, 80), MakeAttr(7, 0)) << row;
  }
}

TEST(Browse, AProgramThatCannotStartIsReportedAndTheWindowReloaded) {
  ProgramFile p;
  TestMachine& m = p.m;
  // Makes the start fail although the file exists and may be executed; ENOENT is what the box
  // words as "File not found".
  m.console.execErrno = ENOENT;
  m.console.PushKey("y");
  m.console.PushAction([&] {
    // The error box stands alone, with the main window not shown behind it.
    EXPECT_FALSE(Frm(m).shown());
    EXPECT_TRUE(Shows(m, " ERROR ")) << ScreenPicture(m.pc().screen);
    EXPECT_TRUE(Shows(m, "File not found"));
    ASSERT_EQ(m.console.tones.size(), 2U);
    EXPECT_EQ(m.console.tones[0].frequencyHz, 400);
  });
  m.console.PushKey(kEnter);
  m.console.PushAction([&] {
    // Freshly loaded: the load handler highlighted the first file again.
    EXPECT_TRUE(Frm(m).shown());
    // The highlight was at 1 when the program was started, so 0 shows a new load and not the old
    // window shown again.
    EXPECT_EQ(lumavex::File1(Frm(m)).ListIndex(), 0);
    EXPECT_EQ(ScreenText(m.pc().screen, 3, 3, 3), "C:\\");
    EXPECT_EQ(UniformAttr(m.pc().screen, 5, 6, 25), MakeAttr(3, 0));
    EXPECT_FALSE(Shows(m, "ERROR"));
  });
  m.console.PushKey(kDown);  // and it keeps working
  m.console.PushAction([&] { EXPECT_EQ(lumavex::File1(Frm(m)).ListIndex(), 1); });
  EXPECT_THROW(lumavex::RunStartupWindow(m.pc()), HeadlessConsole::ScriptEnded);
}

// The double-click trap: the same report and reload as the key trap.
TEST(Browse, ADoubleClickedProgramThatCannotStartIsReportedAndTheWindowReloaded) {
  TestMachine m;
  m.WriteFile("A.TXT", "text\r\n");
  // Here the failure comes from the file itself and not from execErrno, and the report has a
  // different text.
  m.WriteFile("GAME.EXE", "not runnable");  // no execute bit
  m.PushClick(6, 10, 1000);
  m.PushClick(6, 10, 1100);
  m.console.PushAction([&] { EXPECT_TRUE(Shows(m, "GAME.EXE is executable file.")) << ScreenPicture(m.pc().screen); });
  m.console.PushKey("y");
  m.console.PushAction([&] {
    // The window is already gone while the error box is up, so going on means loading it again.
    EXPECT_FALSE(Frm(m).loaded()) << "unloaded before the start was tried";
    EXPECT_TRUE(Shows(m, " ERROR ")) << ScreenPicture(m.pc().screen);
    EXPECT_TRUE(Shows(m, "Path/File access error"));
    EXPECT_EQ(m.console.tones.size(), 2U);
  });
  m.console.PushKey(kEnter);
  m.console.PushAction([&] {
    EXPECT_TRUE(Frm(m).shown());
    EXPECT_EQ(lumavex::File1(Frm(m)).ListIndex(), 0) << "loaded afresh";
    EXPECT_FALSE(Shows(m, "ERROR"));
  });
  EXPECT_THROW(lumavex::RunStartupWindow(m.pc()), HeadlessConsole::ScriptEnded);
}

// Leaving by Esc ends in Exited, not ScriptEnded. The batch file must be complete by then, as it
// is read only after the exception.
TEST(Browse, EscEndsTheProgramThroughTheBatchFile) {
  TestMachine m;
  Browse(m);
  m.console.PushKey(kEsc);
  EXPECT_THROW(lumavex::RunStartupWindow(m.pc()), HeadlessConsole::Exited);
  std::ifstream bat(m.Host("TEXT.BAT"), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(bat), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("kctwrx09"), std::string::npos) << text;
}

TEST(Browse, EscThatCannotWriteTheBatchFileIsReportedAndBrowsingGoesOn) {
  TestMachine m;
  Browse(m);
  // A file cannot be opened for writing where a folder has its name, so the hand-off fails without
  // an injected fault.
  m.MakeFolder("TEXT.BAT");  // a folder where the batch file should be written
  m.console.PushKey(kEsc);
  m.console.PushAction([&] {
    EXPECT_TRUE(Shows(m, " ERROR ")) << ScreenPicture(m.pc().screen);
    EXPECT_EQ(m.console.tones.size(), 2U);
  });
  m.console.PushKey(kEnter);
  m.console.PushAction([&] { EXPECT_TRUE(Frm(m).shown()); });
  // One more key shows that the list still responds after the report, not just that the window is
  // visible.
  m.console.PushKey(kDown);
  m.console.PushAction([&] { EXPECT_EQ(lumavex::File1(Frm(m)).ListIndex(), 1); });
  EXPECT_THROW(lumavex::RunStartupWindow(m.pc()), HeadlessConsole::ScriptEnded);
}

// Only the state after the last key is checked: End leaves the highlight on the third file, and
// the label follows with its full path.
TEST(Browse, OtherKeysAreLeftToTheList) {
  TestMachine m;
  Browse(m);
  m.console.PushKeys({"c", "x", "\t", platform::keys::kEnd});
  m.console.PushAction([&] {
    EXPECT_TRUE(Frm(m).shown());
    EXPECT_EQ(lumavex::File1(Frm(m)).ListIndex(), 2);
    EXPECT_EQ(lumavex::lblfile(Frm(m)).caption(), "C:\\C.TXT");
  });
  EXPECT_THROW(lumavex::RunStartupWindow(m.pc()), HeadlessConsole::ScriptEnded);
}

// Fails every listing of host folders under a prefix with an errno.
class FailListing : public platform::FaultInjector {
 public:
  // Set this before use: an empty prefix matches every path and would fail all listings.
  std::string prefix;
  std::optional<int> Fault(platform::HostOp op, const std::string& hostPath) override {
    // rfind from position 0 can match only at the start, so this is a starts-with test. Operations
    // other than listing are left alone.
    if (op == platform::HostOp::ListFolder && hostPath.rfind(prefix, 0) == 0) return EIO;
    return std::nullopt;
  }
};

// The change handlers run straight from SetDrive, so the test needs neither the startup window's
// loop nor a key script.
TEST(HiddenLists, ADriveChangeListsThatDrive) {
  TestMachine m(MachineOptions().Drives("D"));
  m.WriteFile("A.TXT");
  // Written directly into the host folder behind D:, because WriteFile puts its files on C:.
  std::ofstream(m.DriveFolder('D') / "D1.TXT") << "x";
  std::ofstream(m.DriveFolder('D') / "D2.TXT") << "x";
  platform::Window& frm = Frm(m);
  // Only the drive letter of the argument counts, and it is put in upper case.
  lumavex::Drive1(frm).SetDrive("d:\\anything");
  EXPECT_EQ(lumavex::Drive1(frm).drive(), "D:");
  EXPECT_EQ(lumavex::Dir1(frm).path(), "D:\\");
  EXPECT_EQ(lumavex::File1(frm).path(), "D:\\");
  // Two files, where C: has one, so the list really was read again from D:.
  EXPECT_EQ(lumavex::File1(frm).ListCount(), 2);
  EXPECT_EQ(m.pc().dos.CurrentDirectory(), "D:\\");
  EXPECT_TRUE(m.console.tones.empty());
}

// The two cases fail at different points. With the folder gone, Dir1 never leaves C:. With a
// failing listing, Dir1 has already moved to D: and only File1 stays behind. In both, Drive1 ends
// on the drive that Dir1 shows.
TEST(HiddenLists, TheDriveChangeTrapReportsAndSetsTheDriveBack) {
  struct Case {
    const char* name;
    bool removeFolder;  // else its listing fails
    const char* text;
    const char* dir;  // Dir1's path afterwards
  };
  const Case cases[] = {
      {"a drive whose folder has gone", true, "Disk not ready", "C:\\"},
      {"an error the trap does not name", false, "Error has occured", "D:\\"},
  };
  for (const Case& c : cases) {
    TestMachine m(MachineOptions().Drives("D"));
    m.WriteFile("A.TXT");
    FailListing faults;
    faults.prefix = m.DriveFolder('D').string();
    platform::Window& frm = Frm(m);
    // Loaded while D: still works, so the fault can strike only during the drive change.
    frm.Load();
    if (c.removeFolder) {
      std::filesystem::remove_all(m.DriveFolder('D'));
    } else {
      m.pc().dos.SetFaultInjector(&faults);
    }
    m.console.PushAction([&] {
      EXPECT_TRUE(Shows(m, c.text)) << c.name << "\n" << ScreenPicture(m.pc().screen);
      EXPECT_TRUE(Shows(m, " ERROR ")) << c.name;
    });
    // The check and this Enter are queued before SetDrive because the error box takes its input
    // inside that call.
    m.console.PushKey(kEnter);
    lumavex::Drive1(frm).SetDrive("D:");
    EXPECT_EQ(m.console.tones.size(), 2U) << c.name;
    EXPECT_EQ(lumavex::Dir1(frm).path(), c.dir) << c.name;
    // The first two characters of the expected folder are the drive, "C:" or "D:".
    EXPECT_EQ(lumavex::Drive1(frm).drive(), std::string(c.dir, 2)) << c.name << ": the lists agree again";
    EXPECT_EQ(lumavex::File1(frm).path(), "C:\\") << c.name;
    // Proves that the box came up and took the Enter; otherwise the checks in the action would
    // have been skipped without a word.
    EXPECT_TRUE(m.console.scriptDone()) << c.name;
  }
}

}  // namespace
