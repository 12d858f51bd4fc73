// The fast paths of the line reading checked against plain ones: the scan for line starts and
// the reading line by line against a byte-by-byte model of the line rules, the column read
// that stops early against the columns of the whole line, and reading after seeks (blocks
// from the cache, then bulk reads) against reading straight through. The files are random
// mixes of text, CR, LF, NUL and byte 26, in sizes that cross the 64-byte words of the
// bitmaps and the 4 KiB and 64 KiB segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/temp_drives.h"

namespace {

using platform::OpenMode;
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
  Reading r;
  std::size_t pos = 0;
  while (pos < b.size() && b[pos] != 26) {
    r.starts.push_back(static_cast<std::int32_t>(pos + 1));
    bool afterLf = false;
    while (pos < b.size() && b[pos] != 26) {
      const char c = b[pos++];
      if (c == '\r' && !afterLf) {
        if (pos < b.size() && b[pos] == '\n') ++pos;
        break;
      }
      if (c != '\0') afterLf = c == '\n';
    }
  }
  r.endPosition = static_cast<std::int32_t>(pos + 1);
  return r;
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

}  // namespace
