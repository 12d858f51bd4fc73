// Buffer filling and seeking of the line reader (the scanning is inline in the header).
#include "platform/dos_line_reader.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"

namespace platform {

LineReader::LineReader(int fd, const std::string& hostPath, FaultInjector* const& injector)
    : fd_(fd), hostPath_(hostPath), injector_(injector), buffer_(new char[kBufferSize]) {}

bool LineReader::Fill() {
  bufferStart_ += static_cast<std::int64_t>(len_);
  pos_ = 0;
  len_ = 0;
  if (injector_ != nullptr) {
    if (const std::optional<int> fault = injector_->Fault(HostOp::ReadFile, hostPath_)) {
      RaiseErrno(*fault, HostOp::ReadFile);
    }
  }
  ssize_t got;
  do {
    got = ::pread(fd_, buffer_.get(), kBufferSize, bufferStart_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) RaiseErrno(errno, HostOp::ReadFile);
  len_ = static_cast<std::size_t>(got);
  return len_ > 0;
}

void LineReader::SeekTo(std::int64_t offset) {
  // Kept when the offset lies in the buffer: a page of the viewer is then read from memory.
  if (offset >= bufferStart_ && offset < bufferStart_ + static_cast<std::int64_t>(len_)) {
    pos_ = static_cast<std::size_t>(offset - bufferStart_);
    return;
  }
  bufferStart_ = offset;
  pos_ = 0;
  len_ = 0;
}

}  // namespace platform
