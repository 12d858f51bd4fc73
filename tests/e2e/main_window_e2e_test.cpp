// The real kctwrx09 in a real terminal: the start screen (frame, title colours, directory,
// sorted names, the desktop), the "No files." report, a double click into the viewer and
// back, a program file run in place or failing to start, and the refusal to start in a
// folder that lies on no drive or cannot be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/shown_colours.h"
#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using e2e::MouseAction;
using e2e::ShowsVga;
using e2e::VTermTerminal;

class MainWindowE2e : public ::testing::Test {
 protected:
  // Without an argument the program starts in the folder that is also mapped as drive C, so the
  // window shows the root, C:\. Files the test wants in the first list have to be written before
  // this call.
  void Start(const std::string& cwd = "") {
    e2e::TerminalOptions options;
    options.cwd = cwd.empty() ? folder.path().string() : cwd;
    options.env = {{"LUMAVEX_DRIVE_C", folder.path().string()}, {"LUMAVEX_SOUND", "0"}};
    // One argument is passed here, while the tests that build their own terminal pass none; the
    // start screen is expected to come up as usual with it.
    term = std::make_unique<VTermTerminal>(e2e::BinaryPath("kctwrx09"), std::vector<std::string>{"ignored"},
                                           options);
  }
  // Compares both colours of one cell with VGA colour numbers, such as 14 on 5 for the title. It
  // reads the screen as it stands and waits for nothing, so a caller either lets the screen settle
  // first or polls this through WaitUntil.
  bool Colours(int row, int col, int fg, int bg) {
    const e2e::ScreenCell cell = term->Cell(row, col);
    return ShowsVga(cell.fg, fg) && ShowsVga(cell.bg, bg);
  }

  testing_support::ScratchFolder folder{"lumavex-main-e2e"};
  // A pointer, because the terminal can be built only when the test has prepared its folder and
  // options; the test of programs that cannot start also refills it for each case.
  std::unique_ptr<VTermTerminal> term;
};

// The names are written out of order and in mixed case, so rows 5 to 7 prove both the sorting and
// the upper case: ALPHA.TXT, BETA.DOC, README.TXT. The subfolder must not be listed.
TEST_F(MainWindowE2e, StartScreen) {
  folder.Write("readme.txt", "x\r\n");
  folder.Write("Beta.doc", "x\r\n");
  folder.Write("ALPHA.TXT", "x\r\n");
  fs::create_directory(folder.path() / "SUBDIR");
  Start();
  // README.TXT sorts last of the three, and the quiet wait lets the rest of the drawing finish
  // before the one snapshot in `screen` is taken.
  ASSERT_TRUE(term->WaitForText("README.TXT")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  const std::string screen = term->ScreenText();
  // The double-line corners fix the window at rows 1 to 25 and columns 1 to 35, which leaves
  // columns 36 to 80 to the desktop.
  EXPECT_EQ(term->Cell(1, 1).ch, U'\u2554') << screen;
  EXPECT_EQ(term->Cell(1, 35).ch, U'\u2557');
  EXPECT_EQ(term->Cell(25, 1).ch, U'\u255a');
  EXPECT_EQ(term->Cell(25, 35).ch, U'\u255d');
  EXPECT_NE(term->RowText(1).find(" QUILLOREX File Viewer "), std::string::npos) << screen;
  EXPECT_TRUE(Colours(1, 12, 14, 5)) << "the title, yellow on magenta";
  EXPECT_TRUE(Colours(1, 3, 0, 7)) << "the frame, black on grey";
  // A second frame, of single lines, begins directly inside the double one.
  EXPECT_EQ(term->Cell(2, 2).ch, U'\u250c');
  EXPECT_NE(term->RowText(3).find("C:\\"), std::string::npos) << screen;
  EXPECT_TRUE(Colours(3, 3, 1, 7)) << "the directory in blue";
  EXPECT_NE(term->RowText(5).find(" ALPHA.TXT "), std::string::npos) << screen;
  EXPECT_NE(term->RowText(6).find(" BETA.DOC "), std::string::npos);
  EXPECT_NE(term->RowText(7).find(" README.TXT "), std::string::npos);
  EXPECT_EQ(screen.find("SUBDIR"), std::string::npos);
  EXPECT_TRUE(Colours(5, 8, 3, 0)) << "the first entry highlighted";
  EXPECT_TRUE(Colours(6, 8, 0, 3)) << "the others black on cyan";
  // The desktop right of the window: blank, dark grey (the mouse pointer's cell aside).
  int desktop = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 36; col <= 80; ++col) {
      const e2e::ScreenCell cell = term->Cell(row, col);
      // A space and a no-break space look the same on the screen, so either counts as blank as
      // long as the colours are the desktop's.
      if (Colours(row, col, 7, 8) && (cell.ch == U' ' || cell.ch == U'\u00a0')) ++desktop;
    }
  }
  // 25 rows of 45 columns are 1125 cells, and 1124 of them must match: the one allowed miss is the
  // cell under the pointer.
  EXPECT_GE(desktop, 25 * 45 - 1) << screen;
  EXPECT_TRUE(term->mouseReporting());
}

// The pointer as the DOS driver draws it with its default masks: over the desktop (grey on
// dark grey, 87h) AND 77h leaves 07h, XOR 77h gives 70h: a black-on-light-grey cell, where an
// inversion of all bits would give bright white.
TEST_F(MainWindowE2e, ThePointerOverTheDesktopIsALightGreyCell) {
  folder.Write("A.TXT", "x\r\n");
  Start();
  ASSERT_TRUE(term->WaitForText("A.TXT")) << term->ScreenText();
  term->Mouse(MouseAction::Move, 10, 60);
  // The program redraws the pointer some time after the mouse report is sent, so the cell is
  // polled; 0 on 7 is the attribute 70h worked out above.
  ASSERT_TRUE(term->WaitUntil([&] { return Colours(10, 60, 0, 7); })) << term->ScreenText();
  EXPECT_TRUE(Colours(10, 61, 7, 8)) << "the cell beside it is desktop";
  term->Mouse(MouseAction::Move, 12, 70);
  ASSERT_TRUE(term->WaitUntil([&] { return Colours(12, 70, 0, 7); })) << term->ScreenText();
  // The old cell is read without a wait of its own, so it has to be restored by the time the
  // pointer shows in its new place.
  EXPECT_TRUE(Colours(10, 60, 7, 8)) << "the desktop comes back where the pointer left";
}

TEST_F(MainWindowE2e, EmptyFolderSaysNoFilesThenShowsTheWindow) {
  Start();
  ASSERT_TRUE(term->WaitForText("No files.")) << term->ScreenText();
  EXPECT_TRUE(term->WaitForText("LumaVex"));
  term->Press(Key::Enter);
  // The report has to be seen to go, so the whole screen is polled for the absence of its text
  // before the window is looked for.
  ASSERT_TRUE(term->WaitUntil([&] { return term->ScreenText().find("No files.") == std::string::npos; }))
      << term->ScreenText();
  EXPECT_TRUE(term->WaitForText("QUILLOREX File Viewer"));
}

TEST_F(MainWindowE2e, DoubleClickOpensTheViewerAndEscComesBack) {
  folder.Write("A.TXT", "alpha line\r\n");
  folder.Write("B.TXT", "bravo line\r\n");
  Start();
  ASSERT_TRUE(term->WaitForText("B.TXT")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  // The list begins on row 5, so row 6 is B.TXT. The two clicks hit the same cell with no wait
  // between them, so that they count as one double click.
  term->Click(6, 10);
  term->Click(6, 10);
  // Only B.TXT holds this text, so the file under the pointer was opened and not the first one,
  // which was highlighted at the start.
  ASSERT_TRUE(term->WaitForText("bravo line")) << term->ScreenText();
  term->Press(Key::Esc);
  ASSERT_TRUE(term->WaitForText("QUILLOREX File Viewer")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  EXPECT_TRUE(Colours(6, 8, 3, 0)) << "B.TXT still highlighted\n" << term->ScreenText();
}

// Two Escs in one write (a slow link, a multiplexer) are two Escs: the first closes the
// viewer, the second ends the program.
TEST_F(MainWindowE2e, TwoEscsInOneWriteCloseTheViewerAndEndTheProgram) {
  folder.Write("A.TXT", "alpha line\r\n");
  Start();
  ASSERT_TRUE(term->WaitForText("A.TXT")) << term->ScreenText();
  term->Press(Key::Enter);
  ASSERT_TRUE(term->WaitForText("alpha line")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  term->Send("\x1b\x1b");
  ASSERT_TRUE(term->WaitForExit()) << term->ScreenText();
  EXPECT_EQ(term->exitCode(), 0);
}

// The question for a program file, answered No and then Yes: the script replaces the program
// on a blank screen, in a terminal given back as found, and its exit status is the process's.
TEST_F(MainWindowE2e, AProgramFileIsAskedAboutAndRunsInPlaceOnYes) {
  folder.Write("A.TXT", "alpha line\r\n");
  // stty prints "-icanon" when line mode is off, so the pattern with its leading space matches
  // only when it is on: the line appears only if the terminal was given back. The sleep leaves it
  // on the screen for a moment, and status 7 cannot be mistaken for an ordinary 0 or 1.
  folder.Write("RUN.COM", "#!/bin/sh\nstty -a | grep -q ' icanon' && echo RAN IN PLACE\nsleep 0.5\nexit 7\n");
  fs::permissions(folder.path() / "RUN.COM", fs::perms::owner_exec, fs::perm_options::add);
  Start();
  ASSERT_TRUE(term->WaitForText("RUN.COM")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  // A.TXT is highlighted at the start, so one step down reaches RUN.COM on row 6.
  term->Press(Key::Down);
  term->Press(Key::Enter);
  ASSERT_TRUE(term->WaitForText("RUN.COM is executable file.")) << term->ScreenText();
  EXPECT_TRUE(term->WaitForText("Do you want to run it?"));
  EXPECT_TRUE(term->WaitForText(" Quillorex File viewer "));
  ASSERT_TRUE(term->WaitForQuiet());
  term->Send("n");
  ASSERT_TRUE(term->WaitUntil([&] { return term->ScreenText().find("executable") == std::string::npos; }))
      << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  EXPECT_TRUE(Colours(6, 8, 3, 0)) << "RUN.COM still highlighted\n" << term->ScreenText();

  // No step down this time: the highlight stayed on RUN.COM after the No, so Enter asks about the
  // same file again.
  term->Press(Key::Enter);
  ASSERT_TRUE(term->WaitForText("Do you want to run it?")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  term->Send("y");
  ASSERT_TRUE(term->WaitForText("RAN IN PLACE")) << term->ScreenText();
  EXPECT_EQ(term->ScreenText().find("QUILLOREX"), std::string::npos) << term->ScreenText();
  EXPECT_FALSE(term->mouseReporting());
  ASSERT_TRUE(term->WaitForExit()) << term->ScreenText();
  EXPECT_EQ(term->exitCode(), 7) << "the program does not come back";
}

// Yes on a program file the host cannot start: the "ERROR" report with DOS's text, then the
// window again, loaded afresh with its first file highlighted.
TEST_F(MainWindowE2e, AProgramFileThatCannotStartIsReportedAndTheWindowComesBack) {
  struct Case {
    const char* name;
    std::string bytes;
    bool executable;
    const char* text;
  };
  const Case cases[] = {
      {"GAME.EXE", "MZ but not runnable", false, "Path/File access error"},
      {"JUNK.EXE", std::string("\0\1 no image", 11), true, "Bad file mode"},
  };
  for (const Case& c : cases) {
    testing_support::ScratchFolder here{"lumavex-main-e2e"};
    here.Write("A.TXT", "alpha line\r\n");
    here.Write(c.name, c.bytes);
    if (c.executable) fs::permissions(here.path() / c.name, fs::perms::owner_exec, fs::perm_options::add);
    e2e::TerminalOptions options;
    options.cwd = here.path().string();
    options.env = {{"LUMAVEX_DRIVE_C", here.path().string()}, {"LUMAVEX_SOUND", "0"}};
    term = std::make_unique<VTermTerminal>(e2e::BinaryPath("kctwrx09"), std::vector<std::string>{}, options);
    ASSERT_TRUE(term->WaitForText(c.name)) << term->ScreenText();
    ASSERT_TRUE(term->WaitForQuiet());
    term->Press(Key::End);
    term->Press(Key::Enter);
    ASSERT_TRUE(term->WaitForText("Do you want to run it?")) << c.name << "\n" << term->ScreenText();
    ASSERT_TRUE(term->WaitForQuiet());
    term->Send("y");
    ASSERT_TRUE(term->WaitForText(c.text)) << c.name << "\n" << term->ScreenText();
    EXPECT_TRUE(term->WaitForText(" ERROR ")) << c.name;
    EXPECT_EQ(term->ScreenText().find("QUILLOREX"), std::string::npos) << c.name << ": the window was unloaded";
    ASSERT_TRUE(term->WaitForQuiet());
    term->Press(Key::Enter);
    ASSERT_TRUE(term->WaitForText("QUILLOREX File Viewer")) << c.name << "\n" << term->ScreenText();
    ASSERT_TRUE(term->WaitForQuiet());
    EXPECT_TRUE(Colours(5, 8, 3, 0)) << c.name << ": the first file highlighted again\n" << term->ScreenText();
    EXPECT_TRUE(term->mouseReporting()) << c.name << ": the terminal is the program's again";
    term->Press(Key::Down);
    EXPECT_TRUE(term->WaitUntil([&] { return Colours(6, 8, 3, 0); }))
        << c.name << ": and it keeps working\n" << term->ScreenText();
    term.reset();
  }
}

TEST_F(MainWindowE2e, AFolderOnNoDriveIsRefusedBeforeTheTerminalIsTouched) {
  testing_support::ScratchFolder elsewhere{"lumavex-main-e2e"};
  e2e::TerminalOptions options;
  options.cwd = elsewhere.path().string();
  options.env = {{"LUMAVEX_DRIVE_C", folder.path().string()}, {"LUMAVEX_DRIVE_Z", ""}, {"LUMAVEX_SOUND", "0"}};
  term = std::make_unique<VTermTerminal>(e2e::BinaryPath("kctwrx09"), std::vector<std::string>{}, options);
  ASSERT_TRUE(term->WaitForExit());
  EXPECT_EQ(term->exitCode(), 1);
  EXPECT_NE(term->output().find("LUMAVEX_DRIVE_A ... LUMAVEX_DRIVE_Z"), std::string::npos) << term->output();
  EXPECT_NE(term->output().find(elsewhere.path().string()), std::string::npos);
  EXPECT_FALSE(term->altScreen());
  EXPECT_TRUE(term->canonicalEcho());
}

// The check runs as a user the folder's permissions apply to: root could read any folder.
TEST_F(MainWindowE2e, AnUnreadableFolderIsRefusedBeforeTheTerminalIsTouched) {
  // The program is copied into the test's folder so that the other user can reach it, wherever the
  // build lies.
  const fs::path program = folder.path() / "bin" / "kctwrx09";
  const fs::path locked = folder.path() / "locked";
  fs::create_directories(program.parent_path());
  fs::create_directories(folder.path() / "state");
  fs::copy_file(e2e::BinaryPath("kctwrx09"), program);
  fs::create_directory(locked);
  // With a file inside, a folder that cannot be read is not the same as an empty one.
  folder.Write("locked/NOTES.TXT", "x\r\n");
  // Everyone may pass through the test's folders; the locked one none may list.
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(folder.path() / "state", fs::perms::all);
  // This is mode 0311: the folder can be entered, so it can be the current directory, but not
  // listed. The owner loses the read bit too, so the test also holds when an ordinary user runs
  // it.
  fs::permissions(locked, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                              fs::perms::others_exec);
  e2e::TerminalOptions options;
  options.cwd = locked.string();
  options.env = {{"LUMAVEX_DRIVE_C", folder.path().string()},
                 {"LUMAVEX_STATE", (folder.path() / "state").string()},
                 {"LUMAVEX_SOUND", "0"}};
  if (geteuid() == 0) options.user = std::pair<uid_t, gid_t>{65534, 65534};  // nobody
  term = std::make_unique<VTermTerminal>(program.string(), std::vector<std::string>{}, options);
  ASSERT_TRUE(term->WaitForExit());
  EXPECT_EQ(term->exitCode(), 1) << term->output();
  // The whole output is compared, so a single control sequence sent to the terminal before the
  // refusal would fail the test.
  EXPECT_EQ(term->output(), "kctwrx09: the current directory " + locked.string() +
                                " cannot be read: Permission denied\r\n");
  EXPECT_FALSE(term->altScreen());
  EXPECT_TRUE(term->canonicalEcho());
  // The owner gets the read bit back so that the folder can be listed and removed afterwards.
  fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace
