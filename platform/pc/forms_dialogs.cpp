// The message box and the input box: a framed box centred on the screen over whatever is
// there, its title in the top border, its lines of text, an optional one-line text field and
// a row of buttons. The box saves the cells it covers (its shadow included) and puts them
// back when it closes. Focus runs field, then buttons; Enter presses the focused button (the
// first one from the field, which then wears the focus marks as the default), Space the
// focused button, Esc the last one, Tab and Shift+Tab walk the stops, the arrows walk the
// buttons, and a button's access letter presses it unless the field has the focus.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/pc/forms.h"
#include "platform/base/keys.h"
#include "platform/pc/forms_draw.h"
#include "platform/pc/machine.h"

namespace platform {

namespace {

namespace ascii = keys::ascii;
namespace scan = keys::scan;

constexpr int kMaxTextWidth = 70;   // longer lines of a message are wrapped
constexpr int kInputInnerWidth = 56;
constexpr int kFieldLimit = 255;    // the longest text the input field takes
constexpr int kButtonGap = 3;
constexpr int kButtonBack = 2;      // green faces, as the classic DOS dialogs have them
constexpr int kFieldFore = 0;
constexpr int kFieldBack = 3;

struct Button {
  std::string label;
  int result;
};

// CR, LF, CR LF and LF CR each make one break.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// Breaks lines longer than width at their last blank that fits, or hard where none does.
std::vector<std::string> Wrap(const std::vector<std::string>& lines, int width) {
  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<std::string> out;
  for (std::string line : lines) {
    while (line.size() > w) {
      std::size_t cut = line.rfind(' ', w);
      if (cut == std::string::npos || cut == 0) {
        out.push_back(line.substr(0, w));
        line.erase(0, w);
      } else {
        out.push_back(line.substr(0, cut));
        line.erase(0, cut + 1);
      }
    }
    out.push_back(line);
  }
  return out;
}

int FaceWidth(const Button& b) { return std::max(8, static_cast<int>(b.label.size()) + 4); }

class Dialog {
 public:
  Dialog(Forms& forms, std::string_view title, std::vector<std::string> lines,
         std::vector<Button> buttons, bool hasField, int innerWidth)
      : forms_(forms),
        screen_(forms.machine().screen),
        title_(title),
        lines_(std::move(lines)),
        buttons_(std::move(buttons)),
        hasField_(hasField) {
    // The box keeps to the screen: lines beyond what it holds above the field and the
    // buttons are not shown.
    const std::size_t room = static_cast<std::size_t>(kScreenRows - 1 - 6 - (hasField_ ? 2 : 0));
    if (lines_.size() > room) lines_.resize(room);
    int inner = innerWidth;
    for (const std::string& line : lines_) inner = std::max(inner, static_cast<int>(line.size()));
    int row = 0;
    for (const Button& b : buttons_) row += FaceWidth(b) + kButtonGap;
    inner = std::max({inner, row - kButtonGap + 1, static_cast<int>(title_.size()) + 2});
    inner = std::min(inner, kScreenCols - 6);
    box_.width = inner + 4;
    box_.height = static_cast<int>(lines_.size()) + (hasField_ ? 2 : 0) + 6;
    box_.top = (kScreenRows - box_.height) / 2 + 1;
    box_.left = (kScreenCols - box_.width - 2) / 2 + 1;
    fieldRow_ = box_.top + 2 + static_cast<int>(lines_.size()) + 1;
    fieldLeft_ = box_.left + 2;
    fieldWidth_ = inner;
    buttonRow_ = box_.bottom() - 2;
    int left = box_.left + (box_.width - (row - kButtonGap)) / 2;
    for (const Button& b : buttons_) {
      faceLeft_.push_back(left);
      left += FaceWidth(b) + kButtonGap;
    }
    focus_ = hasField_ ? -1 : 0;
  }

  int Run() {
    const SavedArea saved(screen_, WithShadow(box_));
    int result = 0;
    {
      Painter keep(screen_);  // the caller's cursor and colours come back when the box closes
      while (result == 0) {
        Draw();
        result = Handle(forms_.WaitForInput());
      }
    }
    saved.Restore(screen_);
    return result;
  }

  const std::string& text() const { return text_; }

 private:
  std::uint8_t BoxAttr() const {
    return MakeAttr(forms_.Scheme(slot::kBorderFore), forms_.Scheme(slot::kBorderBack));
  }

  void Draw() {
    {
      Painter p(screen_);
      const std::uint8_t attr = BoxAttr();
      p.Fill(box_, ' ', attr);
      p.Frame(box_, FrameLine::Double, attr);
      if (!title_.empty()) {
        const std::string caption = Spaced(std::string_view(title_).substr(0, static_cast<std::size_t>(box_.width - 4)));
        const int col = box_.left + (box_.width - static_cast<int>(caption.size())) / 2;
        p.Text(box_.top, col, caption,
               MakeAttr(forms_.Scheme(slot::kTitleText), forms_.Scheme(slot::kTitleBack)));
      }
      for (std::size_t i = 0; i < lines_.size(); ++i) {
        p.SetClip(Rect{box_.top + 1, box_.left + 2, box_.height - 2, box_.width - 4});
        p.Text(box_.top + 2 + static_cast<int>(i), box_.left + 2, lines_[i], attr);
      }
      p.SetClip(kWholeScreen);
      if (hasField_) DrawField(p);
      for (std::size_t i = 0; i < buttons_.size(); ++i) DrawButton(p, i);
      if (forms_.scheme().On(slot::kShadow)) p.Shadow(box_);
    }
    if (hasField_ && focus_ == -1) {
      screen_.Locate(fieldRow_, fieldLeft_ + cursor_ - offset_, 1);
    } else {
      screen_.SetCursorVisible(false);
    }
  }

  void DrawField(Painter& p) {
    // Keep the cursor inside the field; the text scrolls under it.
    if (cursor_ < offset_) offset_ = cursor_;
    if (cursor_ - offset_ >= fieldWidth_) offset_ = cursor_ - fieldWidth_ + 1;
    std::string shown = text_.substr(static_cast<std::size_t>(offset_));
    shown.resize(static_cast<std::size_t>(fieldWidth_), ' ');
    p.Text(fieldRow_, fieldLeft_, shown, MakeAttr(kFieldFore, kFieldBack));
  }

  void DrawButton(Painter& p, std::size_t i) {
    const Button& b = buttons_[i];
    const int width = FaceWidth(b);
    const int left = faceLeft_[i];
    std::string face(static_cast<std::size_t>(width), ' ');
    const std::size_t at = static_cast<std::size_t>((width - static_cast<int>(b.label.size())) / 2);
    face.replace(at, b.label.size(), b.label);
    if (static_cast<int>(i) == std::max(focus_, 0)) {
      face.front() = '\x10';
      face.back() = '\x11';
    }
    p.Text(buttonRow_, left, face, MakeAttr(forms_.Scheme(slot::kButtonText), kButtonBack));
    p.Put(buttonRow_, left + static_cast<int>(at), static_cast<std::uint8_t>(b.label[0]),
          MakeAttr(forms_.Scheme(slot::kAccessKey), kButtonBack));
    if (forms_.scheme().On(slot::kButtons3D)) {
      const std::uint8_t shade = MakeAttr(0, forms_.Scheme(slot::kBorderBack));
      p.Put(buttonRow_, left + width, 220, shade);
      p.Text(buttonRow_ + 1, left + 1, std::string(static_cast<std::size_t>(width), '\xdf'), shade);
    }
  }

  int Stops() const { return static_cast<int>(buttons_.size()) + (hasField_ ? 1 : 0); }
  void MoveFocus(int step) {
    const int first = hasField_ ? -1 : 0;
    const int n = Stops();
    focus_ = ((focus_ - first + step) % n + n) % n + first;
  }
  void MoveAmongButtons(int step) {
    const int n = static_cast<int>(buttons_.size());
    focus_ = ((focus_ + step) % n + n) % n;
  }

  // The result of the button the event pressed, or 0.
  int Handle(const InputEvent& event) {
    if (event.kind == InputEvent::Kind::Mouse) return HandleMouse(event.mouse);
    const std::string& key = event.key;
    if (const int scanCode = keys::ScanCode(key); scanCode != 0) return HandleExtended(scanCode);
    if (key.size() != 1) return 0;
    const int code = static_cast<unsigned char>(key[0]);
    if (code == ascii::kEnter) return buttons_[static_cast<std::size_t>(std::max(focus_, 0))].result;
    if (code == ascii::kEsc) return buttons_.back().result;
    if (code == ascii::kTab) {
      MoveFocus(1);
      return 0;
    }
    if (focus_ == -1) {
      Edit(code);
      return 0;
    }
    if (code == ascii::kSpace) return buttons_[static_cast<std::size_t>(focus_)].result;
    for (const Button& b : buttons_) {
      if (std::toupper(code) == std::toupper(static_cast<unsigned char>(b.label[0]))) return b.result;
    }
    return 0;
  }

  int HandleExtended(int scan) {
    if (scan == scan::kShiftTab) {
      MoveFocus(-1);
    } else if (focus_ == -1) {
      const int length = static_cast<int>(text_.size());
      if (scan == scan::kLeft) cursor_ = std::max(0, cursor_ - 1);
      if (scan == scan::kRight) cursor_ = std::min(length, cursor_ + 1);
      if (scan == scan::kHome) cursor_ = 0;
      if (scan == scan::kEnd) cursor_ = length;
      if (scan == scan::kIns) overwrite_ = !overwrite_;
      if (scan == scan::kDel && cursor_ < length) text_.erase(static_cast<std::size_t>(cursor_), 1);
    } else if (scan == scan::kLeft || scan == scan::kUp) {
      MoveAmongButtons(-1);
    } else if (scan == scan::kRight || scan == scan::kDown) {
      MoveAmongButtons(1);
    }
    return 0;
  }

  void Edit(int code) {
    const std::size_t at = static_cast<std::size_t>(cursor_);
    if (code == ascii::kBackspace) {
      if (cursor_ > 0) {
        text_.erase(at - 1, 1);
        --cursor_;
      }
      return;
    }
    if (code < 32) return;
    const char c = static_cast<char>(code);
    if (overwrite_ && at < text_.size()) {
      text_[at] = c;
    } else if (static_cast<int>(text_.size()) < kFieldLimit) {
      text_.insert(at, 1, c);
    } else {
      return;
    }
    ++cursor_;
  }

  int ButtonAt(int row, int col) const {
    if (row != buttonRow_) return -1;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      if (col >= faceLeft_[i] && col < faceLeft_[i] + FaceWidth(buttons_[i])) return static_cast<int>(i);
    }
    return -1;
  }

  int HandleMouse(const MouseReport& m) {
    if (m.button != 0) return 0;
    if (m.action == MouseReport::Action::Press) {
      pressed_ = ButtonAt(m.row, m.col);
      if (pressed_ >= 0) focus_ = pressed_;
      if (hasField_ && m.row == fieldRow_ && m.col >= fieldLeft_ && m.col < fieldLeft_ + fieldWidth_) {
        focus_ = -1;
        cursor_ = std::min(static_cast<int>(text_.size()), offset_ + m.col - fieldLeft_);
      }
    } else if (m.action == MouseReport::Action::Release) {
      const int over = ButtonAt(m.row, m.col);
      const int was = pressed_;
      pressed_ = -1;
      if (over >= 0 && over == was) return buttons_[static_cast<std::size_t>(over)].result;
    }
    return 0;
  }

  Forms& forms_;
  TextScreen& screen_;
  std::string title_;
  std::vector<std::string> lines_;
  std::vector<Button> buttons_;
  bool hasField_;
  Rect box_;
  int fieldRow_ = 0, fieldLeft_ = 0, fieldWidth_ = 0, buttonRow_ = 0;
  std::vector<int> faceLeft_;
  int focus_ = 0;  // -1 the field, else a button
  int pressed_ = -1;
  std::string text_;
  int cursor_ = 0;
  int offset_ = 0;
  bool overwrite_ = false;
};

}  // namespace

int Forms::MsgBox(std::string_view text, int flags, std::string_view title) {
  std::vector<Button> buttons;
  using namespace msgbox;
  switch (flags & 7) {
    case kOkCancel: buttons = {{"OK", kOk}, {"Cancel", kCancel}}; break;
    case kAbortRetryIgnore: buttons = {{"Abort", kAbort}, {"Retry", kRetry}, {"Ignore", kIgnore}}; break;
    case kYesNoCancel: buttons = {{"Yes", kYes}, {"No", kNo}, {"Cancel", kCancel}}; break;
    case kYesNo: buttons = {{"Yes", kYes}, {"No", kNo}}; break;
    case kRetryCancel: buttons = {{"Retry", kRetry}, {"Cancel", kCancel}}; break;
    default: buttons = {{"OK", kOk}}; break;
  }
  Dialog box(*this, title, Wrap(SplitLines(text), kMaxTextWidth), std::move(buttons), false, 0);
  return box.Run();
}

std::string Forms::InputBox(std::string_view prompt) {
  Dialog box(*this, "", Wrap(SplitLines(prompt), kInputInnerWidth),
             {{"OK", msgbox::kOk}, {"Cancel", msgbox::kCancel}}, true, kInputInnerWidth);
  return box.Run() == msgbox::kOk ? box.text() : std::string();
}

}  // namespace platform
