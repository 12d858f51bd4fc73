// Signal handlers and the emergency restore.
#include "platform/terminal/terminal_guard.h"

#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <exception>

namespace platform::terminal_guard {

namespace {

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGQUIT};

int ttyFd_ = -1;
int outFd_ = -1;
termios original_{};
bool haveOriginal_ = false;
std::array<std::string, 2> leave_;
std::atomic<int> activeLeave_{-1};
std::atomic<int> speakerFd_{-1};
std::atomic<bool> restored_{false};
std::atomic<bool> resized_{false};
std::terminate_handler previousTerminate_ = nullptr;

void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

void OnEndingSignal(int signo) {
  RestoreNow();
  _exit(128 + signo);
}

void OnFatalSignal(int signo) {
  RestoreNow();
  signal(signo, SIG_DFL);
  raise(signo);
}

void OnResize(int) { resized_ = true; }

void OnTerminate() {
  RestoreNow();
  if (previousTerminate_ != nullptr) previousTerminate_();
  std::abort();
}

void Install(int signo, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = signo == SIGWINCH ? 0 : SA_RESTART;
  sigaction(signo, &action, nullptr);
}

}  // namespace

void Arm(int ttyFd, int outFd) {
  ttyFd_ = ttyFd;
  outFd_ = outFd;
  haveOriginal_ = tcgetattr(ttyFd, &original_) == 0;
  activeLeave_ = -1;
  restored_ = false;
  for (int signo : kEndingSignals) Install(signo, &OnEndingSignal);
  for (int signo : kFatalSignals) Install(signo, &OnFatalSignal);
  Install(SIGWINCH, &OnResize);
  previousTerminate_ = std::set_terminate(&OnTerminate);
}

void Disarm() {
  for (int signo : kEndingSignals) signal(signo, SIG_DFL);
  for (int signo : kFatalSignals) signal(signo, SIG_DFL);
  signal(SIGWINCH, SIG_DFL);
  std::set_terminate(previousTerminate_);
}

const termios* Original() { return haveOriginal_ ? &original_ : nullptr; }

void SetLeaveBytes(const std::string& bytes) {
  // Written into the buffer no handler reads, then published.
  const int next = activeLeave_ == 0 ? 1 : 0;
  leave_[static_cast<std::size_t>(next)] = bytes;
  activeLeave_ = next;
}

void SetSpeakerFd(int fd) { speakerFd_ = fd; }

bool TakeResize() { return resized_.exchange(false); }

void SetRestored(bool restored) { restored_ = restored; }

void RestoreNow() {
  if (restored_.exchange(true)) return;
  const int speaker = speakerFd_;
  if (speaker >= 0) ioctl(speaker, KIOCSOUND, 0);
  const int active = activeLeave_;
  if (active >= 0 && outFd_ >= 0) {
    const std::string& bytes = leave_[static_cast<std::size_t>(active)];
    WriteAll(outFd_, bytes.data(), bytes.size());
  }
  if (haveOriginal_) tcsetattr(ttyFd_, TCSANOW, &original_);
}

}  // namespace platform::terminal_guard
