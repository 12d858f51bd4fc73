// The terminal's input bytes to events, with the Esc timeout the pure decoder leaves to its
// caller: a lone ESC becomes the Esc key once 25 ms pass without more bytes, and a longer
// unfinished sequence is dropped whole after 250 ms without more. Reads only after poll says
// there is something, so the descriptor stays blocking (it is shared with whatever runs next).
// A wait may be endless: then only bytes, the deadline of a pending sequence, or the wake
// descriptor (a signal's self-pipe) end it.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/console.h"
#include "platform/terminal/key_decoder.h"

namespace platform {

class TerminalInput {
 public:
  enum class Status {
    Ready,  // events appended, or the wait ran out
    Woken,  // a signal ended the wait first (the caller looks at what it changed)
    Lost,   // the terminal went away: a read gave end of file or EIO
  };

  static constexpr std::chrono::milliseconds kLoneEscWait{25};
  static constexpr std::chrono::milliseconds kSequenceWait{250};

  static constexpr int kForever = -1;

  // wakeFd, when not -1, ends a wait (Woken) once it is readable; the caller drains it.
  // family: whose function-key sequences the terminal sends (its TERM's); codePage: the
  // one typed characters become bytes of; charset: the one they arrive in.
  explicit TerminalInput(int fd, int wakeFd = -1, KeyFamily family = KeyFamily::Xterm, CodePage codePage = CodePage(),
                         HostCharset charset = HostCharset())
      : fd_(fd), wakeFd_(wakeFd), family_(family), codePage_(codePage), charset_(std::move(charset)) {}

  // Appends what has arrived, waiting up to waitMs (kForever: no limit) while nothing has;
  // returns once at least one event is there.
  Status Read(int waitMs, std::vector<InputEvent>& events);

 private:
  using Clock = std::chrono::steady_clock;
  void Decode(Clock::time_point now, std::vector<InputEvent>& events);
  Clock::time_point PendingExpiry() const;
  // Reads what has arrived into pending_, waiting up to waitMs for it.
  enum class Took { Bytes, Nothing, Woken, Lost };
  Took TakeAvailable(int waitMs);

  int fd_;
  int wakeFd_;
  KeyFamily family_;
  CodePage codePage_;
  HostCharset charset_;
  std::string pending_;
  Clock::time_point lastByte_{};
};

}  // namespace platform
