// The line reading of sequential input files: a 64 KiB buffer over the host file, scanned a
// run of ordinary bytes at a time. A CR ends a line and takes a following LF with it; an LF
// stays in the text, and so does a CR right after it; NULs are dropped; byte 26 ends the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/errors.h"

namespace platform {

class FaultInjector;

class LineReader {
 public:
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
  static const char* FindSpecial(const char* p, const char* end);

  int fd_;
  const std::string& hostPath_;
  FaultInjector* const& injector_;
  std::unique_ptr<char[]> buffer_;
  std::int64_t bufferStart_ = 0;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

// The first NUL, LF, CR or byte 26 in [p, end), or end.
inline const char* LineReader::FindSpecial(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i nul = _mm_setzero_si128();
  const __m128i lf = _mm_set1_epi8(10);
  const __m128i cr = _mm_set1_epi8(13);
  const __m128i eof = _mm_set1_epi8(kCtrlZ);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, lf)),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, eof)));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p != end; ++p) {
    const char c = *p;
    if (c == 0 || c == 10 || c == 13 || c == kCtrlZ) return p;
  }
  return end;
}

template <class Sink>
void LineReader::ReadLine(Sink& sink) {
  bool afterTextLf = false;  // the last text byte was an LF (NULs do not count)
  for (;;) {
    if (pos_ == len_ && !Fill()) return;
    const char* start = buffer_.get() + pos_;
    const char* end = buffer_.get() + len_;
    const char* special = FindSpecial(start, end);
    if (special != start) {
      sink.Append(start, static_cast<std::size_t>(special - start));
      afterTextLf = false;
      pos_ += static_cast<std::size_t>(special - start);
      if (special == end) continue;
    }
    switch (*special) {
      case 0:
        ++pos_;
        break;
      case 10:
        sink.Append(special, 1);
        afterTextLf = true;
        ++pos_;
        break;
      case 13:
        ++pos_;
        if (afterTextLf) {
          sink.Append(special, 1);
          afterTextLf = false;
          break;
        }
        if ((pos_ < len_ || Fill()) && buffer_[pos_] == 10) ++pos_;
        return;
      default:  // byte 26: the text ends before it
        return;
    }
  }
}

}  // namespace platform
