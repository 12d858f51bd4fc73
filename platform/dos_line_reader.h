// The line reading of sequential input files: a 64 KiB buffer over the host file with a bit
// for every byte that needs a look of its own (NUL, LF, CR, 26), made once per read with the
// widest vector compare the CPU has, so a line costs a bit scan or two and one copy of its text.
// A CR ends a line and takes a following LF with it; an LF stays in the text, and so does a
// CR right after it; NULs are dropped; byte 26 ends the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/errors.h"

namespace platform {

class FaultInjector;

class LineReader {
 public:
  // Sets bit i of the words for every NUL, LF, CR or byte 26 at p[i] (and perhaps for other
  // control bytes), for n bytes; the bits of the last word past n are left as they come.
  using Classifier = void (*)(const char* p, std::size_t n, std::uint64_t* words);

  // Reads `fd` from its offset 0; the injector is asked before every host read.
  LineReader(int fd, const std::string& hostPath, FaultInjector* const& injector);

  // True at the physical end and at a byte 26.
  bool AtEnd() {
    if (pos_ == len_ && !Fill()) return true;
    return buffer_[pos_] == kCtrlZ;
  }

  // Reads one line, handing its text to sink.Append(const char*, size_t) in runs; the
  // caller has seen AtEnd() false.
  template <class Sink>
  void ReadLine(Sink& sink);

  // The file offset (0-based) of the next byte the reading would consume.
  std::int64_t Offset() const { return bufferStart_ + static_cast<std::int64_t>(pos_); }
  void SeekTo(std::int64_t offset);

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  static constexpr char kCtrlZ = 26;

  bool Fill();  // false at the physical end
  // The buffer index of the first marked byte at or after `from`, or len_.
  std::size_t NextSpecial(std::size_t from) const {
    std::size_t word = from >> 6;
    std::uint64_t bits = specials_[word] & (~std::uint64_t{0} << (from & 63));
    const std::size_t words = (len_ + 63) >> 6;
    while (bits == 0) {
      if (++word >= words) return len_;
      bits = specials_[word];
    }
    const std::size_t at = (word << 6) + static_cast<std::size_t>(__builtin_ctzll(bits));
    return at < len_ ? at : len_;
  }
  static const Classifier Classify;

  int fd_;
  const std::string& hostPath_;
  FaultInjector* const& injector_;
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<std::uint64_t[]> specials_;  // a bit per buffer byte
  std::int64_t bufferStart_ = 0;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

template <class Sink>
void LineReader::ReadLine(Sink& sink) {
  // The common line first: text, then CR LF, all in the buffer.
  if (pos_ < len_) {
    const std::size_t special = NextSpecial(pos_);
    if (special + 1 < len_ && buffer_[special] == 13 && buffer_[special + 1] == 10) {
      if (special != pos_) sink.Append(buffer_.get() + pos_, special - pos_);
      pos_ = special + 2;
      return;
    }
  }
  bool afterTextLf = false;  // the last text byte was an LF (NULs do not count)
  for (;;) {
    if (pos_ == len_ && !Fill()) return;
    const std::size_t special = NextSpecial(pos_);
    if (special != pos_) {
      sink.Append(buffer_.get() + pos_, special - pos_);
      afterTextLf = false;
      pos_ = special;
      if (special == len_) continue;
    }
    const char* at = buffer_.get() + special;
    if (*at == kCtrlZ) return;  // the text ends before it
    ++pos_;
    switch (*at) {
      case 0:
        break;
      case 10:
        sink.Append(at, 1);
        afterTextLf = true;
        break;
      case 13:
        if (afterTextLf) {
          sink.Append(at, 1);
          afterTextLf = false;
          break;
        }
        if ((pos_ < len_ || Fill()) && buffer_[pos_] == 10) ++pos_;
        return;
      default:  // another control byte, marked on the way: text
        sink.Append(at, 1);
        afterTextLf = false;
        break;
    }
  }
}

}  // namespace platform
