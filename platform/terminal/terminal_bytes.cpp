/*
 * Raw descriptor output and terminfo lookup, sharing no state of their own.
 */
#include "platform/terminal/terminal_bytes.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // After a short write, say 3 of 10 bytes, the loop sends the other 7.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string TerminfoString(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr gives -1 for a name that is no string capability, null for an absent one.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

}  // namespace platform
