/*
 * Two independent, stateless helpers over host descriptors: a loop around write, and a rename that
 * falls back to link plus unlink.
 */
#include "platform/dos/dos_host_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    // A write of 0 bytes fails too; retrying it could loop for ever.
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

int RenameNoReplace(int fromFd, const char* from, int toFd, const char* to) {
  if (::renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a second link cannot replace anything either.
  if (::linkat(fromFd, from, toFd, to, 0) != 0) return errno;
  if (::unlinkat(fromFd, from, 0) != 0) {
    // Saved first, since the unlinkat that takes the new name back may overwrite errno.
    const int error = errno;
    ::unlinkat(toFd, to, 0);
    return error;
  }
  return 0;
}

}  // namespace platform
