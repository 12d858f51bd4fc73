// The disk cache of one host file (see dos_file_cache.h).
#include "platform/dos/dos_file_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/dos/dos.h"

namespace platform {

std::size_t FileCache::HostRead(int fd, std::int64_t offset, char* out, std::size_t n) const {
  CheckFault(injector_, HostOp::ReadFile, hostPath_);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out + got, n - got, offset + static_cast<std::int64_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) RaiseErrno(errno, HostOp::ReadFile);
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

void FileCache::HostWrite(int fd, std::int64_t offset, const char* bytes, std::size_t n) const {
  CheckFault(injector_, HostOp::WriteFile, hostPath_);
  std::size_t put = 0;
  while (put < n) {
    // A short write leaves what the host took; the next one meets the reason (ENOSPC, EFBIG).
    const ssize_t w = ::pwrite(fd, bytes + put, n - put, offset + static_cast<std::int64_t>(put));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) RaiseErrno(errno, HostOp::WriteFile);
    put += static_cast<std::size_t>(w);
  }
}

std::size_t FileCache::Read(int fd, std::int64_t offset, char* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const std::int64_t at = offset + static_cast<std::int64_t>(done);
    if (InWindow(at)) {
      const auto from = static_cast<std::size_t>(at - windowStart_);
      const std::size_t take = std::min(n - done, windowLength_ - from);
      std::memcpy(out + done, buffer_.get() + from, take);
      done += take;
      continue;
    }
    // The host is read from here on, so it must first have every byte written before.
    Flush();
    if (n - done >= kDiskCacheBytes) return done + HostRead(fd, at, out + done, n - done);
    if (!buffer_) buffer_ = std::make_unique<char[]>(kDiskCacheBytes);
    windowLength_ = 0;
    windowStart_ = at;
    windowLength_ = HostRead(fd, at, buffer_.get(), kDiskCacheBytes);
    if (windowLength_ == 0) break;  // the end of the file
  }
  return done;
}

void FileCache::Write(int fd, std::int64_t offset, const char* bytes, std::size_t n) {
  if (n == 0) return;
  if (n >= kDiskCacheBytes) {
    Flush();
    windowLength_ = 0;
    HostWrite(fd, offset, bytes, n);
    return;
  }
  // Into the window when the bytes continue or overwrite it and fit; else a window of their own.
  const std::int64_t end = windowStart_ + static_cast<std::int64_t>(windowLength_);
  const bool fits = buffer_ && windowLength_ > 0 && offset >= windowStart_ && offset <= end &&
                    offset + static_cast<std::int64_t>(n) <= windowStart_ + static_cast<std::int64_t>(kDiskCacheBytes);
  if (!fits) {
    Flush();
    if (!buffer_) buffer_ = std::make_unique<char[]>(kDiskCacheBytes);
    windowStart_ = offset;
    windowLength_ = 0;
  }
  const auto from = static_cast<std::size_t>(offset - windowStart_);
  std::memcpy(buffer_.get() + from, bytes, n);
  windowLength_ = std::max(windowLength_, from + n);
  // The bytes between two written ranges hold the file as it is, so one range covers both.
  if (waiting()) {
    dirtyStart_ = std::min(dirtyStart_, from);
    dirtyEnd_ = std::max(dirtyEnd_, from + n);
  } else {
    dirtyStart_ = from;
    dirtyEnd_ = from + n;
  }
  writeFd_ = fd;
  if (dirtyEnd_ == kDiskCacheBytes) Flush();  // full
}

void FileCache::Flush() {
  if (!waiting()) return;
  const std::size_t start = dirtyStart_;
  const std::size_t length = dirtyEnd_ - dirtyStart_;
  dirtyStart_ = dirtyEnd_ = 0;
  const int fd = writeFd_;
  writeFd_ = -1;
  try {
    HostWrite(fd, windowStart_ + static_cast<std::int64_t>(start), buffer_.get() + start, length);
  } catch (const RuntimeError&) {
    windowLength_ = 0;  // the host holds what it took, not what the window says
    throw;
  }
}

bool FileCache::FlushKeepingFailure() {
  try {
    Flush();
    return true;
  } catch (const RuntimeError& error) {
    if (failure_ == 0) failure_ = error.number();
    return false;
  }
}

int FileCache::TakeFailure() { return std::exchange(failure_, 0); }

}  // namespace platform
