// Buffer filling and seeking of the line reader (the scanning is inline in the header).
#include "platform/dos_line_reader.h"

#include <unistd.h>

#include <cerrno>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/dos.h"

namespace platform {

namespace {

constexpr char kCtrlZ = 26;

bool Special(char c) { return c == 0 || c == 10 || c == 13 || c == kCtrlZ; }

void ClassifyBytes(const char* p, std::size_t n, std::uint64_t* words) {
  for (std::size_t w = 0; w * 64 < n; ++w) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 64 && w * 64 + i < n; ++i) {
      if (Special(p[w * 64 + i])) bits |= std::uint64_t{1} << i;
    }
    words[w] = bits;
  }
}

#if defined(__x86_64__)
// The vector versions mark every byte up to 26 (a tab too): one compare instead of four.
// ReadLine takes a marked byte that is not one of the four as text.
std::uint32_t Mask16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(kCtrlZ)), v)));
}

void ClassifySse2(const char* p, std::size_t n, std::uint64_t* words) {
  const std::size_t whole = n / 64;
  for (std::size_t w = 0; w < whole; ++w, p += 64) {
    words[w] = std::uint64_t{Mask16(p)} | std::uint64_t{Mask16(p + 16)} << 16 |
               std::uint64_t{Mask16(p + 32)} << 32 | std::uint64_t{Mask16(p + 48)} << 48;
  }
  if (n % 64 != 0) ClassifyBytes(p, n % 64, words + whole);
}

__attribute__((target("avx2"))) std::uint32_t Mask32(const char* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(kCtrlZ)), v)));
}

__attribute__((target("avx2"))) void ClassifyAvx2(const char* p, std::size_t n, std::uint64_t* words) {
  const std::size_t whole = n / 64;
  for (std::size_t w = 0; w < whole; ++w, p += 64) {
    words[w] = std::uint64_t{Mask32(p)} | std::uint64_t{Mask32(p + 32)} << 32;
  }
  if (n % 64 != 0) ClassifyBytes(p, n % 64, words + whole);
}

LineReader::Classifier ChooseClassifier() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? ClassifyAvx2 : ClassifySse2;
}
#else
LineReader::Classifier ChooseClassifier() { return ClassifyBytes; }
#endif

}  // namespace

const LineReader::Classifier LineReader::Classify = ChooseClassifier();

LineReader::LineReader(int fd, const std::string& hostPath, FaultInjector* const& injector)
    : fd_(fd),
      hostPath_(hostPath),
      injector_(injector),
      buffer_(new char[kBufferSize]),
      specials_(new std::uint64_t[kBufferSize / 64]()) {}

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
  Classify(buffer_.get(), len_, specials_.get());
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
