// What puts the terminal back when the process ends without the normal Restore: a signal
// (SIGINT, SIGTERM, SIGHUP end with 128+n), a crash (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL,
// SIGQUIT: restored, then the signal is raised again) or std::terminate. A handler may only
// write prepared bytes and reset the termios, so everything it sends is made in advance:
// the modes to turn off and the last frame, kept double-buffered. SIGWINCH is only noted; it
// also ends the input wait (poll gives EINTR), which then looks. One terminal per process.
#pragma once

#include <termios.h>

#include <string>

namespace platform {

namespace terminal_guard {

// Takes the terminal's modes as found (ttyFd) and installs the handlers; the emergency
// bytes go to outFd. Called before the screen library starts, so that it installs none.
void Arm(int ttyFd, int outFd);
// Handlers back to their defaults.
void Disarm();

// The termios found at Arm, if the descriptor was a terminal.
const termios* Original();

// The bytes a handler writes: the modes off, the normal screen back, the last frame.
void SetLeaveBytes(const std::string& bytes);
// A Linux console whose speaker may be sounding: a handler silences it.
void SetSpeakerFd(int fd);

// Whether SIGWINCH came since the last call.
bool TakeResize();

// Marks the terminal restored (handlers then leave it alone) or in program mode again.
void SetRestored(bool restored);

// The handlers' restore, safe in a signal handler: leave bytes, speaker off, termios back.
void RestoreNow();

}  // namespace terminal_guard

}  // namespace platform
