// The disk cache of one host file, shared by every file number open on it, as DOS's disk
// cache serves every handle of a file from the same buffers: reads go ahead and writes go
// behind in host calls of kDiskCacheBytes, so 4,096-byte pieces cost few host calls, and two
// numbers on one file see the same bytes. The cache holds one window of the file; the bytes
// written into it and not yet on the host are one range of it.
//
// Nothing waits longer than it must: the owner flushes on close, seek, before a host call on
// the handle and before a read of the file that this cache does not serve, and the cache
// flushes itself when its window is full or a read or write leaves the window. A failed
// flush drops what waited (the host keeps the part it took) and raises the DOS error; where
// the failure cannot be raised (a DOS call that only sets the carry flag), the cache keeps
// it for the close.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/errors.h"

namespace platform {

class FaultInjector;

// The size of a host copy's own buffer (cp's): a source's and a target's window then stay in
// the processor's cache between the host's copy and the pieces'. Windows of 256 KiB measured
// half again as slow in a copy, of 1 MiB four times.
inline constexpr std::size_t kDiskCacheBytes = 128 * 1024;

class FileCache {
 public:
  // The injector is asked before every host read and write, as for every other host call.
  FileCache(dev_t device, ino_t inode, std::string hostPath, FaultInjector* const& injector)
      : device_(device), inode_(inode), hostPath_(std::move(hostPath)), injector_(injector) {}
  FileCache(const FileCache&) = delete;
  FileCache& operator=(const FileCache&) = delete;

  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

  // Up to n bytes at offset into out, fewer at the end of the file; host reads through fd.
  std::size_t Read(int fd, std::int64_t offset, char* out, std::size_t n);
  // n bytes at offset; the host gets them through fd when they are flushed.
  void Write(int fd, std::int64_t offset, const char* bytes, std::size_t n);
  void Flush();
  // Flushes, keeping a failure for TakeFailure instead of raising it; false on failure.
  bool FlushKeepingFailure();
  // The error of a flush that could not be raised where it happened (0: none), once.
  int TakeFailure();
  // The host file changed under the cache (it was emptied): the window is read anew.
  void Forget() { windowLength_ = 0; }
  bool waiting() const { return dirtyEnd_ > dirtyStart_; }

 private:
  bool InWindow(std::int64_t offset) const {
    return offset >= windowStart_ && offset < windowStart_ + static_cast<std::int64_t>(windowLength_);
  }
  std::size_t HostRead(int fd, std::int64_t offset, char* out, std::size_t n) const;
  void HostWrite(int fd, std::int64_t offset, const char* bytes, std::size_t n) const;

  dev_t device_;
  ino_t inode_;
  std::string hostPath_;
  FaultInjector* const& injector_;
  std::unique_ptr<char[]> buffer_;  // made at the first use
  std::int64_t windowStart_ = 0;    // the file offset of buffer_[0]
  std::size_t windowLength_ = 0;    // bytes of buffer_ that hold the file
  std::size_t dirtyStart_ = 0;      // buffer_[dirtyStart_, dirtyEnd_) waits for the host
  std::size_t dirtyEnd_ = 0;
  int writeFd_ = -1;  // a writable descriptor of the file, open while bytes wait
  int failure_ = 0;
};

}  // namespace platform
