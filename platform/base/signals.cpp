/*
 * Reads a signal's disposition without changing it, and ends the process by a signal's default
 * action.
 */
#include "platform/base/signals.h"

#include <signal.h>
#include <unistd.h>

namespace platform {

bool SignalIgnored(int signo) {
  struct sigaction action {};
  return ::sigaction(signo, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

void EndBySignal(int signo) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(signo, &standard, nullptr);
  // While a handler runs, its own signal is normally blocked, and raise would only leave it
  // pending.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signo);
  ::_exit(128 + signo);
}

}  // namespace platform
