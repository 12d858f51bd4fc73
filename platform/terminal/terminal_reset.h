// The terminal as a command interpreter found it, put back after a command that died: the termios saved at
// start (when the input is a terminal), and the bytes that undo what a full-screen program may
// have left on. CAN first, to end a sequence the program was in the middle of writing; then
// the alternate screen off, the scroll region the whole screen, every xterm mouse mode off, the
// cursor shown, the keypad's transmit mode off and the alternate character set left, in the
// terminal type's own strings where terminfo has them.
#pragma once

#include <termios.h>

#include <string>

namespace platform {

class TerminalReset {
 public:
  // The terminal on inFd (its modes) and outFd (the bytes), normally stdin and stdout.
  explicit TerminalReset(int inFd = 0, int outFd = 1);

  // Nothing when the modes are those saved at start (the command put its terminal back), and
  // nothing from the background, where the terminal is another job's.
  void Reset();

  // What Reset writes.
  const std::string& bytes() const { return bytes_; }

 private:
  int inFd_;
  int outFd_;
  termios saved_{};
  bool haveSaved_ = false;
  std::string bytes_;
};

}  // namespace platform
