// The inside of Dos, shared by its source files: the drive table with each drive's current
// directory (as DOS names and as host names, component for component), the current drive,
// the file table of numbers 1 to 255, and the fault seam every host operation asks first.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_alias_memory.h"
#include "platform/dos/dos_file_table.h"
#include "platform/dos/dos_host_seam.h"

namespace platform {

enum class EntryKind { File, Directory, Other };

// One folder as DOS sees it: host names, their DOS names and kinds, index for index, in the
// folder's own order.
struct FolderListing {
  std::vector<std::string> hostNames;
  std::vector<std::string> dosNames;
  std::vector<EntryKind> kinds;
};

// A DOS path taken apart against the drive table.
struct ResolvedPath {
  char drive = 0;
  std::vector<std::string> dosParts;   // from the drive's root
  std::vector<std::string> hostParts;  // the same, as host names
  std::string hostPath;
  bool exists = false;  // the last part exists (the root always does)
  EntryKind kind = EntryKind::Directory;
  std::string pattern;  // the last part, when it was a pattern and one was allowed
};

struct NormalFile {
  std::string dosName;
  std::string hostPath;
};

struct Dos::State {
  explicit State(DosSettings s);
  ~State();  // closes the files first, while what they lean on is still there

  struct Drive {
    std::string folder;  // absolute, no trailing slash ("" = no drive, "/" for the root)
    std::vector<std::string> dosDir;
    std::vector<std::string> hostDir;
  };

  DosSettings settings;
  mutable AliasMemory aliases;  // what a listing or a lookup reads is the shared memory
  std::array<Drive, 26> drives;
  char current = 'C';
  HostSeam seam;
  FileTable files{seam};

  // The drive of a letter; 68 without a folder, 71 when the folder is missing.
  const Drive& DriveOf(char letter) const;
  Drive& DriveOf(char letter);
  static std::string Join(const std::string& folder, const std::vector<std::string>& parts);

  // Resolves every part case-insensitively, aliases included: 68, 71 for the drive, 64 for
  // a name DOS refuses (a pattern too, unless patternLast), 76 for a folder on the way that
  // is missing or not a folder. A missing last part is given its DOS name.
  ResolvedPath Resolve(std::string_view dosPath, bool patternLast = false) const;
  FolderListing ReadFolder(const std::string& hostFolder) const;
  // The host name and kind of a DOS name in a folder, when it exists there.
  std::optional<std::pair<std::string, EntryKind>> FindEntry(const std::string& hostFolder,
                                                              const std::string& dosName) const;
  // The DOS name of an existing host name in a folder.
  std::string DosNameOf(const std::string& hostFolder, const std::string& hostName) const;

  // The normal files (not hidden, not folders) of a folder that match a pattern, in DOS name
  // order; and those a name or pattern stands for (a missing folder is 76).
  std::vector<NormalFile> NormalFiles(const std::string& hostFolder, const std::string& pattern) const;
  std::vector<NormalFile> NormalFilesNamed(std::string_view name) const;

  // A descriptor for reading a regular file (so that a pipe or device put in its place
  // cannot hang the open or the reads), and its fstat; 75 for anything else.
  int OpenRegularForReading(const std::string& hostPath, HostOp op, struct stat& st) const;
  // A descriptor of the host file a DOS name opens for writing (`access` is O_WRONLY or
  // O_RDWR), or -1 with errno; `existing` tells whether the file was there before, `hostPath`
  // where it is. A name the lookup did not find is created exclusively, under one of
  // CreateSpellings (58 when both are other entries'); see dos_files.cpp.
  int OpenForWriting(std::string_view dosName, const ResolvedPath& resolved, int access, bool& existing,
                     std::string& hostPath) const;
  // The host paths a create under a name that names nothing may take, in order: the upper-case
  // spelling, then the lower-case one for when another entry, listed under another alias,
  // bears that.
  static std::vector<std::string> CreateSpellings(const ResolvedPath& resolved);
  // Whether, once the existing file of a resolved name is gone, a create under the name would
  // find a spelling free.
  bool HasRoomFor(const ResolvedPath& resolved) const;
  // Whether a path is the file replaced whole; its Output open writes a temporary (fd or
  // -1 with errno) that its close puts in place (0 or the DOS error, the temporary gone).
  static bool IsWholeFile(const ResolvedPath& resolved);
  int OpenWholeFile(OpenFile& file, bool existing) const;
  int PutWholeFileInPlace(OpenFile& file) const;
  void CloseFile(int number);  // may raise (a print command that failed, a flush)
};

// Host file helpers shared by the source files.
bool IsDeviceName(std::string_view name);  // "LPT1", "LPT1:" in any case
bool OwnerWritable(const std::string& hostPath);
// Makes SIGXFSZ a write's EFBIG for this process, and for it alone (see dos_files.cpp).
void CatchFileSizeSignal();

}  // namespace platform
