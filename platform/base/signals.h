// What the interpreter and the program both need of a signal: whether it is ignored, and
// the end by it.
#pragma once

namespace platform {

// Whether the process was set to ignore the signal, as whatever started it may have it
// ignore some (nohup's SIGHUP, a background job's SIGINT): such a signal stays ignored and
// is neither watched for nor passed on.
bool SignalIgnored(int signo);

// Ends the process by the signal, as its default action does, so that whoever waits for it
// (lumavex, a shell) sees which signal ended it: the default action back, the signal let
// through and raised; the exit (128 + signo) is for a signal whose default is not fatal.
// Async-signal-safe: a handler may end this way.
[[noreturn]] void EndBySignal(int signo);

}  // namespace platform
