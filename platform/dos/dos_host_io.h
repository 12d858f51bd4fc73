// Host helpers shared by the DOS layer's own files: a write that goes on after signals and
// short writes until every byte is down (the alias memory, the batch file's temporary), and a
// rename that never replaces an entry (renames, moves aside, the batch file put in place).
#pragma once

#include <string_view>

namespace platform {

// False (with errno set) when the host took less than every byte.
bool WriteWhole(int fd, std::string_view bytes);

// Renames `from` (in the folder open as fromFd, or AT_FDCWD) to `to` only where no entry bears
// that name, with no window between a test and the rename: 0, or the errno (EEXIST for an
// entry in the way).
int RenameNoReplace(int fromFd, const char* from, int toFd, const char* to);

}  // namespace platform
