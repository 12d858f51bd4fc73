// The external commands that lumavex knows: `kctwrx09` (the program, next to lumavex or on
// PATH) and `edit` (the host's editor on the host path of its DOS argument). Each runs as a
// child with the terminal as it is, and the interpreter waits for it; Ctrl+C meanwhile
// reaches only the child, and a signal sent to lumavex goes on to it and then ends lumavex.
// Arguments go straight into the child's argv, never through a shell.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/command_terminal.h"
#include "platform/shell/passed_signals.h"

namespace platform {

// What the host says about where programs are.
struct HostCommands {
  std::string programFolder;  // the folder lumavex lies in, searched first for kctwrx09
  std::string path;           // $PATH
  std::string visual;         // $VISUAL
  std::string editor;         // $EDITOR
  static HostCommands FromEnvironment();
};

// A program name as the host finds it: a name with a slash is taken as it stands, any other
// is looked up in the PATH folders; nothing when no executable file is there.
std::optional<std::string> FindHostProgram(const std::string& name, const std::string& path);

// A host program to start and its argv (argv[0] included).
struct HostCommand {
  std::string program;
  std::vector<std::string> argv;
};

// The editor, before the files are added: the words of $VISUAL, else of $EDITOR, else nano,
// else vi, the first whose program is found. The words are split at blanks, not by a shell.
std::optional<HostCommand> EditorCommand(const HostCommands& host);
// kctwrx09: next to lumavex, else on PATH.
std::optional<HostCommand> ProgramCommand(const HostCommands& host);

// How a child ended, as far as the interpreter cares: by itself, by Ctrl+C, by another
// signal, or not at all; and its status as a shell gives it (the exit code, or 128 and the
// signal's number).
enum class ChildEnd { Exited, Interrupted, Killed, NotStarted };
struct ChildResult {
  ChildEnd end = ChildEnd::NotStarted;
  int status = 0;
};
// Starts the command as a child and waits for it, within the scope of `signals` (what is
// sent to lumavex meanwhile goes on to the child; the child gets lumavex's own actions).
ChildResult RunChild(const HostCommand& command, PassedSignals& signals);

class HostCommandRunner : public CommandRunner {
 public:
  // DOS errors about edit's argument are printed to `out`. The terminal is reset after a
  // command that a signal ended, also before lumavex ends by a signal sent to it.
  HostCommandRunner(Dos& dos, HostCommands host, std::ostream& out, CommandTerminal& terminal)
      : dos_(dos), host_(std::move(host)), out_(out), terminal_(terminal) {}

  std::string CurrentDirectory() override { return dos_.CurrentDirectory(); }
  Outcome Run(const std::string& name, const std::string& arguments) override;
  int LastStatus() const override { return lastStatus_; }

 private:
  Outcome RunProgram(const std::string& arguments);
  Outcome RunEditor(const std::string& arguments);
  Outcome Start(const HostCommand& command);

  Dos& dos_;
  HostCommands host_;
  std::ostream& out_;
  CommandTerminal& terminal_;
  int lastStatus_ = 0;
};

}  // namespace platform
