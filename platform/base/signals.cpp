#include "platform/base/signals.h"

#include <signal.h>

namespace platform {

bool SignalIgnored(int signo) {
  struct sigaction action {};
  return ::sigaction(signo, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace platform
