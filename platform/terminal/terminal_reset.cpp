// The reset after a command that died.
#include "platform/terminal/terminal_reset.h"

#include "platform/terminal/terminal_bytes.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string_view>

namespace platform {

namespace {

// How long the reset waits in all for a terminal that takes no more bytes: nobody may be
// reading it (a stalled connection), and lumavex must still come to its end.
constexpr int kResetWriteMs = 1000;

constexpr std::string_view kCancel = "\x18\x1b[0m";
// The scroll region back to the whole screen, the cursor kept where it is (setting the region
// homes it).
constexpr std::string_view kWholeScrollRegion = "\x1b" "7\x1b[r\x1b" "8";
// Every mouse mode a program may have set: X10, normal, button and any motion tracking, and
// the UTF-8, SGR and urxvt encodings.
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1015l\x1b[?1005l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?9l";

// The terminal type's own string for a capability (none when it has none); the xterm one
// when terminfo does not know the type.
std::string Capability(bool described, const char* name, std::string_view xterm) {
  return described ? TerminfoString(name) : std::string(xterm);
}

}  // namespace

TerminalReset::TerminalReset(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {
  haveSaved_ = isatty(inFd) != 0 && tcgetattr(inFd, &saved_) == 0;
  if (!haveSaved_) return;
  int status = 0;
  const bool described = setupterm(nullptr, outFd, &status) == OK;
  bytes_ = std::string(kCancel) + Capability(described, "rmcup", "\x1b[?1049l") + std::string(kWholeScrollRegion) +
           std::string(kMouseOff) + Capability(described, "cnorm", "\x1b[?25h") +
           Capability(described, "rmkx", "\x1b[?1l\x1b>") + Capability(described, "rmacs", "\x1b(B");
  if (described) del_curterm(cur_term);
}

namespace {

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

}  // namespace

void TerminalReset::Reset() {
  if (!haveSaved_) return;
  // Modes as they were at start: the command put its terminal back before its signal ended
  // it (the program does), and leaving an alternate screen it already left would move the
  // cursor back to where it stood before the command, over what it left on the screen.
  termios now{};
  if (tcgetattr(inFd_, &now) == 0 && SameModes(now, saved_)) return;
  // From the background the terminal is another job's (the shell's, once a stopped command
  // was killed): neither its modes nor its screen are ours, and setting them would stop
  // lumavex on SIGTTOU.
  const pid_t foreground = tcgetpgrp(inFd_);
  if (foreground >= 0 && foreground != getpgrp()) return;
  if (isatty(outFd_) != 0) WriteAllWithin(outFd_, bytes_, kResetWriteMs);
  // At once: a drain would wait for good on a line that XOFF holds.
  tcsetattr(inFd_, TCSANOW, &saved_);
}

}  // namespace platform
