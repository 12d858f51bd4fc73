// Cells are 10 x 20 units. A box-drawing character is four arms (up, right, down, left), each
// none, single or double; a double arm is two lines 2 units either side of the cell's middle,
// which stop where they meet the lines of the arms beside them, so corners and tees join as
// the glyphs of the PC's character set do.
#include "tools/screen_pictures/svg_screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "platform/base/utf8.h"
#include "platform/base/vga_colours.h"

namespace pictures {

namespace {

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr double kDoubleGap = 2.0;  // a double line's distance from the middle

std::string Hex(int vga) {
  const platform::Rgb rgb = platform::VgaRgb(vga);
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb.red, rgb.green, rgb.blue);
  return text;
}

void AppendEscaped(std::string& out, char32_t c) {
  switch (c) {
    case U'&': out += "&amp;"; break;
    case U'<': out += "&lt;"; break;
    case U'>': out += "&gt;"; break;
    default: platform::AppendUtf8(out, c);
  }
}

// Arms in the order up, right, down, left: 0 none, 1 single, 2 double.
using Arms = std::array<int, 4>;

// The box-drawing characters of the code pages.
std::optional<Arms> ArmsOf(char32_t c) {
  switch (c) {
    case U'\u2500': return Arms{0, 1, 0, 1};  // ─
    case U'\u2502': return Arms{1, 0, 1, 0};  // │
    case U'\u250C': return Arms{0, 1, 1, 0};  // ┌
    case U'\u2510': return Arms{0, 0, 1, 1};  // ┐
    case U'\u2514': return Arms{1, 1, 0, 0};  // └
    case U'\u2518': return Arms{1, 0, 0, 1};  // ┘
    case U'\u251C': return Arms{1, 1, 1, 0};  // ├
    case U'\u2524': return Arms{1, 0, 1, 1};  // ┤
    case U'\u252C': return Arms{0, 1, 1, 1};  // ┬
    case U'\u2534': return Arms{1, 1, 0, 1};  // ┴
    case U'\u253C': return Arms{1, 1, 1, 1};  // ┼
    case U'\u2550': return Arms{0, 2, 0, 2};  // ═
    case U'\u2551': return Arms{2, 0, 2, 0};  // ║
    case U'\u2552': return Arms{0, 2, 1, 0};  // ╒
    case U'\u2553': return Arms{0, 1, 2, 0};  // ╓
    case U'\u2554': return Arms{0, 2, 2, 0};  // ╔
    case U'\u2555': return Arms{0, 0, 1, 2};  // ╕
    case U'\u2556': return Arms{0, 0, 2, 1};  // ╖
    case U'\u2557': return Arms{0, 0, 2, 2};  // ╗
    case U'\u2558': return Arms{1, 2, 0, 0};  // ╘
    case U'\u2559': return Arms{2, 1, 0, 0};  // ╙
    case U'\u255A': return Arms{2, 2, 0, 0};  // ╚
    case U'\u255B': return Arms{1, 0, 0, 2};  // ╛
    case U'\u255C': return Arms{2, 0, 0, 1};  // ╜
    case U'\u255D': return Arms{2, 0, 0, 2};  // ╝
    case U'\u255E': return Arms{1, 2, 1, 0};  // ╞
    case U'\u255F': return Arms{2, 1, 2, 0};  // ╟
    case U'\u2560': return Arms{2, 2, 2, 0};  // ╠
    case U'\u2561': return Arms{1, 0, 1, 2};  // ╡
    case U'\u2562': return Arms{2, 0, 2, 1};  // ╢
    case U'\u2563': return Arms{2, 0, 2, 2};  // ╣
    case U'\u2564': return Arms{0, 2, 1, 2};  // ╤
    case U'\u2565': return Arms{0, 1, 2, 1};  // ╥
    case U'\u2566': return Arms{0, 2, 2, 2};  // ╦
    case U'\u2567': return Arms{1, 2, 0, 2};  // ╧
    case U'\u2568': return Arms{2, 1, 0, 1};  // ╨
    case U'\u2569': return Arms{2, 2, 0, 2};  // ╩
    case U'\u256A': return Arms{1, 2, 1, 2};  // ╪
    case U'\u256B': return Arms{2, 1, 2, 1};  // ╫
    case U'\u256C': return Arms{2, 2, 2, 2};  // ╬
    default: return std::nullopt;
  }
}

// The half-width of an arm's lines: where a line running beside it stops.
double Width(int arm) { return arm == 2 ? kDoubleGap : 0.0; }

// The path of a box-drawing character in the cell whose middle is (cx, cy). Each arm runs
// from near the middle to the cell's edge; a line of a double arm on one side stops at the
// arm on that side, else runs on to meet the opposite arm in the middle, else (an outer line
// of a corner) reaches over to the far line of the arm on the other side.
std::string BoxPath(const Arms& arms, double cx, double cy) {
  struct Direction {
    double vx, vy;  // along the arm
    double reach;   // from the middle to the cell's edge
  };
  const Direction directions[4] = {{0, -1, kCellHeight / 2.0}, {1, 0, kCellWidth / 2.0},
                                   {0, 1, kCellHeight / 2.0}, {-1, 0, kCellWidth / 2.0}};
  std::string path;
  char piece[96];
  for (int a = 0; a < 4; ++a) {
    if (arms[a] == 0) continue;
    const Direction& d = directions[a];
    const int opposite = (a + 2) % 4;
    auto line = [&](double offset, double from) {
      // The perpendicular (-vy, vx) points to the side numbered a + 1.
      const double px = -d.vy * offset, py = d.vx * offset;
      std::snprintf(piece, sizeof piece, "M%.1f %.1fL%.1f %.1f", cx + px + d.vx * from, cy + py + d.vy * from,
                    cx + px + d.vx * d.reach, cy + py + d.vy * d.reach);
      path += piece;
    };
    if (arms[a] == 1) {
      line(0, arms[opposite] != 0 ? 0 : -std::max(Width(arms[(a + 1) % 4]), Width(arms[(a + 3) % 4])));
      continue;
    }
    for (int side : {1, 3}) {
      const int beside = (a + side) % 4;
      const int across = (a + 4 - side) % 4;
      double from;
      if (arms[beside] != 0) {
        from = Width(arms[beside]);
      } else if (arms[opposite] != 0) {
        from = 0;
      } else {
        from = -Width(arms[across]);
      }
      line(side == 1 ? kDoubleGap : -kDoubleGap, from);
    }
  }
  return path;
}

// Block and shade characters: the part of the cell they fill, and how densely.
struct Block {
  double x0, y0, x1, y1;  // fractions of the cell
  double density;
};
std::optional<Block> BlockOf(char32_t c) {
  switch (c) {
    case U'\u2588': return Block{0, 0, 1, 1, 1};      // █
    case U'\u2580': return Block{0, 0, 1, 0.5, 1};    // ▀
    case U'\u2584': return Block{0, 0.5, 1, 1, 1};    // ▄
    case U'\u258C': return Block{0, 0, 0.5, 1, 1};    // ▌
    case U'\u2590': return Block{0.5, 0, 1, 1, 1};    // ▐
    case U'\u2591': return Block{0, 0, 1, 1, 0.25};   // ░
    case U'\u2592': return Block{0, 0, 1, 1, 0.5};    // ▒
    case U'\u2593': return Block{0, 0, 1, 1, 0.75};   // ▓
    default: return std::nullopt;
  }
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\u00A0' || c == 0; }

}  // namespace

std::string SvgScreen(const std::vector<PictureCell>& cells, int rows, int cols) {
  std::string svg;
  char piece[160];
  std::snprintf(piece, sizeof piece,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
                cols * kCellWidth, rows * kCellHeight, cols * kCellWidth, rows * kCellHeight);
  svg += piece;
  auto at = [&](int row, int col) -> const PictureCell& { return cells[static_cast<std::size_t>(row * cols + col)]; };

  // Backgrounds, a rectangle per run of one colour in a row.
  svg += "<g shape-rendering=\"crispEdges\">\n";
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols;) {
      int end = col;
      while (end < cols && at(row, end).bg == at(row, col).bg) ++end;
      std::snprintf(piece, sizeof piece, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
                    col * kCellWidth, row * kCellHeight, (end - col) * kCellWidth, kCellHeight,
                    Hex(at(row, col).bg).c_str());
      svg += piece;
      col = end;
    }
  }
  // Blocks and shades.
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const std::optional<Block> block = BlockOf(at(row, col).ch);
      if (!block) continue;
      std::snprintf(piece, sizeof piece,
                    "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" fill-opacity=\"%.2f\"/>\n",
                    (col + block->x0) * kCellWidth, (row + block->y0) * kCellHeight,
                    (block->x1 - block->x0) * kCellWidth, (block->y1 - block->y0) * kCellHeight,
                    Hex(at(row, col).fg).c_str(), block->density);
      svg += piece;
    }
  }
  svg += "</g>\n";

  // Lines, one path per colour and row.
  svg += "<g fill=\"none\" stroke-width=\"1.4\" stroke-linecap=\"square\">\n";
  for (int row = 0; row < rows; ++row) {
    for (int fg = 0; fg < 16; ++fg) {
      std::string path;
      for (int col = 0; col < cols; ++col) {
        if (at(row, col).fg != fg) continue;
        if (const std::optional<Arms> arms = ArmsOf(at(row, col).ch)) {
          path += BoxPath(*arms, col * kCellWidth + kCellWidth / 2.0, row * kCellHeight + kCellHeight / 2.0);
        }
      }
      if (!path.empty()) svg += "<path stroke=\"" + Hex(fg) + "\" d=\"" + path + "\"/>\n";
    }
  }
  svg += "</g>\n";

  // Text: a run of characters of one colour, each at its cell's left edge.
  svg += "<g font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\" font-size=\"16\">\n";
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols;) {
      const PictureCell& first = at(row, col);
      if (IsBlank(first.ch) || ArmsOf(first.ch) || BlockOf(first.ch)) {
        ++col;
        continue;
      }
      std::string xs, text;
      int end = col;
      for (; end < cols; ++end) {
        const PictureCell& cell = at(row, end);
        if (cell.fg != first.fg || IsBlank(cell.ch) || ArmsOf(cell.ch) || BlockOf(cell.ch)) break;
        if (!xs.empty()) xs.push_back(' ');
        xs += std::to_string(end * kCellWidth);
        AppendEscaped(text, cell.ch);
      }
      svg += "<text x=\"" + xs + "\" y=\"" + std::to_string(row * kCellHeight + 15) + "\" fill=\"" + Hex(first.fg) +
             "\">" + text + "</text>\n";
      col = end;
    }
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace pictures
