// What keeps the terminal sane when the process is interrupted from outside: a signal that
// ends it (SIGINT, SIGTERM, SIGHUP end with 128+n), a crash (SIGSEGV, SIGBUS, SIGABRT, SIGFPE,
// SIGILL, SIGQUIT: restored, then the signal is raised again) or std::terminate; a stop
// (SIGTSTP: the shell's modes back, then the whole process group stops, so a shell around
// the program gets its prompt) and the continue after it (SIGCONT: the program's modes back,
// and a repaint asked for). SIGTTIN and SIGTTOU keep their default: the process just stops.
// A handler may only write prepared bytes and set termios, so everything it sends is made in
// advance, kept double-buffered. SIGWINCH and SIGCONT are noted and wake the input wait
// through a self-pipe, so none is missed between a look and the wait. One terminal per process.
#pragma once

#include <termios.h>

#include <string>

namespace platform {

namespace terminal_guard {

// Takes the terminal's modes as found (ttyFd) and installs the handlers; the emergency
// bytes go to outFd. Called before the presenter changes the terminal's modes.
void Arm(int ttyFd, int outFd);
// Handlers back to their defaults.
void Disarm();

// The termios found at Arm, if the descriptor was a terminal.
const termios* Original();

// The bytes an ending handler writes: the modes off, the normal screen back, the last frame.
void SetLeaveBytes(const std::string& bytes);
// The bytes a stop writes (the modes off, the normal screen back) and those the continue
// writes (the program's screen and modes again), with the program's termios.
void SetStopBytes(const std::string& bytes);
void SetContinueBytes(const std::string& bytes, const termios& programModes);
// A Linux console whose speaker may be sounding: a handler silences it.
void SetSpeakerFd(int fd);

// Readable when a signal asked the input wait to look (resize, continue); WakeDrain empties it.
int WakeFd();
void WakeDrain();
// Whether SIGWINCH came since the last call.
bool TakeResize();
// Whether the program was continued (and has its modes again) since the last call: the
// screen is to be drawn whole.
bool TakeContinued();
// Stopped by SIGTSTP and continued in the background: the terminal is the shell's, and the
// program writes nothing to it until it is continued in the foreground.
bool Suspended();

// Marks the terminal restored (handlers then leave it alone) or in program mode again.
void SetRestored(bool restored);

// The handlers' restore, safe in a signal handler: leave bytes, speaker off, termios back.
void RestoreNow();

// A write found the terminal gone: what can be restored is, and the process ends as a
// hang-up ends it (129).
[[noreturn]] void EndAsHungUp();

}  // namespace terminal_guard

}  // namespace platform
