// DOS's PAUSE on a host terminal: one key typed at the terminal, waited for with the line
// discipline off (no echo, no line to finish, Ctrl+C and Ctrl+Z keys like any other), and
// the terminal's modes as they were afterwards, also when a signal ends the wait.
#pragma once

#include <string>

namespace platform {

// Whether fd is a terminal that a pause can wait on.
bool CanPause(int fd = 0);

// Waits for one key and gives what that one read of the terminal brought: the bytes of the
// keystroke, taken together, and anything typed or pasted along with it. Empty at once when
// fd is not a terminal, and when the terminal is gone or a signal ended the wait.
std::string ReadKey(int fd = 0);

}  // namespace platform
