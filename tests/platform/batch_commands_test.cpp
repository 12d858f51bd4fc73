// The external commands: how the editor and the program are found, how a child's end is
// told apart, and that edit's argument reaches the editor as one argv element, a host path.
#include "platform/shell/batch_commands.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/scratch_folder.h"

using platform::ChildEnd;
using platform::CommandRunner;
using platform::HostCommand;
using platform::HostCommands;
using testing_support::ScratchFolder;

namespace {

// The tests work with real files and real child processes in a temporary folder. EditorCommand and
// ProgramCommand turn the settings in HostCommands into a program path and an argv, and RunChild
// starts such a command and tells how it ended. HostCommandRunner joins these steps: it has DOS
// paths translated by platform::Dos, prints its messages to a stream and asks a CommandTerminal
// for a reset when needed. The children report through files they write or through their exit
// status.
constexpr const char* kScript = "#!/bin/sh\nexit 0\n";

TEST(BatchCommands, EditorIsTheFirstSettingWhoseProgramIsFound) {
  ScratchFolder folder{"lumavex-batch"};
  for (const char* name : {"bin/myed", "bin/nano", "bin/vi", "vionly/vi"}) folder.Write(name, kScript, true);
  folder.Write("bin/plain", kScript);  // not executable
  const std::string bin = folder.Host("bin");
  struct Case {
    const char* name;
    std::string visual, editor, path;
    std::optional<HostCommand> expected;
  };
  const Case cases[] = {
      {"VISUAL's words, split at blanks", "myed  -w", "vi", bin, HostCommand{bin + "/myed", {"myed", "-w"}}},
      {"a VISUAL that is not found gives way to EDITOR", "nothere", "vi", bin, HostCommand{bin + "/vi", {"vi"}}},
      {"a file without the execute bit is not a program", "plain", "", bin, HostCommand{bin + "/nano", {"nano"}}},
      {"a path is taken as it stands", "", bin + "/myed", "", HostCommand{bin + "/myed", {bin + "/myed"}}},
      {"nano when neither is set", "", "", "/nonexistent:" + bin, HostCommand{bin + "/nano", {"nano"}}},
      {"vi when there is no nano", "", "", folder.Host("vionly"), HostCommand{folder.Host("vionly") + "/vi", {"vi"}}},
      {"nothing at all", "nothere", "", folder.Host("empty"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<HostCommand> found = platform::EditorCommand(HostCommands{"", c.path, c.visual, c.editor});
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (!found) continue;
    EXPECT_EQ(found->program, c.expected->program);
    EXPECT_EQ(found->argv, c.expected->argv);
  }
}

TEST(BatchCommands, ProgramIsFoundBesideTheInterpreterFirst) {
  ScratchFolder folder{"lumavex-batch"};
  folder.Write("beside/kctwrx09", kScript, true);
  folder.Write("bin/kctwrx09", kScript, true);
  const std::string bin = folder.Host("bin");
  EXPECT_EQ(platform::ProgramCommand(HostCommands{folder.Host("beside"), bin, "", ""})->program,
            folder.Host("beside") + "/kctwrx09");
  EXPECT_EQ(platform::ProgramCommand(HostCommands{folder.Host("other"), bin, "", ""})->program, bin + "/kctwrx09");
  EXPECT_FALSE(platform::ProgramCommand(HostCommands{folder.Host("other"), folder.Host("other"), "", ""}));
}

// Counts the resets and the waits for a key the interpreter asks for.
struct CountedTerminal : platform::CommandTerminal {
  explicit CountedTerminal(bool typing = false) : keys(typing) {}
  void Reset() override { ++resets; }
  bool TakesKeys() override { return keys; }
  std::string ReadKey() override {
    ++waits;
    return "x";
  }
  bool keys;
  int resets = 0;
  int waits = 0;
};

TEST(BatchCommands, HowAChildEnded) {
  ScratchFolder folder{"lumavex-batch"};
  folder.Write("exits", "#!/bin/sh\nexit 3\n", true);
  // The child must get SIGINT's default action back although the interpreter ignores it.
  folder.Write("interrupted", "#!/bin/sh\nkill -INT $$\nexit 0\n", true);
  folder.Write("killed", "#!/bin/sh\nkill -KILL $$\nexit 0\n", true);
  folder.Write("garbage", "not a program\n", true);
  struct Case {
    const char* name;
    ChildEnd expected;
    int status;
  };
  const Case cases[] = {
      {"exits", ChildEnd::Exited, 3},
      {"interrupted", ChildEnd::Interrupted, 128 + SIGINT},
      {"killed", ChildEnd::Killed, 128 + SIGKILL},
      {"garbage", ChildEnd::NotStarted, 0},
      {"missing", ChildEnd::NotStarted, 0},
  };
  struct sigaction mine {};
  mine.sa_handler = [](int) {};
  sigemptyset(&mine.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGINT, &mine, &before), 0);
  // Started by something that ignores SIGCHLD, the interpreter still learns how a child ended.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction childBefore {};
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &childBefore), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      platform::PassedSignals signals;
      const platform::ChildResult result = platform::RunChild(HostCommand{folder.Host(c.name), {c.name}}, signals);
      EXPECT_EQ(result.end, c.expected);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(signals.received(), 0);
    }
    struct sigaction after {};
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, mine.sa_handler) << "the interpreter's own SIGINT action is back";
    ::sigaction(SIGCHLD, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
  }
  ::sigaction(SIGINT, &before, nullptr);
  ::sigaction(SIGCHLD, &childBefore, nullptr);
}

// What is sent to the interpreter while a command runs goes on to the command; the first
// such signal is kept for the interpreter's own end. A command that ignores it is killed
// after the grace time. A command that obeys has a grace far longer than it needs, however
// busy the host; the one that ignores the signal a short one, which it always sits out.
TEST(BatchCommands, SignalsSentToTheInterpreterGoOnToTheCommand) {
  ScratchFolder folder{"lumavex-batch"};
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    std::string script;
    int signo;
    int status;
    milliseconds grace;
  };
  const Case cases[] = {
      {"SIGTERM", "kill -TERM $PPID\nexec sleep 30\n", SIGTERM, 128 + SIGTERM, milliseconds(20000)},
      {"SIGHUP", "kill -HUP $PPID\nexec sleep 30\n", SIGHUP, 128 + SIGHUP, milliseconds(20000)},
      {"SIGINT sent by kill", "kill -INT $PPID\nexec sleep 30\n", SIGINT, 128 + SIGINT, milliseconds(20000)},
      {"SIGTERM ignored by the command", "trap '' TERM\nkill -TERM $PPID\nexec sleep 30\n", SIGTERM, 128 + SIGKILL,
       milliseconds(300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("cmd", "#!/bin/sh\n" + c.script, true);
    const auto started = std::chrono::steady_clock::now();
    platform::PassedSignals signals(c.grace);
    const platform::ChildResult result = platform::RunChild(HostCommand{folder.Host("cmd"), {"cmd"}}, signals);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(signals.received(), c.signo);
    const auto took = std::chrono::steady_clock::now() - started;
    if (c.status == 128 + SIGKILL) {
      EXPECT_GE(took, c.grace);
    } else {
      EXPECT_LT(took, c.grace);
    }
  }
}

// The whole of a signal sent to the interpreter, in a child that it ends: the command gets
// it, the terminal is reset when the command died of it (not when it ended by itself, having
// put the terminal back), and the interpreter ends by the same signal.
TEST(BatchCommandsDeathTest, ASignalSentToTheInterpreterEndsItByThatSignal) {
  struct ReportedTerminal : platform::CommandTerminal {
    void Reset() override { std::fputs("terminal reset\n", stderr); }
    bool TakesKeys() override { return false; }
    std::string ReadKey() override { return {}; }
  };
  ScratchFolder folder{"lumavex-batch"};
  folder.Write("bin/dies", "#!/bin/sh\nkill -HUP $PPID\nexec sleep 30\n", true);
  // The sleep is started before the signal is asked for, so that the trap always has it.
  folder.Write("bin/exits", "#!/bin/sh\nsleep 30 &\ntrap 'kill $!; exit 143' TERM\nkill -TERM $PPID\nwait\n", true);
  platform::Dos dos(platform::DosSettings{});
  const auto run = [&](const char* command) {
    std::ostringstream out;
    ReportedTerminal terminal;
    platform::HostCommandRunner runner(dos, HostCommands{"", folder.Host("bin"), folder.Host("bin/") + command, ""},
                                       out, terminal);
    runner.Run("edit", "");
    std::fputs("the interpreter went on\n", stderr);
    std::exit(0);
  };
  EXPECT_EXIT(run("dies"), ::testing::KilledBySignal(SIGHUP), "^terminal reset\n$");
  EXPECT_EXIT(run("exits"), ::testing::KilledBySignal(SIGTERM), "^$");
}

// The DOS layer catches SIGXFSZ (a write past the file-size limit is Disk full), but what it
// starts must meet the limit as usual: neither caught nor ignored there.
TEST(BatchCommands, ChildrenGetTheFileSizeSignalsDefault) {
  ScratchFolder folder{"lumavex-batch"};
  platform::DosSettings settings;
  settings.lpt1 = "|exec cat /proc/self/status > '" + folder.Host("printer") + "'";
  platform::Dos dos(settings);
  const auto dispositionBits = [](const std::string& status, const std::string& field) {
    const std::size_t at = status.find("\n" + field + ":\t");
    if (at == std::string::npos) return ~0ULL;
    return std::stoull(status.substr(at + field.size() + 3, 16), nullptr, 16);
  };
  const unsigned long long bit = 1ULL << (SIGXFSZ - 1);

  {
    platform::PassedSignals signals;
    platform::RunChild(HostCommand{"/bin/sh", {"sh", "-c", "exec cat /proc/self/status > '" + folder.Host("child") + "'"}},
                       signals);
  }
  dos.Open("LPT1", platform::OpenMode::Output, 1);
  dos.Close(1);
  for (const char* started : {"child", "printer"}) {
    const std::string status = folder.Read(started);
    EXPECT_EQ(dispositionBits(status, "SigIgn") & bit, 0U) << started;
    EXPECT_EQ(dispositionBits(status, "SigCgt") & bit, 0U) << started;
  }
}

// A drive folder whose host path holds blanks, quotes and shell syntax: edit hands the
// editor the host path as one argument, and nothing in it is run.
TEST(BatchCommands, EditGivesTheEditorOneHostPathPerFile) {
  ScratchFolder folder{"lumavex-batch"};
  const std::string drive = folder.Host("dr ive;$(touch PWNED)'\"`touch PWNED2`");
  std::filesystem::create_directories(drive);
  folder.Write("record.sh",
                   "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + folder.Host("record.txt") + "'\n", true);
  platform::DosSettings settings;
  settings.driveFolders['C' - 'A'] = drive;
  platform::Dos dos(settings);
  std::filesystem::create_directories(drive + "/work");
  folder.Write("dr ive;$(touch PWNED)'\"`touch PWNED2`/work/notes.txt", "x\r\n");

  struct Case {
    const char* name;
    std::string arguments;
    std::string recorded;  // what the editor got, appended to record.txt
    std::string printed;
  };
  const Case cases[] = {
      {"an existing file under another case", "c:\\Work\\NOTES.TXT", "1\n" + drive + "/work/notes.txt\n", ""},
      {"a file not there yet gets its would-be path", "C:\\WORK\\NEW.TXT", "1\n" + drive + "/work/NEW.TXT\n", ""},
      {"two files, two arguments", "C:\\A.TXT C:\\WORK\\B.TXT",
       "2\n" + drive + "/A.TXT\n" + drive + "/work/B.TXT\n", ""},
      {"a folder that does not exist stops the editor", "C:\\NODIR\\X.TXT", "", "Path not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder.Host("record.txt"));
    std::ostringstream out;
    CountedTerminal terminal;
    platform::HostCommandRunner runner(dos, HostCommands{"", "", folder.Host("record.sh"), ""}, out, terminal);
    EXPECT_EQ(runner.Run("EDIT", c.arguments), CommandRunner::Outcome::Done);
    EXPECT_EQ(folder.Read("record.txt"), c.recorded);
    EXPECT_EQ(out.str(), c.printed);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Host("PWNED")));
  EXPECT_FALSE(std::filesystem::exists(drive + "/PWNED"));
  EXPECT_FALSE(std::filesystem::exists("PWNED2"));

  std::ostringstream out;
  CountedTerminal terminal;
  platform::HostCommandRunner runner(dos, HostCommands{"", "", "", ""}, out, terminal);
  EXPECT_EQ(runner.Run("dir", ""), CommandRunner::Outcome::NotFound);
}

// With no editor at all, edit says so; at a terminal it waits for a key before the batch
// file goes on (to start the program over the message), elsewhere it does not wait.
TEST(BatchCommands, EditWithoutAnEditorSaysSoAndWaitsForAKeyAtATerminal) {
  ScratchFolder folder{"lumavex-batch"};
  platform::Dos dos(platform::DosSettings{});
  for (const bool keys : {true, false}) {
    SCOPED_TRACE(keys ? "at a terminal" : "input not a terminal");
    std::ostringstream out;
    CountedTerminal terminal(keys);
    platform::HostCommandRunner runner(dos, HostCommands{"", folder.Host("empty"), "noeditor", ""}, out, terminal);
    EXPECT_EQ(runner.Run("edit", "C:\\A.TXT"), CommandRunner::Outcome::Done);
    EXPECT_EQ(runner.LastStatus(), 127);
    EXPECT_EQ(out.str(), keys ? "No editor found: set VISUAL or EDITOR\nPress any key to continue . . .\n"
                              : "No editor found: set VISUAL or EDITOR\n");
    EXPECT_EQ(terminal.waits, keys ? 1 : 0);
  }
}

// The terminal is put back after a command that a signal ended, before anything else, and
// only then; the command's status is the runner's last status either way.
TEST(BatchCommands, ACommandEndedByASignalHasTheTerminalReset) {
  ScratchFolder folder{"lumavex-batch"};
  folder.Write("bin/kctwrx09", "#!/bin/sh\n[ \"$1\" = die ] && kill -KILL $$\nexit \"$1\"\n", true);
  platform::Dos dos(platform::DosSettings{});
  std::ostringstream out;
  CountedTerminal terminal;
  platform::HostCommandRunner runner(dos, HostCommands{"", folder.Host("bin"), "", ""}, out, terminal);
  EXPECT_EQ(runner.Run("kctwrx09", "5"), CommandRunner::Outcome::Done);
  EXPECT_EQ(runner.LastStatus(), 5);
  EXPECT_EQ(terminal.resets, 0);
  EXPECT_EQ(runner.Run("kctwrx09", "die"), CommandRunner::Outcome::Killed);
  EXPECT_EQ(runner.LastStatus(), 128 + SIGKILL);
  EXPECT_EQ(terminal.resets, 1);
}

}  // namespace
