// The real kctwrx09 through what happens to a terminal program from outside: stopped by
// SIGTSTP under a shell and continued, or where no shell could continue it, stopped in the
// background (SIGTTOU), keypad Enter, insert mode left on by another program, a terminal
// type that cannot show the screen, no terminal at all, a terminal too small to show it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/shown_colours.h"
#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

namespace {

using e2e::Key;
using e2e::ShowsVga;
using e2e::VTermTerminal;
using namespace std::chrono_literals;

// An interactive bash in the terminal, with job control, as a user's shell runs the program.
struct Shell {
  explicit Shell(const testing_support::ScratchFolder& folder) {
    e2e::TerminalOptions options;
    options.cwd = folder.path().string();
    options.env = {{"LUMAVEX_DRIVE_C", folder.path().string()},
                   {"LUMAVEX_SOUND", "0"},
                   {"XDG_DATA_HOME", folder.path().string()},
                   {"PS1", "shell> "},
                   {"HISTFILE", "/dev/null"}};
    term = std::make_unique<VTermTerminal>("/bin/bash", std::vector<std::string>{"--norc", "--noprofile", "-i"},
                                           options);
    EXPECT_TRUE(WaitForPrompt(1)) << term->ScreenText();
  }
  ~Shell() {
    if (term) term->Send("exit\r");
  }
  void Run(const std::string& command) { term->Send(command + "\r"); }
  // The shell shows its prompt for the count-th time.
  bool WaitForPrompt(int count) {
    return term->WaitUntil([&] {
      const std::string& out = term->output();
      int seen = 0;
      for (std::size_t at = out.find("shell> "); at != std::string::npos; at = out.find("shell> ", at + 1)) ++seen;
      return seen >= count;
    });
  }
  // The shell's one child: the command it runs.
  pid_t Child() const { return Only(VTermTerminal::ChildrenOf(term->pid())); }
  static pid_t Only(const std::vector<pid_t>& ids) { return ids.size() == 1 ? ids.front() : -1; }

  std::unique_ptr<VTermTerminal> term;
};

pid_t Only(const std::vector<pid_t>& ids) { return Shell::Only(ids); }

class TerminalLife : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("ALPHA.TXT", "alpha text\r\n");
    folder.Write("BETA.TXT", "beta text\r\n");
  }
  // Adds to the caller's options and overrides their cwd. The drive and sound settings go last,
  // and Environment() lets a later entry replace an earlier one of the same name. A second call in
  // one test replaces term, which ends the program before it.
  void Start(e2e::TerminalOptions options = {}) {
    options.cwd = folder.path().string();
    options.env.insert(options.env.end(),
                       {{"LUMAVEX_DRIVE_C", folder.path().string()}, {"LUMAVEX_SOUND", "0"}});
    term = std::make_unique<VTermTerminal>(e2e::BinaryPath("kctwrx09"), std::vector<std::string>{}, options);
  }
  void Ready() {
    // The name can be on the screen while the rest of the frame is still on its way, so the wait
    // for silence follows it.
    ASSERT_TRUE(term->WaitForText("BETA.TXT")) << term->ScreenText();
    ASSERT_TRUE(term->WaitForQuiet());
  }
  // The entry of the file list's row is highlighted (cyan on black).
  bool Highlighted(int row) {
    const e2e::ScreenCell cell = term->Cell(row, 8);
    return ShowsVga(cell.fg, 3) && ShowsVga(cell.bg, 0);
  }
  // The first four come from the emulator, which learns them from the program's escape sequences,
  // so that output must have arrived; canonicalEcho() asks the kernel for the line modes.
  void ExpectProgramModes() {
    EXPECT_TRUE(term->altScreen());
    EXPECT_TRUE(term->mouseReporting());
    EXPECT_TRUE(term->keypadTransmit());
    EXPECT_FALSE(term->cursorVisible());
    EXPECT_FALSE(term->canonicalEcho());
  }
  void ExpectShellModes() {
    EXPECT_FALSE(term->altScreen());
    EXPECT_FALSE(term->mouseReporting());
    EXPECT_FALSE(term->keypadTransmit());
    EXPECT_TRUE(term->cursorVisible());
    EXPECT_TRUE(term->canonicalEcho());
  }

  testing_support::ScratchFolder folder{"lumavex-life-e2e"};
  std::unique_ptr<VTermTerminal> term;
};

// Started with no shell around it (a session of its own, as a program is whose shell has
// gone), nothing could continue the program once stopped: the kernel discards the stop, and
// the program takes its terminal back at once, draws it all and goes on, as often as asked.
TEST_F(TerminalLife, AStopWhereNoShellCanContinueItLeavesTheProgramRunning) {
  Start();
  Ready();
  ExpectProgramModes();

  const std::size_t before = term->output().size();
  term->Signal(SIGTSTP);
  ASSERT_TRUE(term->WaitUntil([&] { return term->output().find("BETA.TXT", before) != std::string::npos; }))
      << "the whole screen drawn again\n" << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  EXPECT_FALSE(term->stopped());
  ExpectProgramModes();
  EXPECT_NE(term->RowText(1).find(" QUILLOREX File Viewer "), std::string::npos) << term->ScreenText();
  EXPECT_TRUE(Highlighted(5));

  term->Press(Key::Down);
  ASSERT_TRUE(term->WaitUntil([&] { return Highlighted(6); })) << term->ScreenText();
  term->Signal(SIGTSTP);
  ASSERT_TRUE(term->WaitForQuiet());
  EXPECT_FALSE(term->stopped());
  term->Press(Key::Up);
  ASSERT_TRUE(term->WaitUntil([&] { return term->altScreen() && Highlighted(5); })) << term->ScreenText();
  term->Press(Key::Esc);
  ASSERT_TRUE(term->WaitForExit());
  EXPECT_EQ(term->exitCode(), 0);
  ExpectShellModes();
}

TEST_F(TerminalLife, UnderAShellAStopGivesThePromptBackAndFgGoesOnWithTheWholeBatchLoop) {
  Shell shell(folder);
  shell.Run(e2e::BinaryPath("lumavex"));
  ASSERT_TRUE(shell.term->WaitForText("BETA.TXT")) << shell.term->ScreenText();
  ASSERT_TRUE(shell.term->WaitForQuiet());
  const pid_t interpreter = shell.Child();
  const pid_t program = Only(VTermTerminal::ChildrenOf(interpreter));
  ASSERT_GT(program, 0);

  kill(program, SIGTSTP);
  ASSERT_TRUE(shell.term->WaitForText("Stopped")) << shell.term->ScreenText();
  // The shell reports the job once the interpreter has stopped; the program's own stop may
  // come a moment later.
  EXPECT_TRUE(shell.term->WaitUntil([&] { return VTermTerminal::ProcessStopped(program); }));
  EXPECT_TRUE(VTermTerminal::ProcessStopped(interpreter)) << "the interpreter waiting for it stops too";
  EXPECT_FALSE(shell.term->altScreen());
  EXPECT_FALSE(shell.term->mouseReporting());
  EXPECT_FALSE(shell.term->keypadTransmit());
  EXPECT_TRUE(shell.term->cursorVisible());

  shell.term->Send("fg\r");
  ASSERT_TRUE(shell.term->WaitForText("BETA.TXT")) << shell.term->ScreenText();
  EXPECT_TRUE(shell.term->altScreen());
  EXPECT_TRUE(shell.term->mouseReporting());
  EXPECT_TRUE(shell.term->keypadTransmit());
  EXPECT_FALSE(VTermTerminal::ProcessStopped(program));
  EXPECT_FALSE(VTermTerminal::ProcessStopped(interpreter));
  shell.term->Press(Key::Esc);
  ASSERT_TRUE(shell.WaitForPrompt(2)) << shell.term->ScreenText();
}

TEST_F(TerminalLife, StoppedForTheBackgroundTouchesNothingAndFgDrawsItAgain) {
  Shell shell(folder);
  shell.Run(e2e::BinaryPath("kctwrx09"));
  ASSERT_TRUE(shell.term->WaitForText("BETA.TXT")) << shell.term->ScreenText();
  ASSERT_TRUE(shell.term->WaitForQuiet());
  const pid_t program = shell.Child();
  ASSERT_GT(program, 0);

  kill(program, SIGTTOU);
  ASSERT_TRUE(shell.term->WaitForText("Stopped")) << shell.term->ScreenText();
  // A background process may not change the terminal, so here, unlike after SIGTSTP, the modes
  // must still be the program's.
  EXPECT_TRUE(shell.term->altScreen()) << "the program left its modes as they were";
  EXPECT_TRUE(shell.term->mouseReporting());

  shell.term->Send("fg\r");
  // The notice was written over the program's screen, so its going away shows a redraw. BETA.TXT
  // alone would not, as it may have been there all along.
  ASSERT_TRUE(shell.term->WaitUntil([&] { return shell.term->ScreenText().find("Stopped") == std::string::npos; }))
      << "the screen drawn whole again\n" << shell.term->ScreenText();
  ASSERT_TRUE(shell.term->WaitForText("BETA.TXT")) << shell.term->ScreenText();
  shell.term->Press(Key::Down);
  ASSERT_TRUE(shell.term->WaitForQuiet());
  shell.term->Press(Key::Esc);
  ASSERT_TRUE(shell.WaitForPrompt(2)) << shell.term->ScreenText();
}

// Keypad Enter arrives as its own sequence in keypad transmit mode, and as a line feed where
// the terminal type has no such mode (TERM=linux, as inside tmux): Enter either way.
TEST_F(TerminalLife, KeypadEnterOpensTheFileAndKeypadModeEndsWithTheProgram) {
  for (const char* type : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(type);
    e2e::TerminalOptions options;
    options.env = {{"TERM", type}};
    Start(options);
    Ready();
    EXPECT_EQ(term->keypadTransmit(), std::string_view(type) != "linux");
    term->PressKeypadEnter();
    ASSERT_TRUE(term->WaitForText("alpha text")) << term->ScreenText();
    term->Press(Key::Esc);
    ASSERT_TRUE(term->WaitForText("BETA.TXT")) << term->ScreenText();
    term->Press(Key::Esc);
    ASSERT_TRUE(term->WaitForExit());
    EXPECT_FALSE(term->keypadTransmit());
  }
}

// The line says what would help: a TERM to set, or the terminal's own terminfo entry.
TEST_F(TerminalLife, ATerminalTypeThatCannotShowTheScreenIsRefusedBeforeAnythingIsWritten) {
  const std::string missingEntry =
      " terminfo has no entry for it: install the one that comes with the terminal (kitty-terminfo for kitty,"
      " ncurses-term for most others), or run with TERM=xterm-256color.";
  const std::string notSet = " TERM is not set: set it to the terminal's type (TERM=xterm-256color suits most).";
  struct Case {
    std::optional<std::string> type;  // none: TERM unset
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"dumb", "Cannot use the terminal type \"dumb\"."},
      {"no-such-terminal", "Cannot use the terminal type \"no-such-terminal\"." + missingEntry},
      {"", "Cannot use the terminal type \"\"." + notSet},
      {std::nullopt, "Cannot use the terminal type \"\"." + notSet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.value_or("unset"));
    e2e::TerminalOptions options;
    options.cwd = folder.path().string();
    if (c.type) options.env = {{"TERM", *c.type}};
    const std::vector<std::string> unset = {"-u", "TERM", e2e::BinaryPath("kctwrx09")};
    term = c.type ? std::make_unique<VTermTerminal>(e2e::BinaryPath("kctwrx09"), std::vector<std::string>{}, options)
                  : std::make_unique<VTermTerminal>("/usr/bin/env", unset, options);
    ASSERT_TRUE(term->WaitForExit());
    EXPECT_EQ(term->exitCode(), 1);
    EXPECT_EQ(term->output(), c.refusal + "\r\n");
    EXPECT_TRUE(term->canonicalEcho());
  }
}

// A program before it left the terminal inserting what it is sent: the frames still
// overwrite, so the title written over the top border leaves the border as wide as it was.
TEST_F(TerminalLife, InsertModeAnotherProgramLeftOnIsTurnedOff) {
  e2e::TerminalOptions options;
  options.cwd = folder.path().string();
  options.env = {{"LUMAVEX_DRIVE_C", folder.path().string()}, {"LUMAVEX_SOUND", "0"}};
  term = std::make_unique<VTermTerminal>(
      "/bin/sh", std::vector<std::string>{"-c", "printf '\\033[4h'; exec \"$0\"", e2e::BinaryPath("kctwrx09")},
      options);
  Ready();
  const std::string border = "╔═════ QUILLOREX File Viewer ═════╗";
  EXPECT_EQ(term->RowText(1).substr(0, border.size()), border);
}

// The screen sent to a file while the keys come from the terminal: a signal's last bytes go
// after what the file holds, never over its start.
TEST_F(TerminalLife, ASignalAppendsItsLastBytesToAFileTheScreenGoesTo) {
  const std::string screen = (folder.path() / "screen.out").string();
  e2e::TerminalOptions options;
  options.cwd = folder.path().string();
  options.env = {{"LUMAVEX_DRIVE_C", folder.path().string()}, {"LUMAVEX_SOUND", "0"}};
  term = std::make_unique<VTermTerminal>(
      "/bin/sh", std::vector<std::string>{"-c", "exec \"$0\" >\"$1\"", e2e::BinaryPath("kctwrx09"), screen},
      options);
  ASSERT_TRUE(term->WaitUntil([&] { return testing_support::ReadFile(screen).find("BETA.TXT") != std::string::npos; }));
  const std::string before = testing_support::ReadFile(screen);
  ASSERT_EQ(kill(term->pid(), SIGTERM), 0);  // the shell's exec made it the program
  ASSERT_TRUE(term->WaitForExit());
  const std::string after = testing_support::ReadFile(screen);
  EXPECT_GT(after.size(), before.size());
  EXPECT_EQ(after.substr(0, before.size()), before);
}

TEST_F(TerminalLife, NoDescriptorLeftForTheTerminalIsSaidSo) {
  // A shell that leaves the program four descriptors: enough to load it, not to open the
  // terminal's streams. (Whatever the test itself has open is closed first.)
  e2e::TerminalOptions options;
  options.cwd = folder.path().string();
  options.env = {{"LUMAVEX_DRIVE_C", folder.path().string()}, {"LUMAVEX_SOUND", "0"}};
  // sh -c takes the argument after its script as $0, hence the program's path there. A limit of 4
  // allows descriptors 0 to 3, one more than the standard three, and exec keeps the process, so
  // the exit code checked below is the program's.
  term = std::make_unique<VTermTerminal>(
      "/bin/sh", std::vector<std::string>{"-c", "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n 4 && exec \"$0\"",
                                                e2e::BinaryPath("kctwrx09")}, options);
  ASSERT_TRUE(term->WaitForExit());
  EXPECT_EQ(term->exitCode(), 1);
  EXPECT_NE(term->output().find("Cannot open the terminal: Too many open files."), std::string::npos)
      << term->output();
  EXPECT_FALSE(term->altScreen());
}

// Started with no terminal at all (no controlling terminal, input and output redirected):
// one line says so, before anything is drawn, and the status is 1.
TEST_F(TerminalLife, NoTerminalAtAllIsSaidSo) {
  const std::string err = (folder.path() / "stderr").string();
  const std::string out = (folder.path() / "stdout").string();
  const std::string command = "cd '" + folder.path().string() + "' && LUMAVEX_SOUND=0 setsid -w '" +
                              e2e::BinaryPath("kctwrx09") + "' </dev/null >'" + out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(testing_support::ReadFile(err), "Cannot open the terminal: the input is not a terminal.\n");
  EXPECT_EQ(testing_support::ReadFile(out), "");
}

TEST_F(TerminalLife, KeysWhileTheTerminalIsTooSmallNeverReachTheProgram) {
  e2e::TerminalOptions options;
  options.rows = 20;
  options.cols = 60;
  Start(options);
  ASSERT_TRUE(term->WaitForText("at least 80 columns")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  // Down would move the highlight unseen, Enter open a file, Esc leave the program.
  for (Key key : {Key::Down, Key::Enter, Key::Esc}) term->Press(key);
  term->Click(6, 8);
  // Counted from the last input, this gives a key or click that was not dropped time to show its
  // effect.
  ASSERT_TRUE(term->WaitForQuiet(300ms));
  EXPECT_FALSE(term->exited());
  term->Resize(25, 80);
  ASSERT_TRUE(term->WaitForText("BETA.TXT")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  // Still row 5, so Down was dropped and not kept for later; no alpha text below, so Enter was
  // too.
  EXPECT_TRUE(Highlighted(5)) << term->ScreenText();
  EXPECT_EQ(term->ScreenText().find("alpha text"), std::string::npos);
  term->Press(Key::Down);
  ASSERT_TRUE(term->WaitUntil([&] { return Highlighted(6); })) << term->ScreenText();
}

}  // namespace
