// Drawing for the forms run time: cells written straight into the text screen (through its
// own cursor and colours, which are saved and put back), CP437 frames, shadows, saved areas.
// Coordinates are 1-based screen rows and columns; everything is clipped to the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/screen.h"

namespace platform {

struct Rect {
  int top = 1;
  int left = 1;
  int height = 0;
  int width = 0;
  int bottom() const { return top + height - 1; }
  int right() const { return left + width - 1; }
  bool Contains(int row, int col) const {
    return row >= top && row <= bottom() && col >= left && col <= right();
  }
  Rect Intersect(const Rect& other) const;
};

inline constexpr Rect kWholeScreen{1, 1, kScreenRows, kScreenCols};

enum class FrameLine { Single, Double };

// Writes cells within a clip rectangle. While a Painter lives, the screen's text window is the
// whole screen; its text window, cursor and colours are put back when it goes, so a dialog
// that keeps one Painter for its whole life may place the cursor anywhere meanwhile.
class Painter {
 public:
  explicit Painter(TextScreen& screen, Rect clip = kWholeScreen);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  void Put(int row, int col, std::uint8_t ch, std::uint8_t attr);
  // Left to right from (row, col), clipped.
  void Text(int row, int col, std::string_view text, std::uint8_t attr);
  void Fill(const Rect& area, std::uint8_t ch, std::uint8_t attr);
  void Frame(const Rect& area, FrameLine line, std::uint8_t attr);
  // The classic drop shadow: two columns right and one row below, offset by one row and two
  // columns; the cells keep their characters in dark grey on black.
  void Shadow(const Rect& area);

  TextScreen& screen() { return screen_; }
  void SetClip(Rect clip) { clip_ = clip.Intersect(kWholeScreen); }

 private:
  TextScreen& screen_;
  Rect clip_;
  int savedTop_, savedBottom_, savedRow_, savedCol_;
  bool savedVisible_;
  std::uint8_t savedAttr_;
};

// The cells of an area, to put back when a box closes.
class SavedArea {
 public:
  SavedArea(const TextScreen& screen, Rect area);
  void Restore(TextScreen& screen) const;

 private:
  Rect area_;
  std::vector<Cell> cells_;
};

// The rectangle of a box with its drop shadow.
Rect WithShadow(const Rect& box);

// A caption as it stands in a border: a blank either side.
std::string Spaced(std::string_view text);

}  // namespace platform
