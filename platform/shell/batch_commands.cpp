// Finding and starting the external commands. A child gets lumavex's terminal and standard
// streams unchanged; a pipe that closes on exec tells the parent whether the exec worked,
// so a program that cannot start is "Bad command or file name" like one that is not there.
#include "platform/shell/batch_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string_view>

#include "platform/base/errors.h"

namespace platform {

namespace {
constexpr std::string_view kBlanks = " \t";
// The status of an edit that found no editor: a shell's for a command it cannot find.
constexpr int kNoEditorStatus = 127;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(kBlanks, at)) != std::string_view::npos) {
    const std::size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The words of a command setting with its program found, or nothing.
std::optional<HostCommand> CommandFromWords(std::vector<std::string> words, const std::string& path) {
  if (words.empty()) return std::nullopt;
  const std::optional<std::string> program = FindHostProgram(words.front(), path);
  if (!program) return std::nullopt;
  return HostCommand{*program, std::move(words)};
}
}  // namespace

HostCommands HostCommands::FromEnvironment() {
  HostCommands host;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) host.programFolder = self.parent_path().string();
  host.path = std::getenv("PATH") != nullptr ? Environment("PATH") : std::string("/usr/bin:/bin");
  host.visual = Environment("VISUAL");
  host.editor = Environment("EDITOR");
  return host;
}

std::optional<std::string> FindHostProgram(const std::string& name, const std::string& path) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (IsExecutableFile(name)) return name;
    return std::nullopt;
  }
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = std::min(path.find(':', at), path.size());
    // An empty PATH entry is the current directory, as for every other host program.
    const std::string folder = end > at ? path.substr(at, end - at) : std::string(".");
    const std::string candidate = folder + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (end == path.size()) return std::nullopt;
    at = end + 1;
  }
}

std::optional<HostCommand> EditorCommand(const HostCommands& host) {
  for (const std::string& setting : {host.visual, host.editor, std::string("nano"), std::string("vi")}) {
    if (std::optional<HostCommand> command = CommandFromWords(Words(setting), host.path)) return command;
  }
  return std::nullopt;
}

std::optional<HostCommand> ProgramCommand(const HostCommands& host) {
  const std::string name = "kctwrx09";
  if (!host.programFolder.empty()) {
    const std::string beside = host.programFolder + "/" + name;
    if (IsExecutableFile(beside)) return HostCommand{beside, {name}};
  }
  if (std::optional<std::string> program = FindHostProgram(name, host.path)) {
    return HostCommand{*program, {name}};
  }
  return std::nullopt;
}

ChildResult RunChild(const HostCommand& command, PassedSignals& signals) {
  std::vector<char*> argv;
  for (const std::string& word : command.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {};
  std::fflush(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    signals.RestoreInChild();
    ::close(report[0]);
    ::execv(command.program.c_str(), argv.data());
    const int failure = errno;
    [[maybe_unused]] const ssize_t written = ::write(report[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(report[1]);
  ChildResult result;
  if (pid > 0) {
    int failure = 0;
    ssize_t got;
    do {
      got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    const int status = signals.Wait(pid);
    if (got == static_cast<ssize_t>(sizeof failure)) {
      result.end = ChildEnd::NotStarted;
    } else if (WIFSIGNALED(status)) {
      result.end = WTERMSIG(status) == SIGINT ? ChildEnd::Interrupted : ChildEnd::Killed;
      result.status = 128 + WTERMSIG(status);
    } else {
      result.end = ChildEnd::Exited;
      result.status = WEXITSTATUS(status);
    }
  }
  ::close(report[0]);
  return result;
}

CommandRunner::Outcome HostCommandRunner::Run(const std::string& name, const std::string& arguments) {
  const std::string command = Upper(name);
  if (command == "KCTWRX09") return RunProgram(arguments);
  if (command == "EDIT") return RunEditor(arguments);
  return Outcome::NotFound;
}

CommandRunner::Outcome HostCommandRunner::RunProgram(const std::string& arguments) {
  std::optional<HostCommand> command = ProgramCommand(host_);
  if (!command) return Outcome::NotFound;
  for (std::string& word : Words(arguments)) command->argv.push_back(std::move(word));
  return Start(*command);
}

// Every word of edit's argument is a DOS file name, given to the editor as the host path it
// resolves to (a file that does not exist yet as the path it would be made at).
CommandRunner::Outcome HostCommandRunner::RunEditor(const std::string& arguments) {
  std::optional<HostCommand> command = EditorCommand(host_);
  if (!command) {
    // Said where it can be read: the batch file goes on to start the program over it, so
    // at a terminal the message waits for a key first.
    out_ << "No editor found: set VISUAL or EDITOR\n";
    if (terminal_.TakesKeys()) {
      out_ << "Press any key to continue . . ." << std::flush;
      terminal_.ReadKey();
      out_ << '\n';
    }
    lastStatus_ = kNoEditorStatus;
    return Outcome::Done;
  }
  for (const std::string& file : Words(arguments)) {
    try {
      command->argv.push_back(dos_.HostPath(file));
    } catch (const RuntimeError& error) {
      out_ << ErrorText(error.number()) << '\n';
      return Outcome::Done;
    }
  }
  return Start(*command);
}

CommandRunner::Outcome HostCommandRunner::Start(const HostCommand& command) {
  PassedSignals signals;
  const ChildResult result = RunChild(command, signals);
  // A command that a signal ended had no chance to put the terminal back; the next line
  // must not be read (or the next command started, or the caller's shell prompt shown) in
  // whatever modes it left. One that ended by itself put it back, and is left as it is: the
  // reset's leaving of the alternate screen would move the cursor to where it stood before.
  if (result.end == ChildEnd::Interrupted || result.end == ChildEnd::Killed) terminal_.Reset();
  if (signals.received() != 0) signals.EndByReceived();
  switch (result.end) {
    case ChildEnd::NotStarted:
      return Outcome::NotFound;
    case ChildEnd::Exited:
      lastStatus_ = result.status;
      return Outcome::Done;
    case ChildEnd::Interrupted:
      lastStatus_ = result.status;
      return Outcome::Interrupted;
    case ChildEnd::Killed:
      lastStatus_ = result.status;
      return Outcome::Killed;
  }
  return Outcome::NotFound;
}

}  // namespace platform
