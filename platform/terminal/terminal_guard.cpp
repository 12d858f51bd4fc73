// Signal handlers, the emergency restore, and the stop and continue.
#include "platform/terminal/terminal_guard.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <exception>

#include "platform/base/signals.h"
#include "platform/terminal/terminal_bytes.h"

namespace platform::terminal_guard {

namespace {

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGQUIT};
// How long a handler waits in all for a full terminal to take its bytes: it must come to an
// end even where nobody reads the terminal (a stalled connection, a frozen emulator).
constexpr int kHandlerWriteMs = 1000;

// Bytes (and termios) a handler may use: written into the copy no handler reads, then
// published by one atomic store.
struct Prepared {
  std::array<std::string, 2> bytes;
  std::array<termios, 2> modes{};
  std::atomic<int> active{-1};

  void Set(const std::string& text, const termios* with = nullptr) {
    const int next = active == 0 ? 1 : 0;
    bytes[static_cast<std::size_t>(next)] = text;
    if (with != nullptr) modes[static_cast<std::size_t>(next)] = *with;
    active = next;
  }
};

int ttyFd_ = -1;
int outFd_ = -1;
termios original_{};
bool haveOriginal_ = false;
Prepared leave_;
Prepared stop_;
Prepared continue_;
std::atomic<int> speakerFd_{-1};
std::atomic<bool> restored_{false};
std::atomic<bool> resized_{false};
std::atomic<bool> continued_{false};
std::atomic<bool> stopped_{false};  // the shell has the terminal until a foreground continue
std::atomic<unsigned> continues_{0};  // SIGCONTs so far
int wakeRead_ = -1;
int wakeWrite_ = -1;
std::terminate_handler previousTerminate_ = nullptr;

void WritePrepared(const Prepared& prepared) {
  const int active = prepared.active;
  if (active < 0 || outFd_ < 0) return;
  const std::string& bytes = prepared.bytes[static_cast<std::size_t>(active)];
  WriteAllWithin(outFd_, bytes, kHandlerWriteMs);
}

void SpeakerOff() {
  const int speaker = speakerFd_;
  if (speaker >= 0) ioctl(speaker, KIOCSOUND, 0);
}

void Wake() {
  if (wakeWrite_ < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(wakeWrite_, &byte, 1);  // a full pipe wakes already
}

// The terminal's foreground is this process group (or there is no terminal to share).
bool InForeground() {
  const pid_t foreground = tcgetpgrp(ttyFd_);
  return foreground < 0 || foreground == getpgrp();
}

// The signals a handler holds off while it restores: one nested in the restore would find
// the terminal marked restored before its modes are back, and end the process there. The
// ending and fatal handlers hold every other end and the stop; the stop and continue handlers
// only the ends (SIGCONT must reach the stop handler while it is stopped).
sigset_t StopMask() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kEndingSignals) sigaddset(&set, signo);
  return set;
}

sigset_t EndingMask() {
  sigset_t set = StopMask();
  for (int signo : kFatalSignals) sigaddset(&set, signo);
  sigaddset(&set, SIGTSTP);
  return set;
}

// The terminal put back, then the end by the signal itself; a crash ends the same way, its
// signal let through alone while the others stay held.
void OnEndingSignal(int signo) {
  RestoreNow();
  EndBySignal(signo);
}

void OnResize(int) {
  const int saved = errno;
  resized_ = true;
  Wake();
  errno = saved;
}

void Install(int signo, void (*handler)(int), const sigset_t& blocked);

// Continued: in the foreground the program's modes come back at once (keys typed from now
// on arrive raw) and the main loop is asked for a whole repaint; in the background nothing
// is touched until a later continue finds the terminal ours.
void TakeTerminalBack() {
  if (!stopped_ && restored_) return;
  if (InForeground()) {
    const int active = continue_.active;
    if (active >= 0) tcsetattr(ttyFd_, TCSANOW, &continue_.modes[static_cast<std::size_t>(active)]);
    WritePrepared(continue_);
    stopped_ = false;
    restored_ = false;
    continued_ = true;
    Wake();
  } else {
    restored_ = true;
    stopped_ = true;
  }
}

void OnContinue(int) {
  const int saved = errno;
  continues_.fetch_add(1);
  TakeTerminalBack();
  errno = saved;
}

// The shell gets its terminal as it was, then the stop's own default action stops the whole
// group: a command interpreter waiting for this process stops with it, so the shell around it
// sees its job stopped. Where no shell could continue the group (an orphaned process group)
// the kernel discards the stop and the program goes on: it takes the terminal back at once.
void OnStop(int) {
  const int saved = errno;
  if (!restored_.exchange(true)) {
    SpeakerOff();
    WritePrepared(stop_);
    if (haveOriginal_) tcsetattr(ttyFd_, TCSANOW, &original_);
    stopped_ = true;
  }
  const unsigned continuesBefore = continues_;
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  kill(0, SIGTSTP);
  // Here once continued, or at once when the stop was discarded.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  Install(SIGTSTP, &OnStop, StopMask());
  if (continues_ == continuesBefore) TakeTerminalBack();
  errno = saved;
}

void OnTerminate() {
  RestoreNow();
  if (previousTerminate_ != nullptr) previousTerminate_();
  std::abort();
}

void Install(int signo, void (*handler)(int), const sigset_t& blocked) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = blocked;
  action.sa_flags = SA_RESTART;
  sigaction(signo, &action, nullptr);
}

}  // namespace

void Arm(int ttyFd, int outFd) {
  ttyFd_ = ttyFd;
  outFd_ = outFd;
  haveOriginal_ = tcgetattr(ttyFd, &original_) == 0;
  leave_.active = -1;
  stop_.active = -1;
  continue_.active = -1;
  restored_ = false;
  stopped_ = false;
  if (wakeRead_ < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead_ = fds[0];
      wakeWrite_ = fds[1];
    }
  }
  for (int signo : kEndingSignals) Install(signo, &OnEndingSignal, EndingMask());
  for (int signo : kFatalSignals) Install(signo, &OnEndingSignal, EndingMask());
  sigset_t none;
  sigemptyset(&none);
  Install(SIGWINCH, &OnResize, none);
  Install(SIGTSTP, &OnStop, StopMask());
  Install(SIGCONT, &OnContinue, StopMask());
  // Reading or setting the terminal from the background stops the process, as for any
  // program, even when whatever started it ignored these.
  signal(SIGTTIN, SIG_DFL);
  signal(SIGTTOU, SIG_DFL);
  previousTerminate_ = std::set_terminate(&OnTerminate);
}

void Disarm() {
  for (int signo : kEndingSignals) signal(signo, SIG_DFL);
  for (int signo : kFatalSignals) signal(signo, SIG_DFL);
  for (int signo : {SIGWINCH, SIGTSTP, SIGCONT}) signal(signo, SIG_DFL);
  std::set_terminate(previousTerminate_);
}

const termios* Original() { return haveOriginal_ ? &original_ : nullptr; }

void SetLeaveBytes(const std::string& bytes) { leave_.Set(bytes); }
void SetStopBytes(const std::string& bytes) { stop_.Set(bytes); }
void SetContinueBytes(const std::string& bytes, const termios& programModes) {
  continue_.Set(bytes, &programModes);
}

void SetSpeakerFd(int fd) { speakerFd_ = fd; }

int WakeFd() { return wakeRead_; }

void WakeDrain() {
  char buffer[64];
  while (wakeRead_ >= 0 && read(wakeRead_, buffer, sizeof buffer) > 0) {
  }
}

bool TakeResize() { return resized_.exchange(false); }
bool TakeContinued() { return continued_.exchange(false); }
bool Suspended() { return stopped_; }

void SetRestored(bool restored) { restored_ = restored; }

void EndAsHungUp() {
  RestoreNow();
  _exit(128 + SIGHUP);
}

void RestoreNow() {
  if (restored_.exchange(true)) return;
  SpeakerOff();
  WritePrepared(leave_);
  if (haveOriginal_) tcsetattr(ttyFd_, TCSANOW, &original_);
}

}  // namespace platform::terminal_guard
