// A terminal screen as an SVG picture: one background rectangle per run of equal colour, the
// text in a monospace font with every character placed in its own cell, and the box-drawing,
// block and shade characters drawn as shapes so that frames join without gaps whatever font
// the viewer of the picture has. Colours are the 16 VGA colours the program chose.
#pragma once

#include <string>
#include <vector>

namespace pictures {

struct PictureCell {
  char32_t ch = U' ';
  int fg = 7;  // VGA colour numbers, 0..15
  int bg = 0;
};

// rows x cols cells, row by row.
std::string SvgScreen(const std::vector<PictureCell>& cells, int rows, int cols);

}  // namespace pictures
