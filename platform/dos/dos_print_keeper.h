// The keeper of a printer command: a small process between the program and the command
// (sh -c), made the subreaper of everything the command starts, so that what a process of
// the command leaves orphaned comes to the keeper and not to init. At a timeout the keeper
// ends all of them, also those that left the command's process group or session. It is a
// process of its own, so the program never becomes a subreaper itself (that would pass on
// to a program run in place). A job whose command ends in time is left alone: what it left
// running is not chased.
//
// The keeper and the program talk over a socket: the keeper sends kStarted once the command
// runs (it ends without a word when the command cannot be started); the program sends
// kJobDone when the job's bytes are all given, or kEndAll to end everything. The keeper ends
// when the command has ended and the job is done, with the command's status (its exit code,
// or 128 + the signal that ended it), or once everything is ended after kEndAll.
#pragma once

namespace platform::print_keeper {

inline constexpr char kStarted = 's';
inline constexpr char kJobDone = 'd';
inline constexpr char kEndAll = 'k';

// Made before the fork: the keeper allocates nothing.
struct Setup {
  char* const* argv;  // the command's, for /bin/sh
  char* const* envp;
  int input;          // the read end of the job's pipe: the command's standard input
  int control;        // the keeper's end of the socket
  // Where closing the program's descriptors one by one stops, on a host that cannot close
  // a range of them.
  long mostDescriptors;
};

// Runs the keeper in a child just forked, with every signal blocked; never returns. Only
// calls that are safe after a fork of a program with threads.
[[noreturn]] void Run(const Setup& setup);

}  // namespace platform::print_keeper
