// A terminal that nobody reads (a stalled connection, a frozen emulator) and that holds as
// much as it can take: what the program's handlers and lumavex's reset write to it must
// still come to an end, on the blocking descriptor the process shares with its shell.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/terminal_reset.h"

namespace {

namespace terminal_guard = platform::terminal_guard;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

class StalledTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
  }
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(master_);
  }

  // Runs `body` in a child on the terminal (blocking, as a shell leaves it); the master is
  // never read.
  void Start(const std::function<void(int tty)>& body) {
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      const int tty = open(slave_.c_str(), O_RDWR | O_NOCTTY);
      if (tty < 0) _exit(99);
      body(tty);
      _exit(0);
    }
  }

  // The child's wait status once it ended, or nothing when it still runs after `limit`.
  std::optional<int> EndWithin(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < deadline) {
      if (waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        return status;
      }
      usleep(10'000);
    }
    return std::nullopt;
  }

  // The child sleeps in the kernel (state S in /proc): blocked in a write to the full terminal.
  bool Blocked() {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    const std::string statPath = "/proc/" + std::to_string(child_) + "/stat";
    while (Clock::now() < deadline) {
      usleep(50'000);
      char buffer[512] = {};
      const int fd = open(statPath.c_str(), O_RDONLY);
      if (fd < 0) return false;
      const ssize_t n = read(fd, buffer, sizeof buffer - 1);
      close(fd);
      const std::string stat(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
      const std::size_t paren = stat.rfind(')');
      if (paren != std::string::npos && stat.compare(paren, 3, ") S") == 0) return true;
    }
    return false;
  }

  int master_ = -1;
  std::string slave_;
  pid_t child_ = -1;
};

// Until the terminal takes no more.
void Fill(int tty) {
  const int filler = open(ttyname(tty), O_WRONLY | O_NONBLOCK | O_NOCTTY);
  const std::string chunk(4096, 'x');
  while (write(filler, chunk.data(), chunk.size()) > 0 || errno == EINTR) {
  }
  close(filler);
}

// Killed while its frame writes are blocked, the program ends by the signal, its restore
// given up after a bounded wait.
TEST_F(StalledTerminal, AnEndingSignalEndsTheProgramWhoseWritesAreBlocked) {
  Start([](int tty) {
    terminal_guard::Arm(tty, tty);
    // More than any terminal's buffer holds.
    terminal_guard::SetLeaveBytes(std::string(200'000, 'l'));
    Fill(tty);
    // ThreadSanitizer holds a signal that comes in its write wrapper until the wrapper
    // returns, which a blocked write never does; in its poll wrapper the handler runs at
    // once. There the program waits in poll for the terminal to take more, and fills what
    // it took: the handler's write to the full terminal is the same.
    if (kThreadSanitizer) {
      for (;;) {
        pollfd out{tty, POLLOUT, 0};
        poll(&out, 1, -1);
        Fill(tty);
      }
    }
    const std::string frame(4096, 'f');
    for (;;) [[maybe_unused]] const ssize_t n = write(tty, frame.data(), frame.size());
  });
  ASSERT_TRUE(Blocked());
  const auto sent = Clock::now();
  kill(child_, SIGTERM);
  const std::optional<int> status = EndWithin(std::chrono::seconds(10));
  ASSERT_TRUE(status) << "still in the handler's write 10 s after SIGTERM";
  EXPECT_LT(Clock::now() - sent, std::chrono::seconds(5));
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
}

// A second signal while a handler is still writing its bytes to the full terminal waits for
// that handler: the modes found come back, and the first signal is the one that ends it (a
// stop first is continued, then the end it held off restores again).
TEST_F(StalledTerminal, ASecondSignalDuringARestoreWaitsForIt) {
  struct Case {
    const char* name;
    int first;
    int second;
    int endsBy;
    bool stops;
  };
  const std::vector<Case> cases = {
      {"SIGTERM, then SIGINT", SIGTERM, SIGINT, SIGTERM, false},
      {"SIGHUP, then a stop", SIGHUP, SIGTSTP, SIGHUP, false},
      {"a crash, then SIGTERM", SIGQUIT, SIGTERM, SIGQUIT, false},
      {"a stop, then SIGTERM", SIGTSTP, SIGTERM, SIGTERM, true},
  };
  const int watch = open(slave_.c_str(), O_RDWR | O_NOCTTY);  // the test's view of the terminal
  ASSERT_GE(watch, 0);
  termios found{};
  ASSERT_EQ(tcgetattr(watch, &found), 0);
  ASSERT_TRUE((found.c_lflag & ICANON) != 0 && (found.c_lflag & ECHO) != 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    Start([&ready](int tty) {
      setpgid(0, 0);  // a stop stops this group alone
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      terminal_guard::Arm(tty, tty);
      terminal_guard::SetLeaveBytes(std::string(200'000, 'l'));
      terminal_guard::SetStopBytes(std::string(200'000, 's'));
      termios raw{};
      tcgetattr(tty, &raw);
      cfmakeraw(&raw);
      tcsetattr(tty, TCSANOW, &raw);
      Fill(tty);
      [[maybe_unused]] const ssize_t n = write(ready[1], "r", 1);
      for (;;) pause();
    });
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    kill(child_, c.first);
    usleep(200'000);
    kill(child_, c.second);
    bool stopped = false;
    std::optional<int> status;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!status && Clock::now() < deadline) {
      int wait = 0;
      if (waitpid(child_, &wait, WNOHANG | WUNTRACED) != child_) {
        usleep(10'000);
      } else if (WIFSTOPPED(wait)) {
        stopped = true;
        kill(child_, SIGCONT);
      } else {
        status = wait;
        child_ = -1;
      }
    }
    ASSERT_TRUE(status) << "still running 5 s later";
    EXPECT_EQ(stopped, c.stops);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.endsBy) << *status;
    termios now{};
    ASSERT_EQ(tcgetattr(watch, &now), 0);
    EXPECT_TRUE((now.c_lflag & ICANON) != 0 && (now.c_lflag & ECHO) != 0) << "left raw";
    tcflush(watch, TCIOFLUSH);  // the next case starts from the modes found and an empty terminal
    tcsetattr(watch, TCSANOW, &found);
  }
  close(watch);
}

// lumavex's reset after a command that died, on a full terminal: given up after a bounded
// wait, the saved modes are back all the same. The reset is timed from its start, which the
// child tells through a pipe, not from the child's own start.
TEST_F(StalledTerminal, TheResetAfterADeadCommandComesToAnEnd) {
  int resetting[2];
  ASSERT_EQ(pipe2(resetting, O_CLOEXEC), 0);
  Start([&](int tty) {
    setenv("TERM", "xterm-256color", 1);
    platform::TerminalReset reset(tty, tty);
    termios raw{};
    tcgetattr(tty, &raw);
    cfmakeraw(&raw);
    tcsetattr(tty, TCSANOW, &raw);
    Fill(tty);
    [[maybe_unused]] const ssize_t told = write(resetting[1], "r", 1);
    reset.Reset();
    termios now{};
    tcgetattr(tty, &now);
    _exit((now.c_lflag & ICANON) != 0 ? 0 : 1);
  });
  close(resetting[1]);
  char told = 0;
  [[maybe_unused]] const ssize_t got = read(resetting[0], &told, 1);  // nothing when the child died first
  close(resetting[0]);
  const auto started = Clock::now();
  const std::optional<int> status = EndWithin(std::chrono::seconds(10));
  ASSERT_TRUE(status) << "still in the reset's write 10 s later";
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "modes back: " << *status;
}

}  // namespace
