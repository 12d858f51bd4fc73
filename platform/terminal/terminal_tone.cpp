// Tones through the console speaker or the bell.
#include "platform/terminal/terminal_tone.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <chrono>
#include <thread>

#include "platform/terminal/terminal_guard.h"

namespace platform {

namespace {

// The PC's timer clock, which the speaker's period is counted in.
constexpr double kTimerHz = 1193180.0;

// A Linux virtual console answers KDGETMODE; terminal emulators and ptys do not. Setting
// the speaker to silence checks that we may use it at all.
bool IsConsoleSpeaker(int fd) {
  int mode = 0;
  return ioctl(fd, KDGETMODE, &mode) == 0 && ioctl(fd, KIOCSOUND, 0) == 0;
}

}  // namespace

TerminalTone::TerminalTone(int ttyFd, std::function<void()> ringBell)
    : fd_(ttyFd), speaker_(IsConsoleSpeaker(ttyFd)), ringBell_(std::move(ringBell)) {
  if (speaker_) terminal_guard::SetSpeakerFd(fd_);
}

TerminalTone::~TerminalTone() {
  if (speaker_) terminal_guard::SetSpeakerFd(-1);
}

void TerminalTone::Play(double frequencyHz, double seconds) {
  if (!(seconds > 0)) return;
  const auto duration = std::chrono::duration<double>(seconds);
  const double period = frequencyHz > 0 ? kTimerHz / frequencyHz : 0;
  if (speaker_ && period >= 1 && period <= 65535) {
    ioctl(fd_, KIOCSOUND, static_cast<int>(period));
    std::this_thread::sleep_for(duration);
    ioctl(fd_, KIOCSOUND, 0);
    return;
  }
  if (!speaker_) ringBell_();
  std::this_thread::sleep_for(duration);
}

}  // namespace platform
