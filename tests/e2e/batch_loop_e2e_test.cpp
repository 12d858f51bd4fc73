// lumavex and the program together in a real terminal: the batch loop of C:\TEXT.BAT through
// an Edit (a scripted editor records what it was given) and out again with Esc; Ctrl+C while
// a command runs; a program killed, and lumavex itself sent a signal; edit with no editor;
// the start in a folder that lies on no drive; and a batch file that is never left half
// written (an empty one from older versions, an Edit that meets a full disk).
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using e2e::VTermTerminal;
using testing_support::ReadFile;
using testing_support::WriteFile;
using namespace std::chrono_literals;

const std::string kResting = "@ECHO OFF\r\n:zacni\r\nkctwrx09\r\n";

class BatchLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(drive_ / "DOCS");
    WriteFile(drive_ / "DOCS" / "NOTES.TXT", "first line of the notes\r\nsecond line\r\n");
    // The editor: records its argument count and arguments, one per line, and ends.
    WriteFile(root_ / "editor.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + Log().string() + "'\n");
    fs::permissions(root_ / "editor.sh", fs::perms::owner_exec, fs::perm_options::add);
  }
  fs::path Log() const { return root_ / "editor.log"; }

  e2e::TerminalOptions Options(const fs::path& cwd, const std::vector<std::pair<std::string, std::string>>& extraEnv) {
    e2e::TerminalOptions options;
    options.cwd = cwd.string();
    options.env = {{"LUMAVEX_DRIVE_C", drive_.string()}, {"LUMAVEX_SOUND", "0"},
                   {"LUMAVEX_MOUSE", "0"},               {"XDG_DATA_HOME", root_.string()},
                   {"VISUAL", ""},                       {"EDITOR", (root_ / "editor.sh").string()}};
    options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
    return options;
  }
  // A `launcher` (a program and its arguments) starts lumavex when given.
  void Start(const fs::path& cwd, std::vector<std::string> args = {},
             const std::vector<std::pair<std::string, std::string>>& extraEnv = {},
             std::vector<std::string> launcher = {}) {
    launcher.push_back(e2e::BinaryPath("lumavex"));
    args.insert(args.begin(), launcher.begin() + 1, launcher.end());
    term_ = std::make_unique<VTermTerminal>(launcher.front(), std::move(args), Options(cwd, extraEnv));
  }

  // From the file list: NOTES.TXT opened and Edit chosen from its menu.
  void ChooseEdit() {
    term_->Press(Key::Enter);
    ASSERT_TRUE(term_->WaitForText("first line of the notes")) << term_->ScreenText();
    term_->Press(Key::F1);
    ASSERT_TRUE(term_->WaitForText("Close Menu")) << term_->ScreenText();
    ASSERT_TRUE(term_->WaitForQuiet());
    term_->Press(Key::Down);  // Edit
    term_->Press(Key::Enter);
  }

  // Edit chosen, and the program back at its file list after the editor ran.
  void EditNotes() {
    ASSERT_NO_FATAL_FAILURE(ChooseEdit());
    ASSERT_TRUE(term_->WaitUntil([&] { return fs::exists(Log()); })) << term_->ScreenText();
    ASSERT_TRUE(term_->WaitUntil([&] {
      return term_->ScreenText().find("NOTES.TXT") != std::string::npos &&
             term_->ScreenText().find("first line of the notes") == std::string::npos;
    })) << term_->ScreenText();
  }

  // In this order, so that the program has ended before its folder goes.
  testing_support::ScratchFolder folder_{"lumavex-batch-e2e"};
  const fs::path root_ = folder_.path();
  const fs::path drive_ = root_ / "c";
  std::unique_ptr<VTermTerminal> term_;
};

TEST_F(BatchLoop, EditRunsTheEditorAndStartsTheProgramAgainUntilEsc) {
  Start(drive_ / "DOCS");
  ASSERT_TRUE(term_->WaitForText("NOTES.TXT")) << term_->ScreenText();
  EXPECT_EQ(ReadFile(drive_ / "TEXT.BAT"), kResting) << "written when it was missing";

  // The program ends, the batch file runs the editor on the file's host path, then the
  // program starts again at its file list.
  ASSERT_NO_FATAL_FAILURE(EditNotes());
  EXPECT_EQ(ReadFile(Log()), "1\n" + (drive_ / "DOCS" / "NOTES.TXT").string() + "\n");
  EXPECT_EQ(ReadFile(drive_ / "TEXT.BAT"), kResting + "edit C:\\DOCS\\NOTES.TXT\r\ngoto zacni\r\n");
  EXPECT_FALSE(term_->exited());

  ASSERT_TRUE(term_->WaitForQuiet());
  term_->Press(Key::Esc);
  ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
  EXPECT_EQ(term_->exitCode(), 0);
  EXPECT_EQ(ReadFile(drive_ / "TEXT.BAT"), kResting);
  EXPECT_TRUE(term_->WaitForText("LUMAVEX - Quillorex File Viewer")) << term_->ScreenText();
  EXPECT_EQ(ReadFile(Log()), "1\n" + (drive_ / "DOCS" / "NOTES.TXT").string() + "\n") << "no second edit";
}

// Ctrl+C reaches the command that runs (here the editor, a sleeping script); lumavex itself
// lives on and asks whether to give up the batch file. One key answers, as on DOS, echoed
// once: N goes on, Y or another Ctrl+C ends the batch file.
TEST_F(BatchLoop, CtrlCWhileACommandRunsEndsOnlyTheCommand) {
  WriteFile(root_ / "sleeper.sh", "#!/bin/sh\nsleep 30\n");
  fs::permissions(root_ / "sleeper.sh", fs::perms::owner_exec, fs::perm_options::add);
  WriteFile(drive_ / "SLOW.BAT", "@echo off\r\necho started\r\nedit C:\\A.TXT\r\necho after\r\nnosuch\r\n");
  struct Case {
    const char* key;
    const char* echoed;
    bool goesOn;
  };
  for (const Case& c : {Case{"n", "n", true}, Case{"Y", "Y", false}, Case{"\x03", "^C", false}}) {
    SCOPED_TRACE(c.echoed);
    Start(drive_, {"C:\\slow.bat"}, {{"EDITOR", (root_ / "sleeper.sh").string()}});
    ASSERT_TRUE(term_->WaitForText("started")) << term_->ScreenText();
    ASSERT_TRUE(term_->WaitForQuiet(300ms));
    term_->Send("\x03");
    ASSERT_TRUE(term_->WaitForText("Terminate batch job (Y/N)?", 5s)) << term_->ScreenText();
    ASSERT_TRUE(term_->WaitForQuiet());
    term_->Send(c.key);  // no Enter after it
    ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
    const std::string screen = term_->ScreenText();
    EXPECT_NE(screen.find(std::string("Terminate batch job (Y/N)? ") + c.echoed + "\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("after") != std::string::npos, c.goesOn) << screen;
    EXPECT_EQ(screen.find("Bad command or file name") != std::string::npos, c.goesOn) << screen;
    // After N, the status of the last command that ran; after a yes, DOS's end of the batch.
    EXPECT_EQ(term_->exitCode(), c.goesOn ? 128 + SIGINT : 130);
    EXPECT_TRUE(term_->canonicalEcho());
  }
}

// An Enter typed with the answer (in the same read) is dropped with it: the program that the
// batch file starts next never gets it, and shows its file list, not a file.
TEST_F(BatchLoop, AnEnterTypedWithTheAnswerNeverReachesTheNextProgram) {
  WriteFile(root_ / "sleeper.sh", "#!/bin/sh\nsleep 30\n");
  fs::permissions(root_ / "sleeper.sh", fs::perms::owner_exec, fs::perm_options::add);
  WriteFile(drive_ / "SLOW.BAT", "@echo off\r\necho started\r\nedit C:\\A.TXT\r\nkctwrx09\r\n");
  Start(drive_ / "DOCS", {"C:\\slow.bat"}, {{"EDITOR", (root_ / "sleeper.sh").string()}});
  ASSERT_TRUE(term_->WaitForText("started")) << term_->ScreenText();
  ASSERT_TRUE(term_->WaitForQuiet(300ms));
  term_->Send("\x03");
  ASSERT_TRUE(term_->WaitForText("Terminate batch job (Y/N)?", 5s)) << term_->ScreenText();
  ASSERT_TRUE(term_->WaitForQuiet());
  term_->Send("n\r\r");
  ASSERT_TRUE(term_->WaitForText("NOTES.TXT")) << term_->ScreenText();
  ASSERT_TRUE(term_->WaitForQuiet(500ms));
  EXPECT_EQ(term_->ScreenText().find("first line of the notes"), std::string::npos) << term_->ScreenText();
  term_->Press(Key::Esc);
  ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
  EXPECT_EQ(term_->exitCode(), 0);
}

// A program killed in the middle of its work had no chance to restore the terminal: lumavex
// does, and ends the batch file with the program's status. Killed after an Edit, the program
// leaves the edit line in C:\TEXT.BAT; it must not run again.
TEST_F(BatchLoop, AProgramKilledAfterAnEditEndsTheBatchWithASaneTerminal) {
  // SIGKILL leaves the terminal as the program had it; SIGTERM lets it put the terminal back
  // first, and it still ends by the signal.
  for (const int signo : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signo);
    fs::remove(Log());
    WriteFile(drive_ / "TEXT.BAT", kResting);
    Start(drive_ / "DOCS", {}, {{"LUMAVEX_MOUSE", "1"}});
    ASSERT_TRUE(term_->WaitForText("NOTES.TXT")) << term_->ScreenText();
    ASSERT_NO_FATAL_FAILURE(EditNotes());
    ASSERT_TRUE(term_->WaitForQuiet());
    ASSERT_EQ(ReadFile(drive_ / "TEXT.BAT"), kResting + "edit C:\\DOCS\\NOTES.TXT\r\ngoto zacni\r\n");
    ASSERT_TRUE(term_->altScreen());
    ASSERT_TRUE(term_->mouseReporting());
    ASSERT_TRUE(term_->keypadTransmit());
    const std::vector<pid_t> program = VTermTerminal::ChildrenOf(term_->pid());
    ASSERT_EQ(program.size(), 1u);
    kill(program.front(), signo);

    ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
    EXPECT_EQ(term_->exitCode(), 128 + signo);
    EXPECT_EQ(ReadFile(Log()), "1\n" + (drive_ / "DOCS" / "NOTES.TXT").string() + "\n") << "no second edit";
    EXPECT_FALSE(term_->altScreen());
    EXPECT_FALSE(term_->mouseReporting());
    EXPECT_FALSE(term_->keypadTransmit());
    EXPECT_TRUE(term_->cursorVisible());
    EXPECT_TRUE(term_->canonicalEcho());
    // The alternate screen is left once: by the program's own restore, or by lumavex's reset
    // where the program had none. Left a second time, it would take the cursor back to where
    // it stood before the program, over the last frame.
    const std::string& output = term_->output();
    const std::string leave = "\x1b[?1049l";
    std::size_t leaves = 0;
    for (std::size_t at = output.find(leave, output.rfind("\x1b[?1049h")); at != std::string::npos;
         at = output.find(leave, at + 1)) {
      ++leaves;
    }
    EXPECT_EQ(leaves, 1u);
  }
}

// SIGTERM or SIGHUP sent to lumavex alone, while the program holds the terminal: the
// program gets it too and ends, the terminal is the shell's again, nothing of the batch
// file runs after it, and lumavex itself ends by that signal. lumavex runs under a parent
// that stays (as a shell does), so that its end hangs nothing up for the program.
TEST_F(BatchLoop, ASignalSentToLumavexEndsTheProgramThenLumavexByTheSameSignal) {
  WriteFile(drive_ / "LOOP.BAT", "@echo off\r\n:again\r\nkctwrx09\r\necho after the program\r\ngoto again\r\n");
  const std::string parent = "system @ARGV; printf \"lumavex ended: signal %d status %d\\n\", $? & 127, $? >> 8; sleep 30";
  for (const int signo : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo);
    term_ = std::make_unique<VTermTerminal>(
        "/usr/bin/perl", std::vector<std::string>{"-e", parent, e2e::BinaryPath("lumavex"), "C:\\LOOP.BAT"},
        Options(drive_ / "DOCS", {{"LUMAVEX_MOUSE", "1"}}));
    ASSERT_TRUE(term_->WaitForText("NOTES.TXT")) << term_->ScreenText();
    ASSERT_TRUE(term_->WaitForQuiet());
    ASSERT_TRUE(term_->altScreen());
    const std::vector<pid_t> interpreter = VTermTerminal::ChildrenOf(term_->pid());
    ASSERT_EQ(interpreter.size(), 1u);
    const std::vector<pid_t> program = VTermTerminal::ChildrenOf(interpreter.front());
    ASSERT_EQ(program.size(), 1u);

    kill(interpreter.front(), signo);
    ASSERT_TRUE(term_->WaitForText("lumavex ended: signal " + std::to_string(signo) + " status 0"))
        << term_->ScreenText();
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(program.front()))) << "the program is gone";
    EXPECT_FALSE(term_->altScreen());
    EXPECT_FALSE(term_->mouseReporting());
    EXPECT_FALSE(term_->keypadTransmit());
    EXPECT_TRUE(term_->cursorVisible());
    EXPECT_TRUE(term_->canonicalEcho());
    EXPECT_EQ(term_->output().find("after the program"), std::string::npos);
  }
}

// With no editor anywhere, edit says so and waits for a key before the batch file goes on
// (in C:\TEXT.BAT, to start the program over the message), also through a signal it was
// set to ignore; with its input not a terminal it does not wait.
TEST_F(BatchLoop, NoEditorIsSaidAndTheMessageWaitsForAKey) {
  fs::create_directories(root_ / "bin");  // a PATH without nano or vi
  WriteFile(drive_ / "NOED.BAT", "@echo off\r\nedit C:\\DOCS\\NOTES.TXT\r\necho went on\r\n");
  const std::vector<std::pair<std::string, std::string>> noEditor = {
      {"PATH", (root_ / "bin").string()}, {"VISUAL", ""}, {"EDITOR", ""}};
  Start(drive_, {"C:\\NOED.BAT"}, noEditor);
  ASSERT_TRUE(term_->WaitForText("Press any key to continue . . .")) << term_->ScreenText();
  EXPECT_EQ(term_->RowText(1), "No editor found: set VISUAL or EDITOR");
  ASSERT_TRUE(term_->WaitForQuiet(300ms));
  EXPECT_FALSE(term_->exited());
  EXPECT_EQ(term_->ScreenText().find("went on"), std::string::npos);
  term_->Send("x");
  ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
  EXPECT_EQ(term_->RowText(2), "Press any key to continue . . .") << "the key is not echoed";
  EXPECT_EQ(term_->RowText(3), "went on");
  EXPECT_EQ(term_->exitCode(), 127);
  EXPECT_TRUE(term_->canonicalEcho());

  // Ended while it waits, it leaves the terminal's modes as it found them.
  Start(drive_, {"C:\\NOED.BAT"}, noEditor);
  ASSERT_TRUE(term_->WaitForText("Press any key to continue . . .")) << term_->ScreenText();
  ASSERT_TRUE(term_->WaitForQuiet());
  term_->Signal(SIGTERM);
  ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
  EXPECT_EQ(term_->exitSignal(), SIGTERM);
  EXPECT_TRUE(term_->canonicalEcho());

  // A hang-up that its caller had it ignore (nohup) neither ends it nor stands for the key.
  term_ = std::make_unique<VTermTerminal>(
      "/bin/sh", std::vector<std::string>{"-c", "trap '' HUP; exec \"$0\" 'C:\\NOED.BAT'", e2e::BinaryPath("lumavex")},
      Options(drive_, noEditor));
  ASSERT_TRUE(term_->WaitForText("Press any key to continue . . .")) << term_->ScreenText();
  ASSERT_TRUE(term_->WaitForQuiet());
  term_->Signal(SIGHUP);
  ASSERT_TRUE(term_->WaitForQuiet(300ms));
  EXPECT_FALSE(term_->exited());
  EXPECT_EQ(term_->ScreenText().find("went on"), std::string::npos) << term_->ScreenText();
  term_->Send("x");
  ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
  EXPECT_EQ(term_->RowText(3), "went on");
  EXPECT_EQ(term_->exitCode(), 127);

  term_ = std::make_unique<VTermTerminal>(
      "/bin/sh", std::vector<std::string>{"-c", "exec \"$0\" 'C:\\NOED.BAT' </dev/null", e2e::BinaryPath("lumavex")},
      Options(drive_, noEditor));
  ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
  EXPECT_EQ(term_->RowText(1), "No editor found: set VISUAL or EDITOR");
  EXPECT_EQ(term_->RowText(2), "went on") << term_->ScreenText();
}

TEST_F(BatchLoop, CurrentDirectoryOnNoDriveIsOneClearLine) {
  fs::create_directories(root_ / "elsewhere");
  Start(root_ / "elsewhere", {}, {{"LUMAVEX_DRIVE_Z", ""}});
  ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
  EXPECT_EQ(term_->exitCode(), 1);
  const std::string line = "lumavex: the current directory " + (root_ / "elsewhere").string() + " lies on no drive";
  EXPECT_EQ(term_->output().find(line), 0u) << term_->output();
  EXPECT_EQ(term_->output().find('\n'), term_->output().size() - 1) << "one line";
  EXPECT_FALSE(fs::exists(drive_ / "TEXT.BAT")) << "nothing made";
}

// The hidden temporaries of C:\TEXT.BAT in drive C's folder.
std::vector<std::string> Temporaries(const fs::path& drive) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(drive)) {
    if (entry.path().filename().string().starts_with(".TEXT.BAT.")) names.push_back(entry.path().filename());
  }
  return names;
}

// An empty C:\TEXT.BAT, as a writer killed between emptying and writing it left it, is taken
// as missing: the program starts instead of lumavex ending at once; and a temporary that an
// ended writer left goes.
TEST_F(BatchLoop, AnEmptyBatchFileIsTakenAsMissing) {
  const pid_t ended = ::fork();
  if (ended == 0) std::_Exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  WriteFile(drive_ / "TEXT.BAT", "");
  WriteFile(drive_ / (".TEXT.BAT.lumavex-" + std::to_string(ended) + "-0"), "@ECHO OFF\r\n");
  Start(drive_ / "DOCS");
  ASSERT_TRUE(term_->WaitForText("NOTES.TXT")) << term_->ScreenText();
  EXPECT_EQ(ReadFile(drive_ / "TEXT.BAT"), kResting);
  EXPECT_EQ(Temporaries(drive_), std::vector<std::string>{});
  ASSERT_TRUE(term_->WaitForQuiet());
  term_->Press(Key::Esc);
  ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
  EXPECT_EQ(term_->exitCode(), 0);
}

// Under a file-size limit that the resting form fits and the edit form does not, Edit is
// Disk full in the viewer: the batch file keeps its resting form whole, so Esc ends the loop
// as usual, where a half-written edit form would have run a part of a command.
TEST_F(BatchLoop, AnEditThatMeetsAFullDiskLeavesTheBatchFileWhole) {
  Start(drive_ / "DOCS", {}, {}, {"/usr/bin/prlimit", "--fsize=40"});
  ASSERT_TRUE(term_->WaitForText("NOTES.TXT")) << term_->ScreenText();
  ASSERT_NO_FATAL_FAILURE(ChooseEdit());
  ASSERT_TRUE(term_->WaitForText("Disk full")) << term_->ScreenText();
  EXPECT_EQ(ReadFile(drive_ / "TEXT.BAT"), kResting);
  EXPECT_EQ(Temporaries(drive_), std::vector<std::string>{});
  term_->Press(Key::Enter);
  ASSERT_TRUE(term_->WaitForQuiet());
  term_->Press(Key::Esc);
  ASSERT_TRUE(term_->WaitForQuiet());
  term_->Press(Key::Esc);
  ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
  EXPECT_EQ(term_->exitCode(), 0);
  EXPECT_FALSE(fs::exists(Log())) << "the editor never ran";
}

}  // namespace
