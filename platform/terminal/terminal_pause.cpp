// A signal that would end the process while the line discipline is off (SIGTERM, SIGHUP, a
// SIGINT or SIGQUIT sent by another process) is held and watched through a signalfd, so the
// modes come back first; it is then delivered as it would have been. One that the process
// ignores (nohup's SIGHUP) is not watched: it would end the wait as a key does.
#include "platform/terminal/terminal_pause.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "platform/base/signals.h"

namespace platform {

bool CanPause(int fd) {
  termios modes{};
  return isatty(fd) != 0 && tcgetattr(fd, &modes) == 0;
}

std::string ReadKey(int fd) {
  termios before{};
  if (isatty(fd) == 0 || tcgetattr(fd, &before) != 0) return {};
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signo : std::array{SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    if (!SignalIgnored(signo)) sigaddset(&ending, signo);
  }
  sigset_t oldMask;
  sigprocmask(SIG_BLOCK, &ending, &oldMask);
  const int signals = signalfd(-1, &ending, SFD_CLOEXEC);
  if (signals < 0) sigprocmask(SIG_SETMASK, &oldMask, nullptr);  // unwatched, they act at once

  termios keys = before;
  keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &keys);
  pollfd watched[2] = {{fd, POLLIN, 0}, {signals, POLLIN, 0}};
  const nfds_t count = signals >= 0 ? 2 : 1;
  std::string key;
  for (;;) {
    const int ready = poll(watched, count, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && (watched[0].revents & POLLIN) != 0) {
      // As much as the line discipline holds, so that nothing read along with the key is
      // left over for the next program.
      char bytes[4096];
      ssize_t got;
      do {
        got = read(fd, bytes, sizeof bytes);
      } while (got < 0 && errno == EINTR);
      if (got > 0) key.assign(bytes, static_cast<std::size_t>(got));
    }
    break;
  }
  tcsetattr(fd, TCSANOW, &before);
  if (signals >= 0) close(signals);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);  // a signal held meanwhile is delivered now
  return key;
}

}  // namespace platform
