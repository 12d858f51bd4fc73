// What the interpreter and the program both need of a signal's disposition.
#pragma once

namespace platform {

// Whether the process was set to ignore the signal, as whatever started it may have it
// ignore some (nohup's SIGHUP, a background job's SIGINT): such a signal stays ignored and
// is neither watched for nor passed on.
bool SignalIgnored(int signo);

}  // namespace platform
