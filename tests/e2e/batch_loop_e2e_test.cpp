// lumavex and the program together in a real terminal: the batch loop of C:\TEXT.BAT through
// an Edit (a scripted editor records what it was given) and out again with Esc; Ctrl+C while
// a command runs; the start in a folder that lies on no drive; and a batch file that is never
// left half written (an empty one from older versions, an Edit that meets a full disk).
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

#include "e2e/temp_folder.h"
#include "e2e/vterm_terminal.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using e2e::ReadFile;
using e2e::VTermTerminal;
using e2e::WriteFile;
using namespace std::chrono_literals;

const std::string kResting = "@ECHO OFF\r\n:zacni\r\nkctwrx09\r\n";

class BatchLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    fs::create_directories(drive_ / "DOCS");
    WriteFile(drive_ / "DOCS" / "NOTES.TXT", "first line of the notes\r\nsecond line\r\n");
    // The editor: records its argument count and arguments, one per line, and ends.
    WriteFile(root_ / "editor.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + Log().string() + "'\n");
    fs::permissions(root_ / "editor.sh", fs::perms::owner_exec, fs::perm_options::add);
  }
  fs::path Log() const { return root_ / "editor.log"; }

  // A `launcher` (a program and its arguments) starts lumavex when given.
  void Start(const fs::path& cwd, std::vector<std::string> args = {},
             std::vector<std::pair<std::string, std::string>> extraEnv = {}, std::vector<std::string> launcher = {}) {
    e2e::TerminalOptions options;
    options.cwd = cwd.string();
    options.env = {{"LUMAVEX_DRIVE_C", drive_.string()}, {"LUMAVEX_SOUND", "0"},
                   {"LUMAVEX_MOUSE", "0"},               {"XDG_DATA_HOME", root_.string()},
                   {"VISUAL", ""},                       {"EDITOR", (root_ / "editor.sh").string()}};
    options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
    launcher.push_back(e2e::BinaryPath("lumavex"));
    args.insert(args.begin(), launcher.begin() + 1, launcher.end());
    term_ = std::make_unique<VTermTerminal>(launcher.front(), std::move(args), options);
  }

  // From the list at NOTES.TXT: the viewer on it, then Edit from its menu.
  void EditNotes() {
    term_->Press(Key::Enter);
    ASSERT_TRUE(term_->WaitForText("first line of the notes")) << term_->ScreenText();
    term_->Press(Key::F1);
    ASSERT_TRUE(term_->WaitForText("Close Menu")) << term_->ScreenText();
    ASSERT_TRUE(term_->WaitForQuiet());
    term_->Press(Key::Down);  // Edit
    term_->Press(Key::Enter);
  }

  // In this order, so that the program has ended before its folder goes.
  e2e::TempFolder folder_{"lumavex-batch-e2e"};
  const fs::path root_ = folder_.path();
  const fs::path drive_ = root_ / "c";
  std::unique_ptr<VTermTerminal> term_;
};

TEST_F(BatchLoop, EditRunsTheEditorAndStartsTheProgramAgainUntilEsc) {
  Start(drive_ / "DOCS");
  ASSERT_TRUE(term_->WaitForText("NOTES.TXT")) << term_->ScreenText();
  EXPECT_EQ(ReadFile(drive_ / "TEXT.BAT"), kResting) << "written when it was missing";

  ASSERT_NO_FATAL_FAILURE(EditNotes());

  // The program ends, the batch file runs the editor on the file's host path, then the
  // program starts again at its file list.
  ASSERT_TRUE(term_->WaitUntil([&] { return fs::exists(Log()); })) << term_->ScreenText();
  ASSERT_TRUE(term_->WaitUntil([&] {
    return term_->ScreenText().find("NOTES.TXT") != std::string::npos &&
           term_->ScreenText().find("first line of the notes") == std::string::npos;
  })) << term_->ScreenText();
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
// lives on and asks whether to give up the batch file.
TEST_F(BatchLoop, CtrlCWhileACommandRunsEndsOnlyTheCommand) {
  WriteFile(root_ / "sleeper.sh", "#!/bin/sh\nsleep 30\n");
  fs::permissions(root_ / "sleeper.sh", fs::perms::owner_exec, fs::perm_options::add);
  WriteFile(drive_ / "SLOW.BAT", "@echo off\r\necho started\r\nedit C:\\A.TXT\r\necho after\r\nnosuch\r\n");
  Start(drive_, {"C:\\slow.bat"}, {{"EDITOR", (root_ / "sleeper.sh").string()}});
  ASSERT_TRUE(term_->WaitForText("started")) << term_->ScreenText();
  ASSERT_TRUE(term_->WaitForQuiet(300ms));
  term_->Send("\x03");
  ASSERT_TRUE(term_->WaitForText("Terminate batch job (Y/N)?", 5s)) << term_->ScreenText();
  term_->Send("n\r");
  ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
  EXPECT_TRUE(term_->WaitForText("after"));
  EXPECT_TRUE(term_->WaitForText("Bad command or file name"));
  EXPECT_EQ(term_->exitCode(), 128 + SIGINT) << "the status of the last command that ran";
}

// A program killed in the middle of its work had no chance to restore the terminal: lumavex
// does, before the next line, and ends with the program's status.
TEST_F(BatchLoop, AKilledProgramLeavesASaneTerminalForTheNextLine) {
  WriteFile(drive_ / "KILL.BAT", "@echo off\r\nkctwrx09\r\necho after the program\r\n");
  Start(drive_ / "DOCS", {"C:\\KILL.BAT"}, {{"LUMAVEX_MOUSE", "1"}});
  ASSERT_TRUE(term_->WaitForText("NOTES.TXT")) << term_->ScreenText();
  ASSERT_TRUE(term_->WaitForQuiet());
  ASSERT_TRUE(term_->altScreen());
  ASSERT_TRUE(term_->mouseReporting());
  ASSERT_TRUE(term_->keypadTransmit());
  const std::vector<pid_t> program = VTermTerminal::ChildrenOf(term_->pid());
  ASSERT_EQ(program.size(), 1u);
  kill(program.front(), SIGKILL);

  ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
  EXPECT_EQ(term_->exitCode(), 128 + SIGKILL);
  EXPECT_FALSE(term_->altScreen());
  EXPECT_FALSE(term_->mouseReporting());
  EXPECT_FALSE(term_->keypadTransmit());
  EXPECT_TRUE(term_->cursorVisible());
  EXPECT_TRUE(term_->canonicalEcho());
  EXPECT_TRUE(term_->WaitForText("after the program")) << term_->ScreenText();
  const std::string& out = term_->output();
  EXPECT_LT(out.rfind('\x18'), out.find("after the program")) << "the reset comes before the next line";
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
  ASSERT_NO_FATAL_FAILURE(EditNotes());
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
