// The PC speaker on a terminal: a real tone on a Linux console (KIOCSOUND on its tty),
// the terminal's bell anywhere else. Either way the tone takes its duration.
#pragma once

#include <functional>

namespace platform {

class TerminalTone {
 public:
  // ttyFd: the terminal; ringBell: sounds the terminal's bell when there is no speaker.
  TerminalTone(int ttyFd, std::function<void()> ringBell);
  ~TerminalTone();

  bool hasSpeaker() const { return speaker_; }
  void Play(double frequencyHz, double seconds);

 private:
  int fd_;
  bool speaker_;
  std::function<void()> ringBell_;
};

}  // namespace platform
