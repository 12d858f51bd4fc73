// The line index over the byte patterns that trip up a computed index: each recorded start
// must be where the line reading really begins that line.
#include "viewer/line_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "support/test_machine.h"

namespace lumavex {
namespace {

using std::string_literals::operator""s;
using testing_support::TestMachine;

struct IndexCase {
  const char* name;
  std::string bytes;
  std::vector<std::int32_t> starts;
  std::vector<std::string> lines;  // what the line reading gives from each start
};

LineIndex IndexOf(TestMachine& h, const std::string& bytes) {
  h.WriteFile("T.TXT", bytes);
  h.pc().dos.Open("T.TXT", platform::OpenMode::Input, kViewFileNumber);
  LineIndex index = NewLineIndex();
  BuildLineIndex(h.pc().dos, index);
  return index;
}

TEST(LineIndex, RecordsWhereEachLineReallyStarts) {
  const std::vector<IndexCase> cases = {
      {"CR LF, last line ended", "ab\r\ncd\r\n", {1, 5}, {"ab", "cd"}},
      {"CR LF, last line open", "ab\r\ncd", {1, 5}, {"ab", "cd"}},
      {"empty lines", "\r\n\r\nx\r\n", {1, 3, 5}, {"", "", "x"}},
      // A lone CR ends a line one byte sooner than CR LF: later starts must not drift.
      {"lone CR", "ab\rcd\ref\r\ngh", {1, 4, 7, 11}, {"ab", "cd", "ef", "gh"}},
      {"lone LF stays in the line", "ab\ncd\nef", {1}, {"ab\ncd\nef"}},
      {"LF CR stays whole", "ab\n\rcd\r\nef", {1, 9}, {"ab\n\rcd", "ef"}},
      // NULs are dropped from the text but still take their bytes in the file.
      {"NUL", "a\0\0b\r\ncd\r\n"s, {1, 7}, {"ab", "cd"}},
      {"Ctrl-Z in the middle", "ab\r\ncd\x1a\r\nef\r\n", {1, 5}, {"ab", "cd"}},
      {"Ctrl-Z first", "\x1a" "ab\r\n", {}, {}},
      {"empty file", "", {}, {}},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine h;
    const LineIndex index = IndexOf(h, c.bytes);
    ASSERT_EQ(index.lineCount, static_cast<std::int16_t>(c.starts.size()));
    ASSERT_EQ(index.lineStart.size(), static_cast<std::size_t>(kMaxLines));
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
      EXPECT_EQ(index.Start(static_cast<int>(i + 1)), c.starts[i]) << "line " << i + 1;
      h.pc().dos.Seek(kViewFileNumber, c.starts[i]);
      EXPECT_EQ(h.pc().dos.LineInput(kViewFileNumber), c.lines[i]) << "line " << i + 1;
    }
    EXPECT_EQ(index.lineStart[c.starts.size()], 0) << "the entry after the last line";
  }
}

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(LineIndex, HoldsExactlyTheLineLimit) {
  TestMachine h;
  const LineIndex index = IndexOf(h, NumberedLines(kMaxLines));
  ASSERT_EQ(index.lineCount, kMaxLines);
  h.pc().dos.Seek(kViewFileNumber, index.Start(kMaxLines));
  EXPECT_EQ(h.pc().dos.LineInput(kViewFileNumber), "line 16384");
}

TEST(LineIndex, OneLineMoreIsSubscriptOutOfRange) {
  TestMachine h;
  // The last line without a line end still counts as a line.
  try {
    IndexOf(h, NumberedLines(kMaxLines) + "x");
    FAIL() << "no error";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), platform::err::kSubscriptOutOfRange);
  }
}

TEST(LineIndex, LongLineIsIndexedLikeAnyOther) {
  TestMachine h;
  const std::string longLine(100000, 'x');
  const LineIndex index = IndexOf(h, longLine + "\r\nnext\r\n");
  ASSERT_EQ(index.lineCount, 2);
  EXPECT_EQ(index.Start(2), 100003);
}

}  // namespace
}  // namespace lumavex
