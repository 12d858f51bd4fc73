// The signals lumavex passes on to the command it runs. The command shares lumavex's process
// group, so what the terminal sends (a typed Ctrl+C, a hang-up of the whole session) reaches
// it by itself; what is sent to lumavex alone (SIGTERM, SIGHUP, a SIGINT sent by kill) would
// end lumavex and leave the command holding the terminal. While a command runs these are
// held (blocked) and taken in order by the wait: each goes on to the command, which gets a
// bounded time to end before it is killed; then lumavex ends by the first of them, once the
// terminal is put back.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>

namespace platform {

// The time a command has to end after a signal was passed on, before SIGKILL.
inline constexpr std::chrono::seconds kCommandEndGrace{5};

// A scope around one command. Lumavex's own signal mask and actions come back when it ends.
// The command has `grace` to end after the first signal passed on.
class PassedSignals {
 public:
  explicit PassedSignals(std::chrono::milliseconds grace = kCommandEndGrace);
  ~PassedSignals();
  PassedSignals(const PassedSignals&) = delete;
  PassedSignals& operator=(const PassedSignals&) = delete;

  // In the child, between fork and exec: the mask and the actions lumavex had.
  void RestoreInChild() const;
  // Waits until the child has ended, passing on what comes meanwhile; its wait status.
  int Wait(pid_t child);
  // The first signal sent to lumavex while the scope was held; 0 when none came.
  int received() const { return received_; }
  // Ends lumavex by the signal received, as its default action does.
  [[noreturn]] void EndByReceived() const;

 private:
  std::chrono::milliseconds grace_;
  sigset_t held_{};
  sigset_t oldMask_{};
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
  struct sigaction oldChild_ {};
  int received_ = 0;
};

}  // namespace platform
