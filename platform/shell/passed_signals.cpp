// Held signals are taken synchronously (sigtimedwait), SIGCHLD among them, so no signal can
// slip in between a check and a wait. A signal that lumavex's caller had it ignore (nohup's
// SIGHUP, a background job's SIGINT) stays ignored and is not passed on.
#include "platform/shell/passed_signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "platform/base/signals.h"

namespace platform {

namespace {
constexpr std::array kPassed = {SIGTERM, SIGHUP, SIGINT};

timespec Until(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return timespec{0, 0};
  return timespec{static_cast<time_t>(left.count() / 1'000'000'000), static_cast<long>(left.count() % 1'000'000'000)};
}
}  // namespace

PassedSignals::PassedSignals(std::chrono::milliseconds grace) : grace_(grace) {
  sigemptyset(&held_);
  for (const int signo : kPassed) {
    if (!SignalIgnored(signo)) sigaddset(&held_, signo);
  }
  sigaddset(&held_, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &held_, &oldMask_);
  // A typed Ctrl+C or Ctrl+\ is the command's; one that arrives after the command ended is
  // dropped here rather than ending lumavex.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt_);
  ::sigaction(SIGQUIT, &ignore, &oldQuit_);
  // An ignored SIGCHLD, inherited from whatever started lumavex, would have the kernel reap
  // the command and lose how it ended.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGCHLD, &standard, &oldChild_);
}

PassedSignals::~PassedSignals() {
  ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
  ::sigaction(SIGINT, &oldInt_, nullptr);
  ::sigaction(SIGQUIT, &oldQuit_, nullptr);
  ::sigaction(SIGCHLD, &oldChild_, nullptr);
}

void PassedSignals::RestoreInChild() const {
  ::sigaction(SIGINT, &oldInt_, nullptr);
  ::sigaction(SIGQUIT, &oldQuit_, nullptr);
  ::sigaction(SIGCHLD, &oldChild_, nullptr);
  ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
}

int PassedSignals::Wait(pid_t child) {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  int status = 0;
  bool ended = false;
  for (;;) {
    if (!ended) {
      const pid_t got = ::waitpid(child, &status, WNOHANG);
      ended = got == child || (got < 0 && errno == ECHILD);
    }
    siginfo_t info{};
    int signo;
    if (ended) {
      // What came after the child's end still counts: take it without waiting.
      const timespec now{0, 0};
      signo = ::sigtimedwait(&held_, &info, &now);
      if (signo < 0 && errno == EAGAIN) return status;
    } else if (deadline) {
      const timespec left = Until(*deadline);
      signo = ::sigtimedwait(&held_, &info, &left);
      if (signo < 0 && errno == EAGAIN) {
        ::kill(child, SIGKILL);  // it ignored what it was sent; it must not keep the terminal
        deadline.reset();
      }
    } else {
      signo = ::sigwaitinfo(&held_, &info);
    }
    if (signo <= 0 || signo == SIGCHLD) continue;
    // A SIGINT from the kernel is the terminal's Ctrl+C, which went to the whole group, the
    // command included; one that a process sent (kill, sigqueue) was meant for lumavex.
    if (signo == SIGINT && info.si_code > 0) continue;
    if (!ended) ::kill(child, signo);
    if (received_ == 0) {
      received_ = signo;
      deadline = std::chrono::steady_clock::now() + grace_;
    }
  }
}

void PassedSignals::EndByReceived() const { EndBySignal(received_); }

}  // namespace platform
