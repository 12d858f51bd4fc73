// The printer command at a timeout: everything it started is ended, also processes that left
// its process group and session; a command that ends in time is not chased. The jobs run in
// a child process, so that the test's own process is never the printer's parent and the
// child can tell whether the program's process was made a subreaper.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos_printer.h"
#include "support/error_of.h"
#include "support/temp_drives.h"

namespace {

using namespace std::string_literals;

using testing_support::ErrorOf;
using testing_support::TempDrives;

// The pid a process of a command wrote, or 0 when it wrote none within half a minute.
pid_t Recorded(const std::string& pidFile) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    std::ifstream in(pidFile);
    const std::string pid{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (pid.ends_with('\n')) return static_cast<pid_t>(std::stol(pid));
    if (std::chrono::steady_clock::now() >= until) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Whether a process still runs (a zombie has ended).
bool Running(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// Whether it has ended within half a minute: signalled, a process takes a moment to die.
bool EndsSoon(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Running(pid) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !Running(pid);
}

// Runs the jobs in a child process; what went otherwise than expected there, as text.
template <class Jobs>
std::string InChild(Jobs jobs) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const std::string problems = jobs();
    (void)!::write(report[1], problems.data(), problems.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string problems;
  char buffer[256];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) problems.append(buffer, static_cast<std::size_t>(got));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) problems += "the child did not end by itself";
  return problems;
}

// Each job goes out once the process that leaves has started, so a short timeout, which
// the job must run into, never comes before it; the command that ends in time has one far
// longer than it needs.
TEST(PrinterCommand, AtATimeoutEverythingItStartedIsEndedAndACommandThatEndsInTimeIsNotChased) {
  TempDrives drives;
  const std::string out = drives.outside();
  // A process that writes its pid to a file, then sleeps long, in a session of its own.
  const auto escaping = [&](const std::string& name) {
    return "setsid -f sh -c 'echo $$ > " + out + "/" + name + "; exec sleep 1000'";
  };
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    std::string setting;
    std::size_t bytes;   // a mebibyte is more than a pipe holds: a printer that never reads times out
    milliseconds timeout;
    int writeError;
    int closeError;
    const char* process;  // the file with the pid of the process that left
    bool ended;           // whether that process is ended
  };
  const std::vector<Case> cases = {
      {"the command ends at once, what it left never reads", "|"s + escaping("left"), 1 << 20, milliseconds(300), 24,
       0, "left", true},
      {"the command never reads, a daemon it started left", "|("s + escaping("daemon") + " &); exec sleep 1000",
       1 << 20, milliseconds(300), 24, 0, "daemon", true},
      {"the command does not end after the job", "|"s + escaping("late") + "; cat > /dev/null; exec sleep 1000", 10,
       milliseconds(300), 0, 24, "late", true},
      {"the command ends in time", "|"s + escaping("after") + "; cat > /dev/null", 10, milliseconds(20000), 0, 0,
       "after", false},
  };
  const std::string problems = InChild([&] {
    std::string found;
    for (const Case& c : cases) {
      const std::string name = std::string(c.name) + ": ";
      std::unique_ptr<platform::Printer> printer;
      const int openError = ErrorOf([&] { printer = platform::Printer::Open(c.setting, c.timeout, nullptr); });
      if (openError != 0) {
        found += name + "open gave " + std::to_string(openError) + "\n";
        continue;
      }
      if (Recorded(out + "/" + c.process) == 0) found += name + "the process that leaves did not start\n";
      const int writeError = ErrorOf([&] { printer->Write(std::string(c.bytes, 'x'), nullptr); });
      const int closeError = ErrorOf([&] { printer->Close(); });
      if (writeError != c.writeError || closeError != c.closeError) {
        found += name + "write gave " + std::to_string(writeError) + ", close " + std::to_string(closeError) + "\n";
      }
    }
    int subreaper = 0;
    if (::prctl(PR_GET_CHILD_SUBREAPER, &subreaper) != 0 || subreaper != 0) found += "the program is a subreaper\n";
    return found;
  });
  EXPECT_EQ(problems, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = Recorded(out + "/" + c.process);
    ASSERT_NE(pid, 0) << "the process had started";
    if (c.ended) {
      EXPECT_TRUE(EndsSoon(pid));
    } else {
      EXPECT_TRUE(Running(pid));
    }
    if (Running(pid)) ::kill(pid, SIGKILL);
  }
}

}  // namespace
