// The colours the program chose for a cell, compared with VGA colours the way a user would
// see them in xterm.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "e2e/vterm_terminal.h"

namespace e2e {

// The colour the program chose, in xterm's values: a 256-colour index is read through xterm's
// own table (libvterm shows the cube with other levels), direct colour as it is.
inline std::uint32_t ChosenRgb(const Colour& c) {
  if (c.index >= 232) {
    const auto grey = static_cast<std::uint32_t>(8 + 10 * (c.index - 232));
    return (grey << 16) | (grey << 8) | grey;
  }
  if (c.index >= 16) {
    static constexpr std::uint32_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int i = c.index - 16;
    return (kLevels[i / 36] << 16) | (kLevels[(i / 6) % 6] << 8) | kLevels[i % 6];
  }
  return c.rgb();
}

// A colour shows a VGA colour when it is that colour or its nearest 256-colour entry: every
// channel within a small distance (the VGA levels themselves lie 85 apart). The terminal's
// default colour shows none: the program chose no colour at all.
inline bool ShowsVga(const Colour& c, int vga) {
  static constexpr std::array<std::uint32_t, 16> kVga = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  if (c.isDefault) return false;
  const std::uint32_t want = kVga[static_cast<std::size_t>(vga)];
  const std::uint32_t got = ChosenRgb(c);
  for (int shift : {16, 8, 0}) {
    const int a = static_cast<int>((got >> shift) & 0xFF);
    const int b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > 24) return false;
  }
  return true;
}

}  // namespace e2e
