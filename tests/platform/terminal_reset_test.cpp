// lumavex's reset when its process group is not the terminal's foreground (its stopped command
// was killed, and the shell has the terminal): it touches nothing, so it never stops on SIGTTOU.
#include "platform/terminal/terminal_reset.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// The child's codes, read by the test.
constexpr int kUntouched = 0;
constexpr int kStopped = 1;
constexpr int kModesChanged = 2;
constexpr int kSetUpFailed = 3;

// In a session of its own on the pty: the session leader holds the foreground and takes the
// terminal raw, as the shell's line editor does; the reset runs in a background group of it.
int ResetFromTheBackground(const std::string& slave) {
  if (setsid() < 0) return kSetUpFailed;
  const int tty = open(slave.c_str(), O_RDWR);  // the session's controlling terminal
  if (tty < 0) return kSetUpFailed;
  int saved[2];
  int raw[2];
  if (pipe(saved) != 0 || pipe(raw) != 0) return kSetUpFailed;
  const pid_t lumavex = fork();
  if (lumavex < 0) return kSetUpFailed;
  if (lumavex == 0) {
    setpgid(0, 0);
    signal(SIGTTOU, SIG_DFL);
    setenv("TERM", "xterm-256color", 1);
    platform::TerminalReset reset(tty, tty);
    char byte = 's';
    if (write(saved[1], &byte, 1) != 1 || read(raw[0], &byte, 1) != 1) _exit(kSetUpFailed);
    reset.Reset();
    _exit(kUntouched);
  }
  setpgid(lumavex, lumavex);  // before the reset runs, whichever of the two goes first
  char byte = 0;
  if (read(saved[0], &byte, 1) != 1) return kSetUpFailed;
  termios modes{};
  tcgetattr(tty, &modes);
  cfmakeraw(&modes);
  tcsetattr(tty, TCSANOW, &modes);
  if (write(raw[1], &byte, 1) != 1) return kSetUpFailed;
  int status = 0;
  if (waitpid(lumavex, &status, WUNTRACED) != lumavex) return kSetUpFailed;
  if (WIFSTOPPED(status)) {
    kill(lumavex, SIGKILL);
    waitpid(lumavex, &status, 0);
    return kStopped;
  }
  termios now{};
  tcgetattr(tty, &now);
  if ((now.c_lflag & ICANON) != 0) return kModesChanged;
  return WIFEXITED(status) ? WEXITSTATUS(status) : kSetUpFailed;
}

TEST(TerminalReset, FromTheBackgroundTouchesNothingAndNeverStops) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const pid_t session = fork();
  ASSERT_GE(session, 0);
  if (session == 0) _exit(ResetFromTheBackground(slave));
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pid_t got = 0;
  while ((got = waitpid(session, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    usleep(10'000);
  }
  if (got == 0) {
    kill(session, SIGKILL);
    waitpid(session, &status, 0);
    close(master);
    FAIL() << "no end within 10 s";
  }
  close(master);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_NE(WEXITSTATUS(status), kStopped) << "stopped on SIGTTOU";
  EXPECT_NE(WEXITSTATUS(status), kModesChanged) << "set the modes from the background";
  EXPECT_EQ(WEXITSTATUS(status), kUntouched);
}

}  // namespace
