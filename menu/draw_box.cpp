#include "menu/draw_box.h"

#include <algorithm>

#include "menu/mouse_services.h"

namespace lumavex {

namespace {
// Frame pieces in code page 437. The top edge has no rule: the title band lies between
// its two joints.
const std::string kTopLeft = "\xDA\xB4";   // corner and joint
const std::string kTopRight = "\xC3\xBF";  // joint and corner
const std::string kSide = "\xB3";
const std::string kBottomLeft = "\xC0";
const std::string kBottomRule = "\xC4";
const std::string kBottomRight = "\xD9";

constexpr int kTitleFg = 1;
constexpr int kTitleBg = 2;
constexpr int kShadowFg = 8;
constexpr int kShadowBg = 0;

void WriteAt(platform::Machine& pc, int row, int col, const std::string& text) {
  pc.screen.Locate(row, col);
  pc.screen.Print(text, false);
}

// Counts of a box below the least size would be negative; they draw nothing.
std::string Blanks(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); }

std::string Repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Rewrites a cell's own character in the shadow's colours, so what lay there stays legible.
void Shade(platform::Machine& pc, int row, int col) {
  const int ch = pc.screen.ScreenRead(row, col, 0);
  WriteAt(pc, row, col, std::string(1, static_cast<char>(ch)));
}
}  // namespace

void DrawBox(platform::Machine& pc, const BoxColours& colours, std::int16_t top, std::int16_t left, std::int16_t width,
             std::int16_t height, const std::string& title) {
  const int bottom = top + height - 1;
  const int right = left + width - 1;
  MouseHide(pc);

  pc.screen.Color(colours.frameFg, colours.frameBg);
  WriteAt(pc, top, left, kTopLeft);
  WriteAt(pc, top, right - 1, kTopRight);
  for (int r = top + 1; r <= bottom - 1; ++r) {
    WriteAt(pc, r, left, kSide);
    WriteAt(pc, r, right, kSide);
  }
  pc.screen.Locate(bottom, left);
  pc.screen.Print(kBottomLeft, false);
  pc.screen.Print(Repeated(kBottomRule, width - 2), false);
  pc.screen.Print(kBottomRight, false);

  const int band = width - 4;
  pc.screen.Color(kTitleFg, kTitleBg);
  WriteAt(pc, top, left + 2, Blanks(band));
  const std::string kept = title.substr(0, static_cast<std::size_t>(std::max(band, 0)));
  const int n = static_cast<int>(kept.size());
  WriteAt(pc, top, left + 2 + band / 2 - n / 2, kept);

  pc.screen.Color(colours.fillFg, colours.fillBg);
  for (int r = top + 1; r <= bottom - 1; ++r) {
    WriteAt(pc, r, left + 1, Blanks(width - 2));
  }

  pc.screen.Color(kShadowFg, kShadowBg);
  const int shadowCol = left + width;
  const int shadowRow = top + height;
  for (int r = top + 1; r <= shadowRow; ++r) {
    if (r <= platform::kScreenRows && shadowCol <= platform::kScreenCols) Shade(pc, r, shadowCol);
  }
  for (int c = left + 1; c <= shadowCol; ++c) {
    if (shadowRow <= platform::kScreenRows && c <= platform::kScreenCols) Shade(pc, shadowRow, c);
  }

  MouseShow(pc);
}

}  // namespace lumavex
