// A label: its text word-wrapped inside its rectangle (inside its single-line border when it
// has one), each line aligned left, right or centred, lines that do not fit clipped. An "&"
// marks the next character as the access key, drawn in the access-key colour; "&&" is an "&".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/forms_control.h"

namespace platform {

class Label : public Control {
 public:
  enum Alignment { kLeft = 0, kRight = 1, kCentre = 2 };

  Label(Window& owner, ControlDesign design, std::string caption, int alignment, int borderStyle);

  const std::string& caption() const { return caption_; }
  void SetCaption(std::string caption);
  int alignment() const { return alignment_; }
  int borderStyle() const { return borderStyle_; }

  bool Graphical() const override { return true; }
  void Draw(Painter& painter, bool focused) const override;
  void Mouse(const MouseReport& report, int row, int col) override;

  // The caption as shown, without its markers, and the position of the access key in it.
  struct Shown {
    std::string text;
    std::size_t accessKey = std::string::npos;
  };
  static Shown Parse(std::string_view caption);
  // Lines of at most width characters: breaks at CR, LF (either pair once), at the last blank
  // that fits, or inside a word too long for a line. Each line is (start, length) in text.
  struct Line {
    std::size_t start;
    std::size_t length;
  };
  static std::vector<Line> Wrap(std::string_view text, int width);

 private:
  std::string caption_;
  int alignment_;
  int borderStyle_;
};

}  // namespace platform
