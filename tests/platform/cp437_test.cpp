// The CP437 table: a slip in it (a glyph twice, a row shifted by one) shows as a code that
// does not come back, or as a wrong glyph at one of the well-known places.
#include "platform/base/cp437.h"

#include <gtest/gtest.h>

using platform::Cp437ToUnicode;
using platform::UnicodeToCp437;

namespace {

TEST(Cp437, EveryCodeComesBackFromItsGlyph) {
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_EQ(UnicodeToCp437(glyph), code) << "code " << code << " glyph U+" << std::hex
                                           << static_cast<unsigned>(glyph);
  }
  // Code 0 draws blank, and a typed space is code 32.
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
}

TEST(Cp437, GlyphsAtKnownPlaces) {
  const std::pair<int, char32_t> cases[] = {
      {0x01, U'\u263A'}, {0x1F, U'\u25BC'}, {0x41, U'A'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x82, U'\u00E9'}, {0x9E, U'\u20A7'}, {0xA8, U'\u00BF'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'},
      {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD5, U'\u2552'}, {0xDB, U'\u2588'},
      {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xEF, U'\u2229'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& [code, glyph] : cases) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(code)), glyph) << "code " << code;
  }
}

TEST(Cp437, CharactersOutsideAndLookAlikes) {
  EXPECT_FALSE(UnicodeToCp437(U'\u4E2D'));   // CJK
  EXPECT_FALSE(UnicodeToCp437(U'\u0080'));   // C1 control
  EXPECT_FALSE(UnicodeToCp437(U'\U0001F600'));
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);  // Greek beta typed for the sharp s
  EXPECT_EQ(UnicodeToCp437(U'\u03BC'), 0xE6);  // Greek mu typed for the micro sign
}

}  // namespace
