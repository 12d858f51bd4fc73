// The 16 VGA text colours and how a terminal of each colour depth shows them. DOS numbers
// its colours blue-green-red from bit 0; ANSI numbers them red-green-blue, so the two orders
// differ. The terminal's own palette is never redefined: 256-colour terminals get the
// nearest entries of the fixed colour cube and grey ramp, 8- and 16-colour terminals their
// ANSI colours (bright foregrounds by bold where only 8 exist).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The VGA palette in DOS order, 0 black ... 15 bright white.
Rgb VgaRgb(int colour);

enum class ColourDepth { Mono, Eight, Sixteen, Indexed256, Direct };

// From the terminal description: its number of colours and whether it takes direct RGB.
ColourDepth DepthOf(int colours, bool directRgb);

// The xterm 256-colour entry (16..255, never the user-defined 0..15) nearest to a colour.
int Nearest256(Rgb colour);
// The ANSI colour number (0..15) that stands for a DOS colour on 8- and 16-colour terminals.
int AnsiColour(int dosColour);

// How a cell of DOS colours fg on bg is shown: terminal colour numbers as the terminal's
// description counts them (for Direct, 0xRRGGBB), and the attributes to add.
struct TerminalColours {
  int fg = -1;  // -1: no colour (Mono)
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  friend bool operator==(const TerminalColours&, const TerminalColours&) = default;
};
TerminalColours ColoursFor(ColourDepth depth, int dosFg, int dosBg);

// The plain SGR sequence (attributes reset first) that selects the same colours, for text
// written outside the frames.
std::string SgrFor(ColourDepth depth, int dosFg, int dosBg);

}  // namespace platform
