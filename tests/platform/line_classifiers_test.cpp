// Each classifier of the line reader (bytes, SSE2, AVX2) against the bitmaps' definition, byte
// by byte: a bit per CR, per LF, per NUL or byte 26, none past the end, for lengths about the
// 64-byte words and for starts that are not aligned. A classifier this CPU cannot run is
// skipped, and says so.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos_line_reader.h"

namespace platform {
void PrintTo(const LineReader::ClassifierKind& kind, std::ostream* os) { *os << kind.name; }
}  // namespace platform

namespace {

using platform::LineReader;

class LineClassifier : public ::testing::TestWithParam<LineReader::ClassifierKind> {};

TEST_P(LineClassifier, MarksExactlyTheBytesOfEachKind) {
  const LineReader::ClassifierKind& kind = GetParam();
  if (!kind.runs) GTEST_SKIP() << "this CPU cannot run the " << kind.name << " classifier";
  std::mt19937 rng(17);
  // Mostly the bytes that matter, with their neighbours in value and the high bytes.
  const char kBytes[] = {'\r', '\n', '\0', 26, 'a', 12, 14, 9, 11, 25, 27, '\x8d', '\x8a', '\x80', '\xff', '\x9a'};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kBytes - 1);
  for (const std::size_t n : {0u, 1u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u, 4103u}) {
    for (const std::size_t offset : {0u, 1u, 7u, 31u}) {
      SCOPED_TRACE(std::to_string(n) + " bytes from offset " + std::to_string(offset));
      std::string buffer(offset + n, 'x');
      for (std::size_t i = offset; i < buffer.size(); ++i) buffer[i] = kBytes[pick(rng)];
      const std::size_t words = (n + 63) / 64;
      // Words filled with ones first, so a bit left unwritten past the end shows.
      std::vector<std::uint64_t> cr(words + 1, ~std::uint64_t{0});
      std::vector<std::uint64_t> lf(words + 1, ~std::uint64_t{0});
      std::vector<std::uint64_t> rare(words + 1, ~std::uint64_t{0});
      kind.classify(buffer.data() + offset, n, {cr.data(), lf.data(), rare.data()});
      for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t wantCr = 0;
        std::uint64_t wantLf = 0;
        std::uint64_t wantRare = 0;
        for (std::size_t i = 0; i < 64 && w * 64 + i < n; ++i) {
          const char c = buffer[offset + w * 64 + i];
          const std::uint64_t bit = std::uint64_t{1} << i;
          if (c == '\r') wantCr |= bit;
          if (c == '\n') wantLf |= bit;
          if (c == '\0' || c == 26) wantRare |= bit;
        }
        ASSERT_EQ(cr[w], wantCr) << "CR word " << w;
        ASSERT_EQ(lf[w], wantLf) << "LF word " << w;
        ASSERT_EQ(rare[w], wantRare) << "NUL and byte 26 word " << w;
      }
      EXPECT_EQ(cr[words], ~std::uint64_t{0}) << "wrote past its words";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LineClassifier, ::testing::ValuesIn(LineReader::Classifiers()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
