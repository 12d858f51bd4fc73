#include "platform/base/vga_colours.h"

#include <gtest/gtest.h>

namespace {

using platform::ColourDepth;
using platform::ColoursFor;
using platform::SgrFor;
using platform::TerminalColours;

TEST(VgaColours, NearestCubeEntriesNeverUseTheUserPalette) {
  // DOS order: black, blue, green, cyan, red, magenta, brown, light grey, then the bright ones.
  const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(platform::Nearest256(platform::VgaRgb(c)), expected[c]) << "colour " << c;
  }
}

TEST(VgaColours, DepthsShowEachColour) {
  struct Case {
    ColourDepth depth;
    int fg;
    int bg;
    TerminalColours expected;
  };
  const Case cases[] = {
      // ANSI counts red-green-blue: DOS blue (1) is ANSI 4, DOS brown (6) ANSI 3.
      {ColourDepth::Sixteen, 1, 6, {4, 3, false, false}},
      {ColourDepth::Sixteen, 12, 9, {9, 12, false, false}},
      // Eight colours: a bright foreground is bold, a bright background loses its bright bit.
      {ColourDepth::Eight, 14, 9, {3, 4, true, false}},
      {ColourDepth::Eight, 7, 8, {7, 0, false, false}},
      {ColourDepth::Indexed256, 15, 1, {231, 19, false, false}},
      {ColourDepth::Direct, 6, 9, {0xAA5500, 0x5555FF, false, false}},
      // Black in direct colour must not be taken for palette entry 0.
      {ColourDepth::Direct, 0, 0, {0x000100, 0x000100, false, false}},
      {ColourDepth::Mono, 0, 7, {-1, -1, false, true}},
      {ColourDepth::Mono, 15, 1, {-1, -1, true, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColoursFor(c.depth, c.fg, c.bg), c.expected)
        << "depth " << static_cast<int>(c.depth) << ", " << c.fg << " on " << c.bg;
  }
}

TEST(VgaColours, PlainSgrForTextOutsideTheScreenLibrary) {
  EXPECT_EQ(SgrFor(ColourDepth::Indexed256, 14, 1), "\x1b[0;38;5;227;48;5;19m");
  EXPECT_EQ(SgrFor(ColourDepth::Direct, 0, 6), "\x1b[0;38;2;0;0;0;48;2;170;85;0m");
  EXPECT_EQ(SgrFor(ColourDepth::Sixteen, 9, 12), "\x1b[0;94;101m");
  EXPECT_EQ(SgrFor(ColourDepth::Eight, 9, 12), "\x1b[0;34;41;1m");
  EXPECT_EQ(SgrFor(ColourDepth::Mono, 0, 7), "\x1b[0;7m");
}

TEST(VgaColours, DepthFromTheTerminalDescription) {
  EXPECT_EQ(platform::DepthOf(0x1000000, false), ColourDepth::Direct);
  EXPECT_EQ(platform::DepthOf(256, true), ColourDepth::Direct);
  EXPECT_EQ(platform::DepthOf(256, false), ColourDepth::Indexed256);
  EXPECT_EQ(platform::DepthOf(88, false), ColourDepth::Sixteen);
  EXPECT_EQ(platform::DepthOf(8, false), ColourDepth::Eight);
  EXPECT_EQ(platform::DepthOf(-1, false), ColourDepth::Mono);
}

}  // namespace
