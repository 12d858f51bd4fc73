// The two small things every part of the terminal layer that writes bytes needs: writing a
// whole text to a descriptor, and a terminal type's own string for a capability.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// How a write ended.
enum class Written {
  All,     // every byte taken
  Gone,    // the terminal is gone (EIO, or EPIPE for a pipe without reader)
  Failed,  // another error, or the wait ran out: some of the bytes may have been taken
};

constexpr int kNoLimit = -1;

// Writes all the bytes, going on after a signal interrupted the write and, where the
// descriptor is non-blocking and the terminal takes no more for now, once it takes more.
// waitMs bounds that waiting in all (kNoLimit: no bound), for a signal handler that must come
// to an end. Async-signal-safe: the guard's handlers use it.
Written WriteAll(int fd, std::string_view bytes, int waitMs = kNoLimit);

// WriteAll with a bound that holds on the terminal shared with the shell, which is blocking:
// the bytes go through a descriptor of their own, opened anew on the same terminal with an
// open file description of its own and made non-blocking there (the shared one must stay
// blocking, the shell gets it back), and closed afterwards, so it costs no descriptor
// between writes. A regular file (output sent to one) is written through fd itself, where
// the bytes go after what it holds; so is everything where no descriptor is left, with no
// bound on a full blocking terminal. Async-signal-safe.
Written WriteAllWithin(int fd, std::string_view bytes, int waitMs);

// A terminfo string without its padding marks ("$<5>", "$<2.5*/>"): the delays they ask for
// are for real serial terminals, and sent as text they would show. A mark that is not well
// formed stays, as the terminal library leaves it.
std::string WithoutPadding(std::string_view text);

// The current terminal type's string for a capability without its padding, empty when it
// has none. Needs setupterm first.
std::string TerminfoString(const char* name);

}  // namespace platform
