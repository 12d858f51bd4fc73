// The two small things every part of the terminal layer that writes bytes needs: writing a
// whole text to a descriptor, and a terminal type's own string for a capability.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes all the bytes, going on after a signal interrupted the write; stops quietly when the
// terminal is gone. Async-signal-safe: the guard's handlers use it.
void WriteAll(int fd, std::string_view bytes);

// The current terminal type's string for a capability, empty when it has none. Needs
// setupterm (or newterm) first.
std::string TerminfoString(const char* name);

}  // namespace platform
