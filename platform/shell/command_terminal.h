// What the command interpreter needs of the terminal it shares with its commands: after a
// command that a signal ended (a full-screen program killed in the middle of its work leaves
// its modes on: raw input, the alternate screen, mouse reporting, a hidden cursor), the modes
// the interpreter found and a terminal fit for the next line; and a key waited for, as DOS's
// PAUSE and its "Terminate batch job" question wait. The executable fills it in, so the
// interpreter stands on no terminal code.
#pragma once

#include <string>

namespace platform {

class CommandTerminal {
 public:
  virtual ~CommandTerminal() = default;
  virtual void Reset() = 0;
  // Whether the interpreter's input is a terminal that a key can be waited for on.
  virtual bool TakesKeys() = 0;
  // One key typed at that terminal, with the line discipline off: the bytes of the one read
  // that brought it (what else came along with it included); empty when there is none to come.
  virtual std::string ReadKey() = 0;
};

}  // namespace platform
