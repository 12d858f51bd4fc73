// VGA colours to terminal colours.
#include "platform/base/vga_colours.h"

#include <array>
#include <cstddef>

namespace platform {

namespace {

// Entry 6 is brown, not dark yellow: its green is 0x55 where the pattern of the other dark colours
// would give 0xAA.
constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The six levels of each axis of xterm's 6x6x6 colour cube (entries 16..231).
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// Takes 16..255 only, since a lower index would give a negative cube offset. Entry 130 is offset
// 114, so levels 3, 1 and 0: red 175, green 95, blue 0.
constexpr Rgb Entry256(int index) {
  if (index >= 232) {
    const auto level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {level, level, level};
  }
  const int cube = index - 16;
  return {static_cast<std::uint8_t>(kCubeLevels[cube / 36]),
          static_cast<std::uint8_t>(kCubeLevels[(cube / 6) % 6]),
          static_cast<std::uint8_t>(kCubeLevels[cube % 6])};
}

// The squared distance, at most 195075; the root is not needed because distances are only compared
// with each other.
constexpr int Distance(Rgb a, Rgb b) {
  const int dr = a.red - b.red;
  const int dg = a.green - b.green;
  const int db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

// The weights add up to 1000, which keeps the sum in whole numbers (0 to 255000) for comparing two
// colours.
int Luminance(Rgb c) { return 299 * c.red + 587 * c.green + 114 * c.blue; }

// Direct-colour terminal descriptions (xterm-direct) take numbers below 8 as palette
// entries, so black is sent as the invisibly different 0x000100.
int DirectColour(Rgb c) {
  // Of the VGA colours only black packs below 8; the next lowest, blue, is already 170.
  const int packed = (c.red << 16) | (c.green << 8) | c.blue;
  return packed < 8 ? 0x000100 : packed;
}

// Colours 8..15 have their own SGR range, counted from 90 or 100 by the low three bits: background
// 12 gives 100 + 4 = 104.
void AppendColourSgr(std::string& sgr, bool background, int ansi) {
  const int base = background ? (ansi < 8 ? 40 : 100) : (ansi < 8 ? 30 : 90);
  sgr += ';';
  sgr += std::to_string(base + (ansi & 7));
}

void AppendRgbSgr(std::string& sgr, const char* select, Rgb c) {
  sgr += select;
  for (int part : {c.red, c.green, c.blue}) {
    sgr += ';';
    sgr += std::to_string(part);
  }
}

// The strict comparison keeps the lowest index on a tie. Dark grey (85, 85, 85) gets entry 240,
// level 88, which is nearer than the cube's level 95.
constexpr int NearestEntry(Rgb colour) {
  int best = 16;
  for (int index = 17; index < 256; ++index) {
    if (Distance(Entry256(index), colour) < Distance(Entry256(best), colour)) best = index;
  }
  return best;
}

// The search over the 240 entries is made by the compiler, not at every start.
constexpr std::array<int, 16> kNearestToVga = [] {
  std::array<int, 16> table{};
  for (std::size_t c = 0; c < 16; ++c) table[c] = NearestEntry(kVga[c]);
  return table;
}();

}  // namespace

Rgb VgaRgb(int colour) { return kVga[static_cast<std::size_t>(colour & 15)]; }

int Nearest256(Rgb colour) { return NearestEntry(colour); }

// Tested from the deepest down, so a count between two steps takes the lower one: 88 colours count
// as Sixteen.
ColourDepth DepthOf(int colours, bool directRgb) {
  if (directRgb || colours >= 0x1000000) return ColourDepth::Direct;
  if (colours >= 256) return ColourDepth::Indexed256;
  if (colours >= 16) return ColourDepth::Sixteen;
  if (colours >= 8) return ColourDepth::Eight;
  return ColourDepth::Mono;
}


// Swaps bits 0 and 2 and keeps green and the bright bit: DOS 14 (1110) becomes ANSI 11 (1011).
// Applied twice, it gives the number back.
int AnsiColour(int dosColour) {
  const int low = dosColour & 7;
  return (dosColour & 8) | ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
}

TerminalColours ColoursFor(ColourDepth depth, int dosFg, int dosBg) {
  dosFg &= 15;
  dosBg &= 15;
  switch (depth) {
    case ColourDepth::Mono:
      // Without colours only the contrast's direction is kept: black on light grey compares 170000
      // with 0 and is reversed, while equal colours are not.
      return {-1, -1, dosFg >= 8, Luminance(VgaRgb(dosBg)) > Luminance(VgaRgb(dosFg))};
    case ColourDepth::Eight:
      // Only eight backgrounds exist: a bright one shows as its low three bits.
      return {AnsiColour(dosFg & 7), AnsiColour(dosBg & 7), dosFg >= 8, false};
    case ColourDepth::Sixteen:
      return {AnsiColour(dosFg), AnsiColour(dosBg), false, false};
    case ColourDepth::Indexed256:
      return {kNearestToVga[static_cast<std::size_t>(dosFg)], kNearestToVga[static_cast<std::size_t>(dosBg)], false,
              false};
    case ColourDepth::Direct:
      return {DirectColour(VgaRgb(dosFg)), DirectColour(VgaRgb(dosBg)), false, false};
  }
  // Reached only by a depth outside the enumerators; the default means no colour and no
  // attributes.
  return {};
}

// Yellow (14) on blue (1) with eight colours becomes ESC[0;33;44;1m. Bold and reverse must follow
// the leading 0, which would clear them.
std::string SgrFor(ColourDepth depth, int dosFg, int dosBg) {
  const TerminalColours colours = ColoursFor(depth, dosFg, dosBg);
  std::string sgr = "\x1b[0";
  switch (depth) {
    case ColourDepth::Mono:
      break;
    case ColourDepth::Eight:
    case ColourDepth::Sixteen:
      AppendColourSgr(sgr, false, colours.fg);
      AppendColourSgr(sgr, true, colours.bg);
      break;
    case ColourDepth::Indexed256:
      sgr += ";38;5;";
      sgr += std::to_string(colours.fg);
      sgr += ";48;5;";
      sgr += std::to_string(colours.bg);
      break;
    case ColourDepth::Direct:
      // Takes the palette's RGB rather than colours.fg: three separate components cannot be
      // mistaken for a palette entry, so black goes out as a true 0;0;0.
      AppendRgbSgr(sgr, ";38;2", VgaRgb(dosFg));
      AppendRgbSgr(sgr, ";48;2", VgaRgb(dosBg));
      break;
  }
  if (colours.bold) sgr += ";1";
  if (colours.reverse) sgr += ";7";
  sgr += 'm';
  return sgr;
}

}  // namespace platform
