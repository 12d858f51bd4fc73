// The inside of Dos, shared by its source files: its settings, the fault seam every host
// operation asks first, the drives and the paths on them, the file numbers, and the opens and
// folder reads that take all of these.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_file_table.h"
#include "platform/dos/dos_host_seam.h"
#include "platform/dos/dos_path_resolver.h"

namespace platform {

struct NormalFile {
  std::string dosName;
  std::string hostPath;
};

struct Dos::State {
  explicit State(DosSettings s);
  ~State();  // closes the files first, while what they lean on is still there

  DosSettings settings;
  HostSeam seam;
  PathResolver paths{settings, seam};
  FileTable files{seam};

  // The normal files (not hidden, not folders) of a folder that match a pattern, in DOS name
  // order; and those a name or pattern stands for (a missing folder is 76).
  std::vector<NormalFile> NormalFiles(const std::string& hostFolder, const std::string& pattern);
  std::vector<NormalFile> NormalFilesNamed(std::string_view name);

  // A descriptor for reading a regular file (so that a pipe or device put in its place
  // cannot hang the open or the reads), and its fstat; 75 for anything else.
  int OpenRegularForReading(const std::string& hostPath, HostOp op, struct stat& st) const;
  // A descriptor of the host file a DOS name opens for writing (`access` is O_WRONLY or
  // O_RDWR), or -1 with errno; `existing` tells whether the file was there before, `hostPath`
  // where it is. A name the lookup did not find is created exclusively, under one of
  // CreateSpellings (58 when both are other entries'); see dos_files.cpp.
  int OpenForWriting(std::string_view dosName, const ResolvedPath& resolved, int access, bool& existing,
                     std::string& hostPath);
  // The host paths a create under a name that names nothing may take, in order: the upper-case
  // spelling, then the lower-case one for when another entry, listed under another alias,
  // bears that.
  static std::vector<std::string> CreateSpellings(const ResolvedPath& resolved);
  // Whether, once the existing file of a resolved name is gone, a create under the name would
  // find a spelling free.
  bool HasRoomFor(const ResolvedPath& resolved) const;
  void CloseFile(int number);  // may raise (a print command that failed, a flush)
};

// Host file helpers shared by the source files.
bool IsDeviceName(std::string_view name);  // "LPT1", "LPT1:" in any case
bool OwnerWritable(const std::string& hostPath);
// Makes SIGXFSZ a write's EFBIG for this process, and for it alone (see dos_files.cpp).
void CatchFileSizeSignal();

}  // namespace platform
