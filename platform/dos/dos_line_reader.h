// The line reading of sequential input files. The bytes come in segments: 64 KiB reads while
// the reading goes straight on, and after a seek 4 KiB blocks kept in a small cache, as DOS
// keeps its disk buffers, so a viewer redrawing a page of lines far apart reads them from
// memory. Every segment carries three bitmaps made once with the widest vector compare the
// CPU has: one bit per CR, one per LF, and one per NUL or byte 26; a line then costs a bit
// scan or two and one copy of its text.
// A CR ends a line and takes a following LF with it; an LF stays in the text, and so does a
// CR right after it; NULs are dropped; byte 26 ends the text.
// The cached bytes are trusted until the program has waited for input: the first seek after
// that asks the host whether the file's size or modification time changed, and a changed
// file is read again, so a file cut short by another program shows its new end.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/errors.h"

namespace platform {

class FaultInjector;

class LineReader {
 public:
  struct Bitmaps {
    std::uint64_t* cr;
    std::uint64_t* lf;
    std::uint64_t* rare;  // NUL or byte 26
  };
  // Sets bit i of the bitmap of the byte at p[i], for n bytes; the bits of the last word
  // past n are left clear.
  using Classifier = void (*)(const char* p, std::size_t n, Bitmaps bits);
  // Every classifier of this build, narrowest first, and whether this CPU can run it; the
  // reader uses the widest the CPU can. For holding each against the others in tests.
  struct ClassifierKind {
    const char* name;
    Classifier classify;
    bool runs;
  };
  static std::vector<ClassifierKind> Classifiers();

  // Reads `fd` from its offset 0; the injector is asked before every host read. When `waits`
  // is given, a change of the count it points to (the program waited for input) makes the
  // next seek check the file.
  LineReader(int fd, const std::string& hostPath, FaultInjector* const& injector,
             const std::uint64_t* waits = nullptr);

  // Reads on from `from` in bulk, as if the file ended at `limit` (or earlier where it does),
  // or where `abandon` turns true. For one part of a file scanned beside others.
  void ReadRange(std::int64_t from, std::int64_t limit, const std::atomic<bool>* abandon);
  // Goes on over CR, LF and NUL bytes and stops at the next byte that is none of them (a
  // text byte or a byte 26), which it leaves unread, or at the end; returns its offset.
  std::int64_t SkipToPlain();
  // Reads on to the end of the line the reading is inside, as ReadLine does.
  void FinishLine();

  // True at the physical end and at a byte 26.
  bool AtEnd() {
    if (pos_ == len_ && !Fill()) return true;
    return data_[pos_] == kCtrlZ;
  }

  // Reads one line, handing its text to sink.Append(const char*, size_t) in runs; the
  // caller has seen AtEnd() false. A sink with a Full() that turns true ends the reading
  // there, inside the line.
  template <class Sink>
  void ReadLine(Sink& sink);

  // Reads whole lines as ReadLine does, storing the offset at which each begins, until the
  // text ends or `capacity` offsets are stored; returns how many it stored. The reading is
  // left at the start of the next line.
  std::size_t SkipLines(std::int64_t* starts, std::size_t capacity);

  // The file offset (0-based) of the next byte the reading would consume.
  std::int64_t Offset() const { return bufferStart_ + static_cast<std::int64_t>(pos_); }
  void SeekTo(std::int64_t offset);
  // Drops every cached byte: the reading goes on at the same offset with what the host holds.
  void Forget();

 private:
  static constexpr std::size_t kBulkSize = 64 * 1024;
  static constexpr std::size_t kBlockSize = 4 * 1024;
  // Enough for a page of 22 rows that each start near the end of a block.
  static constexpr std::size_t kBlocks = 64;
  static constexpr char kCtrlZ = 26;

  struct Segment {
    explicit Segment(std::size_t size)
        : data(new char[size]),
          cr(new std::uint64_t[size / 64]),
          lf(new std::uint64_t[size / 64]),
          rare(new std::uint64_t[size / 64]) {}
    std::int64_t start = -1;  // -1: holds nothing
    std::size_t len = 0;
    std::uint64_t lastUse = 0;
    std::unique_ptr<char[]> data;
    std::unique_ptr<std::uint64_t[]> cr;
    std::unique_ptr<std::uint64_t[]> lf;
    std::unique_ptr<std::uint64_t[]> rare;
  };

  bool Fill();  // false at the physical end
  bool Changed();  // the host's size or modification time of the file differ from the last seen
  void Load(Segment& segment, std::int64_t start, std::size_t size);
  Segment& Block(std::int64_t start);
  void Use(const Segment& segment, std::int64_t offset);
  bool Holds(const Segment& segment, std::int64_t offset) const {
    return segment.start >= 0 && offset >= segment.start &&
           offset < segment.start + static_cast<std::int64_t>(segment.len);
  }

  std::uint64_t Marked(std::size_t word) const { return cr_[word] | lf_[word] | rare_[word]; }
  // The index of the first marked byte at or after `from`, or len_.
  std::size_t NextSpecial(std::size_t from) const {
    std::size_t word = from >> 6;
    std::uint64_t bits = Marked(word) & (~std::uint64_t{0} << (from & 63));
    const std::size_t words = (len_ + 63) >> 6;
    while (bits == 0) {
      if (++word >= words) return len_;
      bits = Marked(word);
    }
    return (word << 6) + static_cast<std::size_t>(__builtin_ctzll(bits));
  }
  bool SkipPlainWords(std::int64_t* starts, std::size_t& stored, std::size_t capacity);
  static const Classifier Classify;

  int fd_;
  const std::string& hostPath_;
  FaultInjector* const& injector_;
  const std::uint64_t* waits_;
  std::uint64_t waitsSeen_ = 0;
  off_t size_ = -1;  // the file's size and modification time when last checked
  std::int64_t modified_ = 0;
  std::int64_t limit_ = INT64_MAX;
  const std::atomic<bool>* abandon_ = nullptr;
  Segment bulk_;
  std::vector<Segment> blocks_;  // made at the first seek
  std::uint64_t uses_ = 0;
  bool blockReads_ = false;  // after a seek: the next reads come in blocks
  int blocksInARow_ = 0;     // blocks read straight on since the seek

  // The segment in use.
  const char* data_ = nullptr;
  const std::uint64_t* cr_ = nullptr;
  const std::uint64_t* lf_ = nullptr;
  const std::uint64_t* rare_ = nullptr;
  std::int64_t bufferStart_ = 0;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

template <class Sink>
void LineReader::ReadLine(Sink& sink) {
  constexpr bool kCanBeFull = requires { sink.Full(); };
  // The common line first: text, then CR LF, all in the segment.
  if (pos_ < len_) {
    const std::size_t special = NextSpecial(pos_);
    if (special + 1 < len_ && data_[special] == 13 && data_[special + 1] == 10) {
      if (special != pos_) sink.Append(data_ + pos_, special - pos_);
      pos_ = special + 2;
      return;
    }
  }
  bool afterTextLf = false;  // the last text byte was an LF (NULs do not count)
  for (;;) {
    if (pos_ == len_ && !Fill()) return;
    const std::size_t special = NextSpecial(pos_);
    if (special != pos_) {
      sink.Append(data_ + pos_, special - pos_);
      afterTextLf = false;
      pos_ = special;
      if constexpr (kCanBeFull) {
        if (sink.Full()) return;
      }
      if (special == len_) continue;
    }
    const char* at = data_ + special;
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
        if ((pos_ < len_ || Fill()) && data_[pos_] == 10) ++pos_;
        return;
    }
    if constexpr (kCanBeFull) {
      if (sink.Full()) return;
    }
  }
}

}  // namespace platform
