/*
 * Turns a caption into aligned screen rows each time it is drawn. Parse strips the markers and
 * finds the access key, then Wrap cuts the stripped text into pieces given as offsets into it.
 * Because both results refer to the same text, Draw can find the line holding the access key and
 * repaint that one cell. Nothing is cached, so a changed caption needs only a redraw.
 */
#include "platform/pc/forms_label.h"

#include "platform/pc/forms.h"

namespace platform {

Label::Label(Window& owner, ControlDesign design, std::string caption, int alignment, int borderStyle)
    : Control(owner, std::move(design)), caption_(std::move(caption)), alignment_(alignment), borderStyle_(borderStyle) {}

void Label::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Changed();
}

// The first marked character becomes the access key; later markers are just removed, and a lone
// "&" at the very end stays as text. "Save && E&xit" gives "Save & Exit" with the access key at 8.
Label::Shown Label::Parse(std::string_view caption) {
  Shown shown;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;
      if (caption[i] != '&' && shown.accessKey == std::string::npos) shown.accessKey = shown.text.size();
    }
    shown.text += caption[i];
  }
  return shown;
}

// A width of 0 or less gives no lines, while an empty text gives one empty line.
std::vector<Label::Line> Label::Wrap(std::string_view text, int width) {
  std::vector<Line> lines;
  if (width <= 0) return lines;
  const std::size_t w = static_cast<std::size_t>(width);
  std::size_t pos = 0;
  while (true) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    // One paragraph, text[pos, end), into lines.
    std::size_t start = pos;
    while (end - start > w) {
      // The search includes the character just past the width, so a word that ends exactly at the
      // edge stays on its line. "one two three" at width 7 gives (0, 7) and (8, 5); the blank at
      // the cut is dropped.
      std::size_t cut = text.rfind(' ', start + w);
      if (cut == std::string_view::npos || cut <= start) {
        // No usable blank: cut at the full width and drop nothing. A blank at start itself also
        // comes here, since cutting there would give an empty line.
        lines.push_back({start, w});
        start += w;
      } else {
        lines.push_back({start, cut - start});
        start = cut + 1;
      }
    }
    lines.push_back({start, end - start});
    if (end >= text.size()) break;
    pos = end + 1;
    // Only two different break characters count as one break, so CR LF ends one line but LF LF
    // leaves an empty line between.
    if (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n') && text[pos] != text[end]) ++pos;
  }
  return lines;
}

void Label::Draw(Painter& painter, bool) const {
  const Rect r = ScreenRect();
  const std::uint8_t attr = Attr();
  painter.Fill(r, ' ', attr);
  Rect area = r;
  if (borderStyle_ != 0) {
    painter.Frame(r, FrameLine::Single, attr);
    area = Rect{r.top + 1, r.left + 1, r.height - 2, r.width - 2};
  }
  const Shown shown = Parse(caption_);
  const std::vector<Line> lines = Wrap(shown.text, area.width);
  const std::uint8_t keyAttr = MakeAttr(forms().Scheme(slot::kAccessKey), AttrBg(attr));
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < area.height; ++i) {
    const Line& line = lines[i];
    // Never negative, as Wrap keeps lines within the width. When centring, an odd blank goes to
    // the right: 5 spare cells put 2 on the left.
    const int spare = area.width - static_cast<int>(line.length);
    const int col = area.left + (alignment_ == kRight ? spare : alignment_ == kCentre ? spare / 2 : 0);
    const int row = area.top + static_cast<int>(i);
    painter.Text(row, col, std::string_view(shown.text).substr(line.start, line.length), attr);
    // Without an access key the position is npos, which fails the upper test on every line.
    if (shown.accessKey >= line.start && shown.accessKey < line.start + line.length) {
      painter.Put(row, col + static_cast<int>(shown.accessKey - line.start),
                  static_cast<std::uint8_t>(shown.text[shown.accessKey]), keyAttr);
    }
  }
}

void Label::Mouse(const MouseReport& report, int, int) {
  if (report.action == MouseReport::Action::Release) RaiseEvent(event::kClick);
}

}  // namespace platform
