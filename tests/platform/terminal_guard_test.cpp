// The stop handler where no shell can continue the program: in an orphaned process group the
// kernel discards the stop, and the program takes its terminal back at once instead of
// staying stopped for good.
#include "platform/terminal/terminal_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

namespace terminal_guard = platform::terminal_guard;

TEST(TerminalGuard, AStopWhereNoShellCanContinueTakesTheTerminalBackAtOnce) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A session of its own: its process group has no member whose parent is in another
    // group of the session, so it is orphaned, as a program is whose shell has gone.
    setsid();
    const int tty = open(slave.c_str(), O_RDWR);  // the session's controlling terminal
    termios program{};
    tcgetattr(tty, &program);
    cfmakeraw(&program);
    terminal_guard::Arm(tty, tty);
    terminal_guard::SetStopBytes("<stop>");
    terminal_guard::SetContinueBytes("<continue>", program);
    tcsetattr(tty, TCSANOW, &program);
    raise(SIGTSTP);
    termios now{};
    tcgetattr(tty, &now);
    const bool back = terminal_guard::TakeContinued() && !terminal_guard::Suspended() && (now.c_lflag & ICANON) == 0;
    const std::string said = back ? "<running again>" : "<not taken back>";
    [[maybe_unused]] const ssize_t n = write(tty, said.data(), said.size());
    tcdrain(tty);
    _exit(0);
  }
  std::string shown;
  int status = 0;
  bool stopped = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline && shown.find("again>") == std::string::npos &&
         shown.find("back>") == std::string::npos) {
    pollfd out{master, POLLIN, 0};
    if (poll(&out, 1, 50) > 0) {
      char buffer[256];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
    }
    if (waitpid(child, &status, WNOHANG | WUNTRACED) == child && WIFSTOPPED(status)) {
      stopped = true;
      break;
    }
  }
  EXPECT_FALSE(stopped) << "the program stayed stopped where nobody can continue it";
  EXPECT_EQ(shown, "<stop><continue><running again>");
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  close(master);
}

}  // namespace
