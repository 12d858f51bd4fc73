// The segments of the line reader, their bitmaps and the scan for line starts (the reading
// of one line is inline in the header).
#include "platform/dos/dos_line_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#if !defined(__clang__)  // the C library's header is C to clang++ (_Bool)
#include <sys/platform/x86.h>
#endif
#endif

#include "platform/dos/dos.h"

namespace platform {

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kCtrlZ = 26;

void ClassifyBytes(const char* p, std::size_t n, LineReader::Bitmaps bits) {
  for (std::size_t w = 0; w * 64 < n; ++w) {
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    std::uint64_t rare = 0;
    for (std::size_t i = 0; i < 64 && w * 64 + i < n; ++i) {
      const char c = p[w * 64 + i];
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (c == kCr) cr |= bit;
      if (c == kLf) lf |= bit;
      if (c == 0 || c == kCtrlZ) rare |= bit;
    }
    bits.cr[w] = cr;
    bits.lf[w] = lf;
    bits.rare[w] = rare;
  }
}

LineReader::Bitmaps From(LineReader::Bitmaps bits, std::size_t word) {
  return {bits.cr + word, bits.lf + word, bits.rare + word};
}

#if defined(__x86_64__)
std::uint64_t Mask16(__m128i v, char c, int part) {
  const auto m = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
  return std::uint64_t{m} << (part * 16);
}

void ClassifySse2(const char* p, std::size_t n, LineReader::Bitmaps bits) {
  const std::size_t whole = n / 64;
  for (std::size_t w = 0; w < whole; ++w, p += 64) {
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    std::uint64_t rare = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16));
      cr |= Mask16(v, kCr, part);
      lf |= Mask16(v, kLf, part);
      rare |= Mask16(v, 0, part) | Mask16(v, kCtrlZ, part);
    }
    bits.cr[w] = cr;
    bits.lf[w] = lf;
    bits.rare[w] = rare;
  }
  if (n % 64 != 0) ClassifyBytes(p, n % 64, From(bits, whole));
}

__attribute__((target("avx2"))) std::uint64_t Mask64(__m256i lo, __m256i hi, char c) {
  const __m256i cs = _mm256_set1_epi8(c);
  const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, cs)));
  const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, cs)));
  return std::uint64_t{low} | std::uint64_t{high} << 32;
}

__attribute__((target("avx2"))) void ClassifyAvx2(const char* p, std::size_t n, LineReader::Bitmaps bits) {
  const std::size_t whole = n / 64;
  for (std::size_t w = 0; w < whole; ++w, p += 64) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    bits.cr[w] = Mask64(lo, hi, kCr);
    bits.lf[w] = Mask64(lo, hi, kLf);
    bits.rare[w] = Mask64(lo, hi, 0) | Mask64(lo, hi, kCtrlZ);
  }
  if (n % 64 != 0) ClassifyBytes(p, n % 64, From(bits, whole));
}

// Asked of the C library, which has probed the processor already: the compiler's own probe
// runs its CPUID queries again at every start, and in a virtual machine each one leaves it.
bool HasAvx2() {
#if defined(__clang__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return CPU_FEATURE_ACTIVE(AVX2);
#endif
}

LineReader::Classifier ChooseClassifier() { return HasAvx2() ? ClassifyAvx2 : ClassifySse2; }
#else
LineReader::Classifier ChooseClassifier() { return ClassifyBytes; }
#endif

// Takes the text of a line and keeps nothing.
struct NoSink {
  void Append(const char*, std::size_t) {}
};

}  // namespace

const LineReader::Classifier LineReader::Classify = ChooseClassifier();

std::vector<LineReader::ClassifierKind> LineReader::Classifiers() {
#if defined(__x86_64__)
  return {{"bytes", ClassifyBytes, true}, {"SSE2", ClassifySse2, true}, {"AVX2", ClassifyAvx2, HasAvx2()}};
#else
  return {{"bytes", ClassifyBytes, true}};
#endif
}

LineReader::LineReader(int fd, const std::string& hostPath, FaultInjector* const& injector,
                       const std::uint64_t* waits)
    : fd_(fd), hostPath_(hostPath), injector_(injector), waits_(waits), bulk_(kBulkSize) {
  if (waits_ != nullptr) {
    waitsSeen_ = *waits_;
    Changed();  // takes the file's stamp
  }
  Use(bulk_, 0);
}

void LineReader::ReadRange(std::int64_t from, std::int64_t limit, const std::atomic<bool>* abandon) {
  limit_ = limit;
  abandon_ = abandon;
  blockReads_ = false;
  bulk_.start = -1;
  Use(bulk_, from);
}

std::int64_t LineReader::SkipToPlain() {
  for (;;) {
    if (pos_ == len_ && !Fill()) return Offset();
    std::size_t word = pos_ >> 6;
    // The bits past the segment's end are clear in the bitmaps, so they read as plain.
    std::uint64_t plain = ~Marked(word) & (~std::uint64_t{0} << (pos_ & 63));
    const std::size_t words = (len_ + 63) >> 6;
    while (plain == 0 && ++word < words) plain = ~Marked(word);
    const std::size_t next = plain == 0 ? len_ : std::min(len_, (word << 6) + static_cast<std::size_t>(__builtin_ctzll(plain)));
    if (const void* z = std::memchr(data_ + pos_, kCtrlZ, next - pos_)) {
      pos_ = static_cast<std::size_t>(static_cast<const char*>(z) - data_);
      return Offset();
    }
    pos_ = next;
    if (pos_ < len_) return Offset();
  }
}

void LineReader::FinishLine() {
  NoSink sink;
  ReadLine(sink);
}

bool LineReader::Changed() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return true;
  const std::int64_t modified = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  const bool changed = st.st_size != size_ || modified != modified_;
  size_ = st.st_size;
  modified_ = modified;
  return changed;
}

void LineReader::Forget() {
  bulk_.start = -1;
  for (Segment& block : blocks_) block.start = -1;
  Use(bulk_, Offset());
}

void LineReader::Load(Segment& segment, std::int64_t start, std::size_t size) {
  segment.start = -1;  // a failed read leaves it holding nothing
  CheckFault(injector_, HostOp::ReadFile, hostPath_);
  ssize_t got;
  do {
    got = ::pread(fd_, segment.data.get(), size, start);
  } while (got < 0 && errno == EINTR);
  if (got < 0) RaiseErrno(errno, HostOp::ReadFile);
  segment.len = static_cast<std::size_t>(got);
  segment.start = start;
  Classify(segment.data.get(), segment.len, {segment.cr.get(), segment.lf.get(), segment.rare.get()});
}

LineReader::Segment& LineReader::Block(std::int64_t start) {
  if (blocks_.empty()) {
    blocks_.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) blocks_.emplace_back(kBlockSize);
  }
  Segment* oldest = &blocks_.front();
  for (Segment& block : blocks_) {
    if (block.start == start) {
      block.lastUse = ++uses_;
      return block;
    }
    if (block.lastUse < oldest->lastUse) oldest = &block;
  }
  Load(*oldest, start, kBlockSize);
  oldest->lastUse = ++uses_;
  return *oldest;
}

void LineReader::Use(const Segment& segment, std::int64_t offset) {
  data_ = segment.data.get();
  cr_ = segment.cr.get();
  lf_ = segment.lf.get();
  rare_ = segment.rare.get();
  bufferStart_ = segment.start < 0 ? offset : segment.start;
  len_ = segment.start < 0 ? 0 : segment.len;
  pos_ = static_cast<std::size_t>(offset - bufferStart_);
}

bool LineReader::Fill() {
  const std::int64_t next = bufferStart_ + static_cast<std::int64_t>(len_);
  if (next >= limit_ || (abandon_ != nullptr && abandon_->load(std::memory_order_relaxed))) {
    bufferStart_ = next;
    pos_ = 0;
    len_ = 0;
    return false;
  }
  // Reading on past two blocks is reading a file through, no longer drawing a page.
  if (blockReads_ && len_ != 0 && ++blocksInARow_ > 2) blockReads_ = false;
  if (Holds(bulk_, next)) {
    Use(bulk_, next);
  } else if (blockReads_) {
    const std::int64_t start = next - next % static_cast<std::int64_t>(kBlockSize);
    Segment& block = Block(start);
    if (!Holds(block, next)) {
      len_ = 0;  // past the end: the reading stays at `next`
      bufferStart_ = next;
      pos_ = 0;
      return false;
    }
    Use(block, next);
  } else {
    Load(bulk_, next, static_cast<std::size_t>(std::min<std::int64_t>(kBulkSize, limit_ - next)));
    Use(bulk_, next);
  }
  return pos_ < len_;
}

void LineReader::SeekTo(std::int64_t offset) {
  if (waits_ != nullptr && *waits_ != waitsSeen_) {
    waitsSeen_ = *waits_;
    if (Changed()) Forget();
  }
  if (offset >= bufferStart_ && offset < bufferStart_ + static_cast<std::int64_t>(len_)) {
    pos_ = static_cast<std::size_t>(offset - bufferStart_);
    return;
  }
  // The next Fill finds the segment; until then the reading holds nothing at `offset`.
  blockReads_ = true;
  blocksInARow_ = 0;
  bufferStart_ = offset;
  pos_ = 0;
  len_ = 0;
}

// Inside a line with no LF in its text so far, runs over the whole 64-byte words ahead in
// which every CR has an LF right after it and no other LF, NUL or byte 26 stands: there
// each CR ends a line and the next starts two bytes on. Returns whether the reading is
// still inside a line (at a word it leaves to ReadLine) rather than at the start of one.
bool LineReader::SkipPlainWords(std::int64_t* starts, std::size_t& stored, std::size_t capacity) {
  // Room a word may need: CR LF CR LF ... ends at most 31 lines in it, and the two stores
  // below are made whatever the number.
  constexpr std::size_t kRoomForAWord = 32;
  constexpr std::uint64_t kBit62 = std::uint64_t{1} << 62;
  constexpr std::uint64_t kBit63 = std::uint64_t{1} << 63;
  for (;;) {
    if (pos_ == len_ && !Fill()) return true;
    // Kept in locals: the stores into `starts` could otherwise be the reader's own fields
    // for all the compiler knows, and it would load them again for every line.
    const std::uint64_t* const crs = cr_;
    const std::uint64_t* const lfs = lf_;
    const std::uint64_t* const rares = rare_;
    const std::size_t words = len_ >> 6;
    const std::size_t first = pos_ >> 6;
    const std::int64_t segmentStart = bufferStart_;
    std::size_t count = stored;
    std::uint64_t from = ~std::uint64_t{0} << (pos_ & 63);
    std::size_t word = first;
    bool plain = true;
    bool inLine = true;
    for (; word < words; ++word, from = ~std::uint64_t{0}) {
      const std::uint64_t cr = crs[word] & from;
      if (capacity - count < kRoomForAWord ||
          ((rares[word] & from) | ((lfs[word] & from) ^ (cr << 1)) | (cr >> 63)) != 0) {
        plain = false;
        break;
      }
      // A CR at bit 62 starts its next line in the next word, which may not be there.
      std::uint64_t ends = cr & ~kBit62;
      const std::int64_t base = segmentStart + static_cast<std::int64_t>(word << 6) + 2;
      // Two stores whatever the number of lines, so the usual word costs no branch per
      // line; the stores past the number are overwritten later. Bit 63 is never an end
      // here, so setting it gives a word without ends a defined count of trailing zeros;
      // the empty asm hides that value from the compiler, which would otherwise branch
      // around the stores for such a word, a branch the line lengths make unpredictable.
      std::int64_t* const out = starts + count;
      std::size_t n = 0;
      for (int i = 0; i < 2; ++i) {
        std::uint64_t probe = ends | kBit63;
        __asm__("" : "+r"(probe));
        n += ends != 0 ? 1 : 0;
        out[i] = base + __builtin_ctzll(probe);
        ends &= ends - 1;
      }
      for (; ends != 0; ends &= ends - 1) out[n++] = base + std::countr_zero(ends);
      count += n;
      if ((cr & kBit62) != 0) {
        ++word;
        inLine = false;
        break;
      }
    }
    stored = count;
    if (word != first) pos_ = word << 6;
    if (!plain) return true;
    if (!inLine) return false;
    if (pos_ != len_) return true;  // a short last word
  }
}

std::size_t LineReader::SkipLines(std::int64_t* starts, std::size_t capacity) {
  std::size_t stored = 0;
  for (;;) {
    if (stored == capacity || AtEnd()) return stored;
    starts[stored++] = Offset();
    if (SkipPlainWords(starts, stored, capacity)) {
      NoSink sink;
      ReadLine(sink);
    }
  }
}

}  // namespace platform
