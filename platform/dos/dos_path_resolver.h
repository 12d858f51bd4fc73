// The drive table and the resolution of DOS paths onto host paths: each drive's folder and
// current directory (as DOS names and as host names, component for component), the current
// drive, and the alias memory every listing and lookup reads and writes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_alias_memory.h"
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

class PathResolver {
 public:
  struct Drive {
    std::string folder;  // absolute, no trailing slash ("" = no drive, "/" for the root)
    std::vector<std::string> dosDir;
    std::vector<std::string> hostDir;
  };

  // The drives of the settings' folders, each at its root; the current one C, or the first
  // with a folder when C has none. Every listing asks `seam` first; it outlives the resolver.
  PathResolver(const DosSettings& settings, const HostSeam& seam);

  const std::array<Drive, 26>& drives() const { return drives_; }
  char current() const { return current_; }
  // A drive's directory, as found on the host, and the drive made current.
  void AdoptDirectory(char letter, std::vector<std::string> dosDir, std::vector<std::string> hostDir);
  void SetCurrent(char letter) { current_ = letter; }

  // The drive of a letter; 68 without a folder, 71 when the folder is missing.
  const Drive& DriveOf(char letter) const;
  Drive& DriveOf(char letter);
  static std::string Join(const std::string& folder, const std::vector<std::string>& parts);

  // Resolves every part case-insensitively, aliases included: 68, 71 for the drive, 64 for
  // a name DOS refuses (a pattern too, unless patternLast), 76 for a folder on the way that
  // is missing or not a folder. A missing last part is given its DOS name.
  ResolvedPath Resolve(std::string_view dosPath, bool patternLast = false);
  FolderListing ReadFolder(const std::string& hostFolder);
  // The host name and kind of a DOS name in a folder, when it exists there.
  std::optional<std::pair<std::string, EntryKind>> FindEntry(const std::string& hostFolder,
                                                              const std::string& dosName);
  // The DOS name of an existing host name in a folder.
  std::string DosNameOf(const std::string& hostFolder, const std::string& hostName);

 private:
  const HostSeam& seam_;
  CodePage codePage_;
  AliasMemory aliases_;
  std::array<Drive, 26> drives_;
  char current_ = 'C';
};

}  // namespace platform
