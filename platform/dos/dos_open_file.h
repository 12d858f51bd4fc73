// One open file number: its mode, its host descriptor and what reads and writes it (the line
// reader of an input number, the printer of "LPT1", the disk cache of its host file), and the
// temporary of a file replaced whole (see dos_whole_file.h).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_file_cache.h"
#include "platform/dos/dos_line_reader.h"
#include "platform/dos/dos_printer.h"

namespace platform {

// A host file's identity: the same for every name and link it has, new for a file put in
// another's place.
struct HostFileId {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const HostFileId&, const HostFileId&) = default;
};

struct OpenFile {
  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    // Closed without Close (the Dos goes): what waits is still written, with nobody to tell.
    if (cache && writable) cache->FlushKeepingFailures();
    if (cache) cache->TakeFailure(fd);
    if (fd >= 0 && !printer) ::close(fd);  // a printer closes its own
    // A file replaced whole is replaced by its Close alone: the old one stays.
    if (!temporary.empty()) ::unlink(temporary.c_str());
  }

  OpenMode mode = OpenMode::Input;
  int fd = -1;
  std::string hostPath;
  std::optional<LineReader> reader;    // Input
  std::unique_ptr<Printer> printer;    // the "LPT1" device
  std::shared_ptr<FileCache> cache;    // every disk file: the one cache of its host file
  bool writable = false;               // fd was opened for writing
  std::int64_t offset = 0;             // Output, Binary: the next byte read or written
  int writeRefusal = 0;                // Binary opened for reading only: the error a Put gets
  bool shortRead = false;              // Binary: the last Get came up short
  std::uint64_t hostWritesRead = 0;    // Input: the cache's hostWrites() the reader's blocks hold
  // Output to a file replaced whole: the temporary that fd writes, renamed at the close to
  // `replaced` (hostPath, or the file a link there leads to), over the file there when
  // `replaces`.
  std::string temporary;
  std::string replaced;
  bool replaces = false;
};

}  // namespace platform
