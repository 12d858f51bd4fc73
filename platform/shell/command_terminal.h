// What the command interpreter needs of the terminal it shares with its commands: after a
// command that a signal ended (a full-screen program killed in the middle of its work leaves
// its modes on: raw input, the alternate screen, mouse reporting, a hidden cursor), the modes
// the interpreter found and a terminal fit for the next line. The executable fills it in, so
// the interpreter stands on no terminal code.
#pragma once

namespace platform {

class CommandTerminal {
 public:
  virtual ~CommandTerminal() = default;
  virtual void Reset() = 0;
};

}  // namespace platform
