// The Output open of the file replaced whole (see dos_whole_file.h): it writes a temporary
// beside the file, and only its close puts the temporary in the file's place.
#pragma once

#include "platform/dos/dos_host_seam.h"
#include "platform/dos/dos_open_file.h"
#include "platform/dos/dos_path_resolver.h"

namespace platform {

// Whether a path is the file replaced whole.
bool IsWholeFile(const ResolvedPath& resolved);
// The temporary an Output open of it writes, for `file` (its hostPath set; `existing` when a
// file is there): its descriptor, or -1 with errno.
int OpenWholeFile(OpenFile& file, bool existing);
// At the close: the temporary written, synced and closed, then renamed into place (`paths`
// tells whether a file made there since is this one, `seam` is asked first). 0 or the DOS
// error, the temporary gone either way.
int PutWholeFileInPlace(OpenFile& file, PathResolver& paths, const HostSeam& seam);

}  // namespace platform
