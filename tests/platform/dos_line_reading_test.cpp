// Line reading of sequential input files: each byte string gives its lines and the position
// after each through LineInput, the same line starts through LineStarts, and the same text
// through LineColumns; and what another program changes in the file is seen after a wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/temp_drives.h"

namespace {

using platform::OpenMode;
using platform::RuntimeError;
using testing_support::TempDrives;

struct Line {
  std::string text;
  std::int32_t positionAfter;
};

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Line> lines;
};

std::string Bytes(std::initializer_list<int> codes) {
  std::string out;
  for (int c : codes) out.push_back(static_cast<char>(c));
  return out;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"empty file", "", {}},
      {"CR LF lines", "ab\r\ncd\r\n", {{"ab", 5}, {"cd", 9}}},
      {"no end after the last line", "ab\r\ncd", {{"ab", 5}, {"cd", 7}}},
      {"lone CR ends a line", "ab\rcd\r", {{"ab", 4}, {"cd", 7}}},
      {"lone LF stays in the text", "ab\ncd\n", {{"ab\ncd\n", 7}}},
      {"LF CR stays whole inside the line", "a\n\rb\r\nc", {{"a\n\rb", 7}, {"c", 8}}},
      {"a CR after LF CR ends the line", "a\n\r\rb", {{"a\n\r", 5}, {"b", 6}}},
      {"CR CR LF gives an empty line", "a\r\r\nb", {{"a", 3}, {"", 5}, {"b", 6}}},
      {"NULs dropped, positions real", Bytes({'a', 0, 'b', 13, 10, 0, 'c'}), {{"ab", 6}, {"c", 8}}},
      {"only NULs make one empty line", Bytes({0, 0}), {{"", 3}}},
      {"Ctrl-Z ends the text", Bytes({'a', 'b', 13, 10, 'c', 26, 'd', 13, 10}), {{"ab", 5}, {"c", 6}}},
      {"Ctrl-Z at the start", Bytes({26, 'a'}), {}},
      {"Ctrl-Z right after a line end", Bytes({'a', 13, 10, 26}), {{"a", 4}}},
      {"empty lines", "\r\n\r\n", {{"", 3}, {"", 5}}},
      {"bytes above 127 kept", "\xB3\xC4\xFF\r\n", {{"\xB3\xC4\xFF", 6}}},
      {"other control bytes are text", Bytes({'a', 9, 'b', 12, 27, 1, 25, 13, 10}), {{Bytes({'a', 9, 'b', 12, 27, 1, 25}), 10}}},
  };
  return cases;
}

class LineReading : public ::testing::Test {
 protected:
  LineReading() : dos(drives.settings()) {}
  void Open(const std::string& bytes) {
    drives.Write('C', "T.TXT", bytes);
    dos.Open("T.TXT", OpenMode::Input, 1);
  }
  TempDrives drives;
  platform::Dos dos;
};

TEST_F(LineReading, LineInputGivesTheLinesAndPositions) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Open(c.bytes);
    for (const Line& line : c.lines) {
      ASSERT_FALSE(dos.Eof(1));
      EXPECT_EQ(dos.LineInput(1), line.text);
      EXPECT_EQ(dos.Position(1), line.positionAfter);
    }
    EXPECT_TRUE(dos.Eof(1));
    try {
      dos.LineInput(1);
      ADD_FAILURE() << "no error at the end";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), 62);
    }
    dos.Close(1);
  }
}

TEST_F(LineReading, LineStartsAndColumnsAgreeWithLineInput) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Open(c.bytes);
    std::vector<std::int32_t> expected;
    std::int32_t start = 1;
    for (const Line& line : c.lines) {
      expected.push_back(start);
      start = line.positionAfter;
    }
    std::vector<std::int32_t> starts(c.lines.size() + 4, 0);
    starts.resize(static_cast<std::size_t>(dos.LineStarts(1, starts.data(), static_cast<int>(starts.size()))));
    EXPECT_EQ(starts, expected);
    EXPECT_TRUE(dos.Eof(1));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      dos.Seek(1, expected[i]);
      EXPECT_EQ(dos.LineColumns(1, 1, 1000), c.lines[i].text);
    }
    dos.Close(1);
  }
}

TEST_F(LineReading, ColumnsOfALineLongerThanTheBuffer) {
  // NULs across the 64 KiB buffer's end count for nothing.
  std::string line;
  for (int i = 0; i < 200000; ++i) line.push_back(static_cast<char>('a' + i % 26));
  std::string bytes = line.substr(0, 65535) + std::string(3, '\0') + line.substr(65535) + "\r\nz";
  Open(bytes);
  struct Window {
    std::int64_t from;
    int count;
    std::string text;
  };
  const std::vector<Window> windows = {
      {1, 5, "abcde"},
      {65534, 4, line.substr(65533, 4)},
      {199999, 10, line.substr(199998)},
      {200001, 10, ""},
      {0, 2, "ab"},
      {3, 0, ""},
  };
  for (const Window& w : windows) {
    dos.Seek(1, 1);
    EXPECT_EQ(dos.LineColumns(1, w.from, w.count), w.text) << "from " << w.from;
  }
  dos.Seek(1, 1);
  std::int32_t starts[3];
  ASSERT_EQ(dos.LineStarts(1, starts, 3), 2);
  EXPECT_EQ(starts[1], static_cast<std::int32_t>(bytes.size()));  // the "z"
}

TEST_F(LineReading, CrLfSplitAcrossTheBufferCountsOnce) {
  const std::string first(65535, 'x');
  Open(first + "\r\nnext\r\n");
  EXPECT_EQ(dos.LineInput(1), first);
  EXPECT_EQ(dos.Position(1), 65538);
  EXPECT_EQ(dos.LineInput(1), "next");
  EXPECT_TRUE(dos.Eof(1));
}

TEST_F(LineReading, SeekGoesBackToAnyLineStart) {
  Open("one\r\ntwo\r\nthree\x1A\r\nhidden");
  std::vector<std::int32_t> starts;
  while (!dos.Eof(1)) {
    starts.push_back(dos.Position(1));
    dos.LineInput(1);
  }
  ASSERT_EQ(starts, (std::vector<std::int32_t>{1, 6, 11}));
  dos.Seek(1, 6);
  EXPECT_EQ(dos.LineInput(1), "two");
  dos.Seek(1, 1);
  EXPECT_EQ(dos.LineInput(1), "one");
  dos.Seek(1, 17);  // past the Ctrl-Z the text goes on
  EXPECT_FALSE(dos.Eof(1));
  EXPECT_EQ(dos.LineInput(1), "");
  EXPECT_EQ(dos.LineInput(1), "hidden");
  dos.Seek(1, 1000);
  EXPECT_TRUE(dos.Eof(1));
}

// Another program changes the file while it is open. The cached bytes serve the reading
// until the program waits for input (as DOS buffers would); the first seek after a wait finds
// the new size or time and reads the file again.
TEST_F(LineReading, ChangesByAnotherProgramAreSeenAfterAWait) {
  std::string numbered;
  for (int i = 0; numbered.size() < 200000; ++i) numbered += "line " + std::to_string(i) + "\r\n";
  const std::string path = drives.Path('C', "T.TXT");
  struct Reread {
    const char* name;
    std::string bytes;
    bool waited;
  };
  for (const Reread& c : {Reread{"one buffer, waited", "one\r\ntwo\r\nthree\r\n", true},
                          Reread{"one buffer, no wait", "one\r\ntwo\r\nthree\r\n", false},
                          Reread{"cached blocks, waited", numbered, true}}) {
    SCOPED_TRACE(c.name);
    Open(c.bytes);
    std::vector<std::int32_t> starts(100000);
    starts.resize(static_cast<std::size_t>(dos.LineStarts(1, starts.data(), static_cast<int>(starts.size()))));
    const std::int32_t second = starts[1];
    const std::int32_t late = starts[starts.size() - 2];
    // Read where a page would: far into the file, then near its start.
    dos.Seek(1, late);
    dos.LineInput(1);
    dos.Seek(1, second);
    const std::string secondLine = dos.LineInput(1);

    // Cut short after its first line.
    ASSERT_EQ(::truncate(path.c_str(), second - 1), 0);
    if (c.waited) dos.AfterWait();
    dos.Seek(1, late);
    EXPECT_EQ(dos.Eof(1), c.waited);
    dos.Seek(1, second);
    EXPECT_EQ(dos.Eof(1), c.waited);
    if (!c.waited) {
      EXPECT_EQ(dos.LineInput(1), secondLine);
    }

    // Rewritten in place at the size last seen, with other bytes and a later time.
    if (c.waited) {
      std::string upper = c.bytes.substr(0, static_cast<std::size_t>(second - 1));
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      drives.Write('C', "T.TXT", upper);
      const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 10, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
      dos.AfterWait();
      dos.Seek(1, 1);
      EXPECT_EQ(dos.LineInput(1), upper.substr(0, upper.size() - 2));
    }
    dos.Close(1);
  }
}

}  // namespace
