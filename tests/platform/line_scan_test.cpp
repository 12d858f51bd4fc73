// The fast paths of the line reading checked against plain ones: the scan for line starts and
// the reading line by line against a byte-by-byte model of the line rules, the column read
// that stops early against the columns of the whole line, and reading after seeks (blocks
// from the cache, then bulk reads) against reading straight through. The files are random
// mixes of text, CR, LF, NUL and byte 26, in sizes that cross the 64-byte words of the
// bitmaps and the 4 KiB and 64 KiB segments. The scan shared among threads is held to the
// same model with ranges of a few bytes, so their ends fall inside every pattern.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_line_scan.h"
#include "support/error_of.h"
#include "support/line_rules_model.h"
#include "support/temp_drives.h"

namespace {

using platform::OpenMode;
using testing_support::ErrorOf;
using testing_support::TempDrives;

// Mostly CR LF lines of 0 to 90 characters; oddPercent of the bytes are a lone CR, a lone
// LF, a NUL or a tab, and a byte 26 now and then.
std::string RandomText(std::mt19937& rng, std::size_t size, int oddPercent) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> width(0, 90);
  std::string text;
  while (text.size() < size) {
    for (int n = width(rng); n > 0; --n) {
      if (percent(rng) < oddPercent) {
        static constexpr char kOdd[] = {'\r', '\n', '\0', '\t', '\r', '\n', '\0', '\t', 26};
        const int which = percent(rng) % 9;
        // Byte 26 ends the text: keep it rare so the scan has something behind it to get wrong.
        if (kOdd[which] != 26 || percent(rng) == 0) text.push_back(kOdd[which]);
      } else {
        text.push_back(static_cast<char>('a' + percent(rng) % 26));
      }
    }
    text += "\r\n";
  }
  text.resize(size);
  return text;
}

struct Reading {
  std::vector<std::int32_t> starts;
  std::int32_t endPosition = 0;
};

// The line rules byte by byte, written apart from the reader: the line starts and where the
// reading ends.
Reading Model(const std::string& b) {
  const testing_support::ModelReading model = testing_support::ReadByLineRules(b);
  return {model.starts, model.endPosition};
}

class LineScan : public ::testing::Test {
 protected:
  LineScan() : dos(drives.settings()) {}
  void Open(const std::string& bytes) {
    dos.Close(1);
    drives.Write('C', "T.TXT", bytes);
    dos.Open("T.TXT", OpenMode::Input, 1);
  }
  // The plain reading: a line at a time, its start taken before it.
  Reading LineByLine() {
    Reading r;
    dos.Seek(1, 1);
    while (!dos.Eof(1)) {
      r.starts.push_back(dos.Position(1));
      dos.LineInput(1);
    }
    r.endPosition = dos.Position(1);
    return r;
  }
  TempDrives drives;
  platform::Dos dos;
};

struct Shape {
  std::size_t size;
  int oddPercent;
};

const std::vector<Shape> kShapes = {
    {0, 0},      {1, 0},     {63, 0},     {64, 0},     {65, 0},    {200, 0},
    {5000, 0},   {70000, 0}, {200, 3},    {5000, 3},   {70000, 3}, {300, 30},
    {5000, 30},  {70000, 1}, {140000, 0}, {140000, 2},
};

TEST_F(LineScan, StartsAreThoseOfTheLineRules) {
  std::mt19937 rng(7);
  for (const Shape& shape : kShapes) {
    for (int round = 0; round < 4; ++round) {
      const std::string bytes = RandomText(rng, shape.size, shape.oddPercent);
      SCOPED_TRACE("size " + std::to_string(shape.size) + ", odd " + std::to_string(shape.oddPercent) +
                   "%, round " + std::to_string(round));
      Open(bytes);
      const Reading plain = Model(bytes);
      const Reading byLine = LineByLine();
      ASSERT_EQ(byLine.starts, plain.starts);
      ASSERT_EQ(byLine.endPosition, plain.endPosition);
      dos.Seek(1, 1);
      std::vector<std::int32_t> starts(plain.starts.size() + 40, 0);
      const int got = dos.LineStarts(1, starts.data(), static_cast<int>(starts.size()));
      starts.resize(static_cast<std::size_t>(got));
      ASSERT_EQ(starts, plain.starts);
      EXPECT_TRUE(dos.Eof(1));
      EXPECT_EQ(dos.Position(1), plain.endPosition);
    }
  }
}

TEST_F(LineScan, StopsAtItsCapacityAtTheNextLineStart) {
  std::mt19937 rng(11);
  Open(RandomText(rng, 20000, 2));
  const Reading plain = LineByLine();
  ASSERT_GT(plain.starts.size(), 100u);
  for (const int capacity : {1, 2, 31, 32, 33, 100, static_cast<int>(plain.starts.size()) - 1}) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    dos.Seek(1, 1);
    std::vector<std::int32_t> starts(static_cast<std::size_t>(capacity) + 8, -1);
    ASSERT_EQ(dos.LineStarts(1, starts.data(), capacity), capacity);
    for (int i = 0; i < capacity; ++i) ASSERT_EQ(starts[static_cast<std::size_t>(i)], plain.starts[static_cast<std::size_t>(i)]);
    EXPECT_EQ(starts[static_cast<std::size_t>(capacity)], -1) << "stored past its capacity";
    EXPECT_FALSE(dos.Eof(1));
    EXPECT_EQ(dos.Position(1), plain.starts[static_cast<std::size_t>(capacity)]);
  }
}

TEST_F(LineScan, ColumnsAreThoseOfTheWholeLine) {
  std::mt19937 rng(3);
  std::string bytes = RandomText(rng, 30000, 5);
  // One line far longer than a block and a bulk read, for windows deep inside it.
  std::string longLine;
  for (int i = 0; i < 150000; ++i) longLine.push_back(static_cast<char>('A' + i % 23));
  bytes += "\r\n" + longLine + "\r\ntail";
  Open(bytes);
  const Reading plain = LineByLine();
  struct Window {
    std::int64_t from;
    int count;
  };
  const std::vector<Window> windows = {{1, 80}, {0, 80}, {3, 5}, {60, 10}, {4090, 80}, {70000, 80}, {149990, 80}, {1, 0}};
  for (const std::int32_t start : plain.starts) {
    dos.Seek(1, start);
    const std::string line = dos.LineInput(1);
    for (const Window& w : windows) {
      const std::size_t first = static_cast<std::size_t>(std::max<std::int64_t>(w.from, 1) - 1);
      const std::string whole = first < line.size() ? line.substr(first, static_cast<std::size_t>(w.count)) : "";
      dos.Seek(1, start);
      ASSERT_EQ(dos.LineColumns(1, w.from, w.count), whole) << "line at " << start << ", from " << w.from;
    }
  }
}

TEST_F(LineScan, ReadingAfterSeeksGivesTheBytesOfReadingStraightThrough) {
  std::mt19937 rng(5);
  Open(RandomText(rng, 400000, 1));
  const Reading plain = LineByLine();
  std::vector<std::string> lines;
  dos.Seek(1, 1);
  while (!dos.Eof(1)) lines.push_back(dos.LineInput(1));
  // Jumps forward and back, each followed by a run of lines long enough to go from cached
  // blocks on to bulk reads.
  std::uniform_int_distribution<std::size_t> pick(0, lines.size() - 1);
  std::uniform_int_distribution<int> run(1, 400);
  for (int jump = 0; jump < 200; ++jump) {
    std::size_t line = pick(rng);
    dos.Seek(1, plain.starts[line]);
    for (int n = run(rng); n > 0 && line < lines.size(); --n, ++line) {
      ASSERT_EQ(dos.LineInput(1), lines[line]) << "line " << line + 1 << " after jump " << jump;
      const std::int32_t next = line + 1 < lines.size() ? plain.starts[line + 1] : plain.endPosition;
      ASSERT_EQ(dos.Position(1), next);
    }
  }
}

// --- the scan shared among threads ---

// What the scan gives for a capacity, by the model: the first starts, 0-based, and where the
// reading stops.
platform::LineStartScan Expected(const std::string& bytes, std::size_t capacity) {
  const Reading model = Model(bytes);
  platform::LineStartScan out;
  for (std::size_t i = 0; i < model.starts.size() && i < capacity; ++i) out.starts.push_back(model.starts[i] - 1);
  out.end = capacity < model.starts.size() ? model.starts[capacity] - 1 : model.endPosition - 1;
  return out;
}

class SharedScan : public ::testing::Test {
 protected:
  void Write(const std::string& bytes) {
    ::close(fd);
    drives.Write('C', "T.TXT", bytes);
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    size = static_cast<std::int64_t>(bytes.size());
  }
  platform::LineStartScan Scan(std::size_t capacity, const platform::ScanPlan& plan,
                               platform::FaultInjector* injector = nullptr) {
    return platform::ScanLineStarts(fd, path, injector, 0, false, size, capacity, plan);
  }
  ~SharedScan() override { ::close(fd); }
  TempDrives drives;
  std::string path = drives.Path('C', "T.TXT");
  int fd = -1;
  std::int64_t size = 0;
};

std::string Repeat(const std::string& unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

TEST_F(SharedScan, StartsAreThoseOfTheLineRulesWhereverTheRangesEnd) {
  std::mt19937 rng(17);
  // Runs of the bytes that carry state, long enough to cover several small ranges whole.
  const std::vector<std::pair<const char*, std::string>> fixtures = {
      {"CR LF lines", Repeat("ab\r\n", 40)},
      {"empty CR LF lines", Repeat("\r\n", 60) + "x" + Repeat("\r\n", 7)},
      {"lone CRs", Repeat("a\r", 50) + Repeat("\r", 20)},
      {"lone LFs, then LF CR pairs", "a" + Repeat("\n", 40) + Repeat("b\n\r", 30) + "\r\nz"},
      {"NUL runs", std::string(30, '\0') + "a" + std::string(50, '\0') + "\r" + std::string(20, '\0') + "\nb\r\n"},
      {"only LFs", std::string(200, '\n')},
      {"only NULs", std::string(200, '\0')},
      {"byte 26 after a head", "ab\r\n" + Repeat("\r\n", 10) + "\x1a" + Repeat("cd\r\n", 30)},
      {"byte 26 deep in a line", Repeat("x", 100) + "\x1a" + "\r\nmore\r\n"},
      {"CR at the file's end", Repeat("a\r\n", 20) + "b\r"},
  };
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& [name, bytes] : fixtures) texts.emplace_back(name, bytes);
  for (int round = 0; round < 6; ++round) texts.emplace_back("random " + std::to_string(round), RandomText(rng, 3000, 25));
  texts.emplace_back("random, few odd bytes", RandomText(rng, 200000, 1));

  const std::vector<platform::ScanPlan> plans = {{1, 1, 1}, {4, 1, 3}, {3, 2, 5}, {4, 7, 64}, {2, 64, 4096}, {8, 4096, 65536}};
  for (const auto& [name, bytes] : texts) {
    Write(bytes);
    const std::size_t lines = Model(bytes).starts.size();
    for (const platform::ScanPlan& plan : plans) {
      for (const std::size_t capacity : {lines + 5, lines, lines / 2 + 1, std::size_t{1}}) {
        SCOPED_TRACE(name + ", threads " + std::to_string(plan.threads) + ", ranges " +
                     std::to_string(plan.firstRange) + " to " + std::to_string(plan.largestRange) + ", capacity " +
                     std::to_string(capacity));
        const platform::LineStartScan want = Expected(bytes, capacity);
        const platform::LineStartScan got = Scan(capacity, plan);
        ASSERT_FALSE(got.error);
        ASSERT_EQ(got.starts, want.starts);
        ASSERT_EQ(got.end, want.end);
      }
    }
  }
}

// Counts the reads, and fails those the rule picks.
class ReadFaults : public platform::FaultInjector {
 public:
  explicit ReadFaults(std::function<bool(int)> fails) : fails_(std::move(fails)) {}
  std::optional<int> Fault(platform::HostOp op, const std::string&) override {
    if (op != platform::HostOp::ReadFile) return std::nullopt;
    return fails_(++reads_) ? std::optional<int>(EIO) : std::nullopt;
  }
  int reads() const { return reads_; }

 private:
  std::function<bool(int)> fails_;
  int reads_ = 0;
};

TEST_F(SharedScan, AReadFailureIsRaisedOnlyWhereTheSequentialScanWouldReadOn) {
  const std::string lines = Repeat("some text\r\n", 100);
  struct Case {
    const char* name;
    std::string bytes;
    int threads;
    std::function<bool(int)> fails;
    bool raised;
  };
  // With one thread the reads come in order: first the head of the second range (where the
  // first range's scan ends), then the first range itself.
  const std::vector<Case> cases = {
      {"every read fails", lines, 4, [](int) { return true; }, true},
      {"the second range's head fails, the text ends before it", lines.substr(0, 500) + "\x1a" + lines, 1,
       [](int read) { return read == 1; }, false},
      {"the second range's head fails, the text goes on", lines, 1, [](int read) { return read == 1; }, true},
      {"a later range fails after the text ended", lines.substr(0, 500) + "\x1a" + lines, 1,
       [](int read) { return read > 3; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.bytes);
    ReadFaults faults(c.fails);
    const platform::LineStartScan got = Scan(100000, {c.threads, 1024, 1024}, &faults);
    ASSERT_EQ(got.error.has_value(), c.raised);
    if (c.raised) {
      EXPECT_EQ(got.error->number(), 57);
      continue;
    }
    const platform::LineStartScan want = Expected(c.bytes, 100000);
    EXPECT_EQ(got.starts, want.starts);
    EXPECT_EQ(got.end, want.end);
  }
}

// Cuts the file short at one of its reads, as another program truncating it would.
class TruncateAtRead : public platform::FaultInjector {
 public:
  TruncateAtRead(std::string path, int read, off_t length) : path_(std::move(path)), read_(read), length_(length) {}
  std::optional<int> Fault(platform::HostOp, const std::string&) override {
    if (++reads_ == read_) {
      EXPECT_EQ(::truncate(path_.c_str(), length_), 0);
    }
    return std::nullopt;
  }

 private:
  std::string path_;
  int read_;
  off_t length_;
  int reads_ = 0;
};

TEST_F(SharedScan, AFileCutShortWhileScannedEndsWhereTheReadsFindItsEnd) {
  std::mt19937 rng(23);
  std::string bytes = RandomText(rng, 3'000'000, 1);
  std::replace(bytes.begin(), bytes.end(), '\x1a', 'z');
  const std::size_t cut = 1'234'567;
  const platform::ScanPlan plan{4, 64 * 1024, 256 * 1024};
  // Cut before any read, every read sees the shorter file; cut later, the starts before the
  // cut are still those of the file, and nothing is found past its first length.
  for (const int read : {1, 5, 20}) {
    SCOPED_TRACE("cut at read " + std::to_string(read));
    Write(bytes);
    TruncateAtRead truncate(path, read, static_cast<off_t>(cut));
    const platform::LineStartScan got = Scan(1'000'000, plan, &truncate);
    ASSERT_FALSE(got.error);
    ASSERT_TRUE(std::is_sorted(got.starts.begin(), got.starts.end()));
    ASSERT_LE(got.end, size);
    if (read == 1) {
      const platform::LineStartScan want = Expected(bytes.substr(0, cut), 1'000'000);
      EXPECT_EQ(got.starts, want.starts);
      EXPECT_EQ(got.end, want.end);
      continue;
    }
    std::vector<std::int64_t> before;
    for (const std::int64_t start : got.starts) {
      if (start < static_cast<std::int64_t>(cut)) before.push_back(start);
    }
    std::vector<std::int64_t> wanted;
    for (const std::int64_t start : Expected(bytes, 1'000'000).starts) {
      if (start < static_cast<std::int64_t>(cut)) wanted.push_back(start);
    }
    EXPECT_EQ(before, wanted);
  }
}

// Another program rewriting the file in place while it is scanned: before every read, the
// file is given the next of its versions, texts of one size whose line ends lie elsewhere.
class RewriteAtEveryRead : public platform::FaultInjector {
 public:
  RewriteAtEveryRead(const std::string& path, std::vector<std::string> versions)
      : fd_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)), versions_(std::move(versions)) {}
  ~RewriteAtEveryRead() override { ::close(fd_); }
  std::optional<int> Fault(platform::HostOp, const std::string&) override {
    const std::string& bytes = versions_[++reads_ % versions_.size()];
    EXPECT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    return std::nullopt;
  }

 private:
  int fd_;
  std::vector<std::string> versions_;
  std::size_t reads_ = 0;
};

// Whatever the file holds from one read to the next, the ranges hand over at one byte, so
// the starts rise strictly, lie in the file and come before where the reading stops.
TEST_F(SharedScan, StartsRiseStrictlyWhileAnotherProgramRewritesTheFile) {
  std::mt19937 rng(31);
  const std::vector<platform::ScanPlan> plans = {{1, 16, 64}, {4, 7, 64}, {3, 64, 1024}, {8, 512, 4096}};
  for (const platform::ScanPlan& plan : plans) {
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE("threads " + std::to_string(plan.threads) + ", ranges " + std::to_string(plan.firstRange) +
                   " to " + std::to_string(plan.largestRange) + ", round " + std::to_string(round));
      std::vector<std::string> versions;
      for (int v = 0; v < 3; ++v) {
        std::string bytes = RandomText(rng, 40000, 20);
        std::replace(bytes.begin(), bytes.end(), '\x1a', 'z');
        versions.push_back(std::move(bytes));
      }
      Write(versions[0]);
      RewriteAtEveryRead rewrite(path, versions);
      const platform::LineStartScan got = Scan(1'000'000, plan, &rewrite);
      ASSERT_FALSE(got.error);
      ASSERT_FALSE(got.starts.empty());
      ASSERT_EQ(std::adjacent_find(got.starts.begin(), got.starts.end(), std::greater_equal<>()), got.starts.end());
      EXPECT_EQ(got.starts.front(), 0);
      EXPECT_LE(got.starts.back(), got.end);
      EXPECT_LE(got.end, size);
    }
  }
}

TEST_F(LineScan, ALargeFileScannedByThreadsReadsOnAsTheSequentialScanWould) {
  std::mt19937 rng(29);
  std::string bytes = RandomText(rng, 12'000'000, 1);
  std::replace(bytes.begin(), bytes.end(), '\x1a', 'z');
  bytes += "\x1a after the end\r\n";
  Open(bytes);
  const Reading plain = Model(bytes);
  for (const std::size_t capacity : {plain.starts.size() + 1, std::size_t{16384}}) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    dos.Seek(1, 1);
    std::vector<std::int32_t> starts(capacity, 0);
    const int got = dos.LineStarts(1, starts.data(), static_cast<int>(capacity));
    starts.resize(static_cast<std::size_t>(got));
    const std::size_t lines = std::min(capacity, plain.starts.size());
    ASSERT_EQ(starts, std::vector<std::int32_t>(plain.starts.begin(), plain.starts.begin() + static_cast<std::ptrdiff_t>(lines)));
    EXPECT_EQ(dos.Eof(1), lines == plain.starts.size());
    EXPECT_EQ(dos.Position(1), lines < plain.starts.size() ? plain.starts[lines] : plain.endPosition);
  }
  // A read failing in the part read alone (read 50) or in the shared part (the last read of a
  // whole scan, however many cores share it out) reaches the caller as the error of the read,
  // and the file reads on whole afterwards.
  int allReads = 0;
  {
    dos.Close(1);
    dos.Open("T.TXT", OpenMode::Input, 1);
    ReadFaults counting([](int) { return false; });
    dos.SetFaultInjector(&counting);
    std::vector<std::int32_t> starts(1'000'000);
    dos.LineStarts(1, starts.data(), 1'000'000);
    dos.SetFaultInjector(nullptr);
    allReads = counting.reads();
  }
  ASSERT_GT(allReads, 50);
  const std::size_t late = plain.starts.size() - 3;
  for (const int failing : {50, allReads}) {
    SCOPED_TRACE("read " + std::to_string(failing));
    dos.Close(1);
    dos.Open("T.TXT", OpenMode::Input, 1);
    ReadFaults faults([failing](int read) { return read >= failing; });
    dos.SetFaultInjector(&faults);
    std::vector<std::int32_t> starts(1'000'000);
    EXPECT_EQ(ErrorOf([&] { dos.LineStarts(1, starts.data(), 1'000'000); }), 57);
    dos.SetFaultInjector(nullptr);
    dos.Seek(1, plain.starts[late]);
    dos.LineInput(1);
    EXPECT_EQ(dos.Position(1), plain.starts[late + 1]);
  }
}

}  // namespace
