// The file numbers 1 to 255: the open file of each, the host file each was last opened on
// (kept after its close, so an act on a name can tell whether the name still means it), and
// the one disk cache of every host file open now, shared by the numbers open on it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/dos_file_cache.h"
#include "platform/dos/dos_host_seam.h"
#include "platform/dos/dos_open_file.h"

namespace platform {

// File numbers run from 1 to this.
inline constexpr int kHighestFileNumber = 255;

class FileTable {
 public:
  // The caches made here ask `seam` before their host calls; it outlives the table.
  explicit FileTable(const HostSeam& seam) : seam_(seam) {}
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  bool IsOpen(int number) const;
  // The lowest free number; 67 when none is.
  int FreeNumber() const;
  // The open file of a number: 64 outside 1..255 or not open; 54 when its mode is not one of
  // those given.
  OpenFile& FileOf(int number) const;
  OpenFile& FileOf(int number, std::initializer_list<OpenMode> modes) const;
  // The open file whose host descriptor is `handle` (DOS's file handle), or none.
  OpenFile* FileWithHandle(int handle) const;
  // The host file a number was last opened on (none outside 1..255, never opened, or the
  // printer).
  std::optional<HostFileId> OpenedOn(int number) const;

  // The cache of a host file (`st` is its fstat), shared with the numbers open on it already.
  std::shared_ptr<FileCache> CacheOf(const struct stat& st, const std::string& hostPath);
  std::shared_ptr<FileCache> CacheOf(int fd, const std::string& hostPath);
  // Takes a newly opened number into the table and remembers which host file it is.
  void Add(int number, std::unique_ptr<OpenFile> file);
  // Takes a number out of the table, none when it holds nothing: a printer's job ended (which
  // may raise), a disk file's waiting bytes flushed and its cache let go. `failure` gets the
  // error kept for the number (0: none); what is left to do at the close is the caller's.
  std::unique_ptr<OpenFile> Close(int number, int& failure);
  // Every file closed without a word, what waits still written: the Dos goes, and the files
  // go before what they lean on.
  void CloseQuietly();

  void Write(OpenFile& file, std::string_view bytes);
  // An input number reads the host itself: what the file's cache holds goes there first, and
  // the reader drops its blocks when another number's bytes reached the host since.
  void FlushBeforeRead(OpenFile& file);
  // What every open file's cache holds goes to the host before the program waits for input.
  void BeforeWait();

 private:
  const HostSeam& seam_;
  std::array<std::optional<HostFileId>, kHighestFileNumber + 1> openedOn_;
  std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FileCache>> caches_;  // by device and inode
  std::array<std::unique_ptr<OpenFile>, kHighestFileNumber + 1> files_;
};

}  // namespace platform
