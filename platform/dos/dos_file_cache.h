// The disk cache of one host file, shared by every file number open on it, as DOS's disk
// cache serves every handle of a file from the same buffers: reads go ahead and writes go
// behind in host calls of kDiskCacheBytes, so 4,096-byte pieces cost few host calls, and two
// numbers on one file see the same bytes. The cache holds one window of the file; the bytes
// written into it and not yet on the host are exact ranges of it, each with the descriptor
// that wrote it, so a flush writes back exactly what was written and never the bytes between
// (another program may have changed those).
//
// Nothing waits longer than it must: the owner flushes on close, seek, before a host call on
// the handle, before a read of the file that this cache does not serve and before the program
// waits for input; the cache flushes itself when its window is full or a read or write leaves
// the window. After a wait the cache asks the host whether the file changed since the wait
// began and drops a changed window. A failed range drops what waited (the host keeps the
// part it took) and is kept for the descriptor that wrote it, whose next call or close
// raises it; whoever caused the flush reads on from the host.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/errors.h"

namespace platform {

class HostSeam;

// The size of a host copy's own buffer (cp's): a source's and a target's window then stay in
// the processor's cache between the host's copy and the pieces'. Windows of 256 KiB measured
// half again as slow in a copy, of 1 MiB four times.
inline constexpr std::size_t kDiskCacheBytes = 128 * 1024;

class FileCache {
 public:
  // The seam is asked before every host read and write, as for every other host call, and
  // tells of the program's waits for input; it outlives the cache.
  FileCache(dev_t device, ino_t inode, std::string hostPath, const HostSeam& seam);
  FileCache(const FileCache&) = delete;
  FileCache& operator=(const FileCache&) = delete;

  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

  // Up to n bytes at offset into out, fewer at the end of the file; host reads through fd.
  std::size_t Read(int fd, std::int64_t offset, char* out, std::size_t n);
  // n bytes at offset; the host gets them through fd when they are flushed.
  void Write(int fd, std::int64_t offset, const char* bytes, std::size_t n);
  // Flushes everything waiting, then raises what is kept for fd.
  void Flush(int fd);
  // Flushes everything waiting, keeping failures for the descriptors that wrote the bytes.
  void FlushKeepingFailures();
  // Before the program waits for input: everything waiting goes to the host, and the file's
  // state is noted for the check after the wait (fd is any descriptor of the file).
  void BeforeWait(int fd);
  // Raises the error kept for fd, once.
  void RaiseFailure(int fd);
  // The error kept for fd (0: none), once.
  int TakeFailure(int fd);
  bool HasFailure(int fd) const;
  // The host file changed under the cache (it was emptied): the window is read anew.
  void Forget();
  // Grows whenever bytes reach the host through the cache, so a reader of its own blocks
  // (a line reader) knows when they may be old.
  std::uint64_t hostWrites() const { return hostWrites_; }

 private:
  struct Dirty {
    std::size_t start;  // buffer_[start, end) waits for the host, through fd
    std::size_t end;
    int fd;
  };
  // The size and modification time of the file.
  using Stamp = std::pair<off_t, std::int64_t>;

  bool InWindow(std::int64_t offset) const {
    return offset >= windowStart_ && offset < windowStart_ + static_cast<std::int64_t>(windowLength_);
  }
  std::size_t HostRead(int fd, std::int64_t offset, char* out, std::size_t n) const;
  void HostWrite(int fd, std::int64_t offset, const char* bytes, std::size_t n) const;
  void MarkDirty(std::size_t start, std::size_t end, int fd);
  // After a wait for input: a window of a file that changed meanwhile is dropped.
  void CheckAfterWait(int fd);
  void Keep(int fd, int error);

  dev_t device_;
  ino_t inode_;
  std::string hostPath_;
  const HostSeam& seam_;
  std::uint64_t waitsSeen_;
  std::optional<Stamp> stampBeforeWait_;
  std::unique_ptr<char[]> buffer_;  // made at the first use
  std::int64_t windowStart_ = 0;    // the file offset of buffer_[0]
  std::size_t windowLength_ = 0;    // bytes of buffer_ that hold the file
  std::vector<Dirty> dirty_;        // in offset order, none overlapping
  std::vector<std::pair<int, int>> failures_;  // descriptor, DOS error
  std::uint64_t hostWrites_ = 0;
};

}  // namespace platform
