// The disk cache of one host file (see dos_file_cache.h).
#include "platform/dos/dos_file_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/dos_host_seam.h"

namespace platform {

namespace {

// Beyond this many separate ranges waiting, the cache flushes, as when its window is full.
constexpr std::size_t kMostRanges = 64;

}  // namespace

FileCache::FileCache(dev_t device, ino_t inode, std::string hostPath, const HostSeam& seam)
    : device_(device), inode_(inode), hostPath_(std::move(hostPath)), seam_(seam), waitsSeen_(seam.waits()) {}

std::size_t FileCache::HostRead(int fd, std::int64_t offset, char* out, std::size_t n) const {
  seam_.Check(HostOp::ReadFile, hostPath_);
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
  seam_.Check(HostOp::WriteFile, hostPath_);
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
  CheckAfterWait(fd);
  RaiseFailure(fd);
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
    Flush(fd);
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
  CheckAfterWait(fd);
  RaiseFailure(fd);
  if (n == 0) return;
  if (n >= kDiskCacheBytes) {
    Flush(fd);
    windowLength_ = 0;
    ++hostWrites_;
    HostWrite(fd, offset, bytes, n);
    return;
  }
  // Into the window when the bytes continue or overwrite it and fit; else a window of their own.
  const std::int64_t end = windowStart_ + static_cast<std::int64_t>(windowLength_);
  const bool fits = buffer_ && windowLength_ > 0 && offset >= windowStart_ && offset <= end &&
                    offset + static_cast<std::int64_t>(n) <= windowStart_ + static_cast<std::int64_t>(kDiskCacheBytes);
  if (!fits) {
    Flush(fd);
    if (!buffer_) buffer_ = std::make_unique<char[]>(kDiskCacheBytes);
    windowStart_ = offset;
    windowLength_ = 0;
  }
  const auto from = static_cast<std::size_t>(offset - windowStart_);
  std::memcpy(buffer_.get() + from, bytes, n);
  windowLength_ = std::max(windowLength_, from + n);
  MarkDirty(from, from + n, fd);
  if (dirty_.back().end == kDiskCacheBytes || dirty_.size() > kMostRanges) Flush(fd);  // full
}

void FileCache::MarkDirty(std::size_t start, std::size_t end, int fd) {
  // Written straight on, the usual case: one range grows.
  if (!dirty_.empty() && dirty_.back().end <= start) {
    if (dirty_.back().end == start && dirty_.back().fd == fd) {
      dirty_.back().end = end;
    } else {
      dirty_.push_back({start, end, fd});
    }
    return;
  }
  // The new bytes take their place from the ranges they overlap, which keep the rest.
  std::vector<Dirty> ranges;
  ranges.reserve(dirty_.size() + 2);
  for (const Dirty& range : dirty_) {
    if (range.end <= start || range.start >= end) {
      ranges.push_back(range);
      continue;
    }
    if (range.start < start) ranges.push_back({range.start, start, range.fd});
    if (range.end > end) ranges.push_back({end, range.end, range.fd});
  }
  ranges.push_back({start, end, fd});
  std::sort(ranges.begin(), ranges.end(), [](const Dirty& a, const Dirty& b) { return a.start < b.start; });
  dirty_.clear();
  for (const Dirty& range : ranges) {
    if (!dirty_.empty() && dirty_.back().end == range.start && dirty_.back().fd == range.fd) {
      dirty_.back().end = range.end;
    } else {
      dirty_.push_back(range);
    }
  }
}

void FileCache::FlushKeepingFailures() {
  if (dirty_.empty()) return;
  const std::vector<Dirty> ranges = std::exchange(dirty_, {});
  ++hostWrites_;
  bool failed = false;
  for (const Dirty& range : ranges) {
    try {
      HostWrite(range.fd, windowStart_ + static_cast<std::int64_t>(range.start), buffer_.get() + range.start,
                range.end - range.start);
    } catch (const RuntimeError& error) {
      Keep(range.fd, error.number());
      failed = true;
    }
  }
  if (failed) windowLength_ = 0;  // the host holds what it took, not what the window says
}

void FileCache::Flush(int fd) {
  FlushKeepingFailures();
  RaiseFailure(fd);
}

namespace {

std::optional<std::pair<off_t, std::int64_t>> StampOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return std::make_pair(st.st_size, std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec);
}

}  // namespace

void FileCache::BeforeWait(int fd) {
  FlushKeepingFailures();
  // Waits with no call between them are one wait: what changed since the first is checked.
  if (seam_.waits() == waitsSeen_) stampBeforeWait_ = StampOf(fd);
}

void FileCache::CheckAfterWait(int fd) {
  if (seam_.waits() == waitsSeen_) return;
  waitsSeen_ = seam_.waits();
  const std::optional<Stamp> before = std::exchange(stampBeforeWait_, std::nullopt);
  if (before && StampOf(fd) == before) return;
  // Another program may have written the file: what the window holds is read anew.
  FlushKeepingFailures();
  windowLength_ = 0;
}

void FileCache::Forget() {
  windowLength_ = 0;
  ++hostWrites_;
}

void FileCache::Keep(int fd, int error) {
  for (const auto& kept : failures_) {
    if (kept.first == fd) return;  // the first failure is the one raised
  }
  failures_.emplace_back(fd, error);
}

void FileCache::RaiseFailure(int fd) {
  if (const int error = TakeFailure(fd)) Raise(error);
}

int FileCache::TakeFailure(int fd) {
  for (auto kept = failures_.begin(); kept != failures_.end(); ++kept) {
    if (kept->first == fd) {
      const int error = kept->second;
      failures_.erase(kept);
      return error;
    }
  }
  return 0;
}

bool FileCache::HasFailure(int fd) const {
  return std::any_of(failures_.begin(), failures_.end(), [fd](const auto& kept) { return kept.first == fd; });
}

}  // namespace platform
