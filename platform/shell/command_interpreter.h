// The command interpreter's batch loop: it keeps the byte offset of the next line, asks the
// reader for that line before every command, and runs the internal commands (ECHO, REM,
// GOTO, labels) itself. Everything else is an external command, handed to a CommandRunner.
// No variables, pipes or redirection: a line is one command and its argument text.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "platform/shell/batch_reader.h"
#include "platform/shell/command_terminal.h"

namespace platform {

class CommandRunner {
 public:
  enum class Outcome {
    Done,         // the command ran (whatever its exit status)
    NotFound,     // no such command: the interpreter says "Bad command or file name"
    Interrupted,  // it was ended by Ctrl+C
    Killed,       // it was ended by another signal: the batch file ends there
  };
  virtual ~CommandRunner() = default;
  // The current drive and directory, "C:\DOCS", for the prompt.
  virtual std::string CurrentDirectory() = 0;
  // `name` as written in the batch file (any case); `arguments` the rest of the line.
  virtual Outcome Run(const std::string& name, const std::string& arguments) = 0;
  // The status of the last command that ran: its exit code, or 128 and the number of the
  // signal that ended it. The batch file's end gives it as the interpreter's exit code.
  virtual int LastStatus() const { return 0; }
};

// Exit codes of RunBatch, when the batch file does not run to its end; at its end the code
// is the status of the last command that ran (0 when none did).
namespace batch_exit {
inline constexpr int kNormal = 0;
inline constexpr int kAborted = 1;      // "Label not found", "Batch file missing"
inline constexpr int kTerminated = 130;  // the user answered Y after Ctrl+C
}  // namespace batch_exit

class CommandInterpreter {
 public:
  // Messages and echoes go to `out`. The "Terminate batch job" answer is one key of
  // `terminal` when it takes keys, else a line read from `in`.
  CommandInterpreter(CommandRunner& runner, std::ostream& out, std::istream& in, CommandTerminal& terminal)
      : runner_(runner), out_(out), in_(in), terminal_(terminal) {}

  // Runs the batch file from its first line to its end, with echo on at the start.
  int RunBatch(BatchReader& reader);

 private:
  enum class Step { Next, Stop };
  Step Execute(BatchReader& reader, const std::string& line);
  Step Goto(BatchReader& reader, const std::string& arguments);
  void Echo(const std::string& arguments, bool dotForm);
  bool TerminateAsked();
  bool TerminateKeyed();
  bool TerminateTyped();

  CommandRunner& runner_;
  std::ostream& out_;
  std::istream& in_;
  CommandTerminal& terminal_;
  bool echo_ = true;
  std::int64_t offset_ = 0;
  int exitCode_ = batch_exit::kNormal;
};

}  // namespace platform
