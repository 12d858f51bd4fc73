#include "platform/dos/dos_whole_file_open.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/base/errors.h"
#include "platform/dos/dos_whole_file.h"

namespace platform {

bool IsWholeFile(const ResolvedPath& resolved) {
  return resolved.drive == kWholeFileDrive && resolved.dosParts.size() == 1 && resolved.dosParts.front() == kWholeFileName;
}

int OpenWholeFile(OpenFile& file, bool existing) {
  file.replaces = existing;
  file.replaced = file.hostPath;
  // Through a link, the file it leads to is replaced (beside itself, where a rename can put
  // it), and the link stays.
  struct stat st;
  char real[PATH_MAX];
  if (existing && ::lstat(file.hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      ::realpath(file.hostPath.c_str(), real) != nullptr) {
    file.replaced = real;
  }
  return CreateTemporary(file.replaced, kWholeFileName, file.temporary);
}

int PutWholeFileInPlace(OpenFile& file, PathResolver& paths, const HostSeam& seam) {
  const std::string temporary = std::move(file.temporary);
  file.temporary.clear();
  // Written, on the disk and closed before it is in place: a failure of any of these leaves
  // the old file, and a host crash after the rename finds the new one whole.
  int error = seam.Fault(HostOp::WriteFile, temporary);
  if (error == 0 && ::fsync(file.fd) != 0) error = errno;
  if (::close(file.fd) != 0 && error == 0) error = errno;
  file.fd = -1;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return ErrorFromErrno(error, HostOp::WriteFile);
  }
  error = PutInPlace(temporary, file.replaced, file.replaces);
  if (error == EEXIST) {
    // Made since the open: it is this file when the folder gives it this name, as for any
    // create (see OpenForWriting).
    bool named = false;
    try {
      const ResolvedPath again = paths.Resolve(std::string(1, kWholeFileDrive) + ":\\" + std::string(kWholeFileName));
      named = again.exists && again.kind == EntryKind::File && again.hostPath == file.hostPath;
    } catch (const RuntimeError&) {
      // A name that no longer resolves names no file.
    }
    error = named ? PutInPlace(temporary, file.hostPath, true) : -1;
  }
  if (error != 0) ::unlink(temporary.c_str());
  RemoveLeftoverTemporaries(file.replaced, kWholeFileName);
  if (error < 0) return err::kFileAlreadyExists;
  return error == 0 ? 0 : ErrorFromErrno(error, HostOp::Rename);
}

}  // namespace platform
