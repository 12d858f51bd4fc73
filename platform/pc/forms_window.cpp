// Loading, showing, hiding and unloading a window; drawing it with its controls (graphical
// controls first, beneath the others); and handing it the input: keys to the focused control
// after its key-press event, mouse presses to the control under the pointer.
#include "platform/pc/forms_window.h"

#include <algorithm>

#include "platform/base/keys.h"
#include "platform/pc/forms.h"

namespace platform {

namespace {
}  // namespace

Window::Window(Forms& forms, WindowDesign design) : forms_(forms), design_(std::move(design)) {}
Window::~Window() = default;

// Each pair of control and event has at most one handler; binding it again replaces the earlier
// one. Control 0 is used for the window's own events.
void Window::Bind(int control, int eventNumber, Handler handler) {
  for (Binding& b : bindings_) {
    if (b.control == control && b.eventNumber == eventNumber) {
      b.handler = std::move(handler);
      return;
    }
  }
  bindings_.push_back(Binding{control, eventNumber, std::move(handler)});
}

void Window::Load() {
  if (loaded_) return;
  // Set before the builder and the load event run, since both may use properties or Get, which
  // call Load again and would otherwise recurse.
  loaded_ = true;
  ++loads_;
  visible_ = false;
  // Run-time state starts again from the design values, so changes made before an unload do not
  // survive a reload.
  caption_ = design_.caption;
  enabled_ = design_.enabled;
  windowState_ = design_.windowState;
  if (build_) build_(*this);
  focus_ = nullptr;
  // With no focus set, this picks the first stop in tab order. It comes before the load event, so
  // a load handler can still move the focus.
  MoveFocus(1);
  FormEvent ev{0, 0, event::kLoad, 0};
  Dispatch(ev);
}

// The load event runs while the window still counts as hidden; only then is it made visible and
// announced to Forms.
void Window::Show() {
  Load();
  visible_ = true;
  forms_.WindowShown(*this);
}

void Window::Hide() {
  Load();
  visible_ = false;
  forms_.WindowGone(*this);
}

void Window::Unload() {
  if (!loaded_) return;
  loaded_ = false;
  visible_ = false;
  ++loads_;
  // The controls are marked while still owned here, then ownership passes to Forms. The raw
  // pointers below referred to them and must be cleared as well. Bindings stay, so a reloaded
  // window keeps its handlers.
  for (auto& c : controls_) c->MarkDestroyed();
  forms_.Retire(std::move(controls_));
  controls_.clear();
  focus_ = nullptr;
  pressed_ = nullptr;
  pressedOnWindow_ = false;
  forms_.WindowGone(*this);
}

std::string Window::caption() {
  Load();
  return caption_;
}

void Window::SetCaption(std::string caption) {
  Load();
  caption_ = std::move(caption);
  if (shown()) forms_.Redraw();
}

bool Window::enabled() {
  Load();
  return enabled_;
}

void Window::SetEnabled(bool enabled) {
  Load();
  enabled_ = enabled;
}

void Window::SetFocus(Control& control) {
  if (!control.CanTakeFocus()) Raise(err::kIllegalFunctionCall);
  focus_ = &control;
  if (shown()) forms_.Redraw();
}

void Window::MoveFocus(int step) {
  std::vector<Control*> stops;
  for (auto& c : controls_) {
    if (c->CanTakeFocus()) stops.push_back(c.get());
  }
  if (stops.empty()) return;
  // A stable sort, so controls with equal tab indexes keep the order in which they were built.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Control* a, const Control* b) { return a->tabIndex() < b->tabIndex(); });
  const auto at = std::find(stops.begin(), stops.end(), focus_);
  const int n = static_cast<int>(stops.size());
  int next = 0;
  // The double remainder wraps backwards too: from stop 0 of 4 with step -1 it gives 3. If the
  // focused control is no longer a stop, the move goes to the first one in either direction.
  if (at != stops.end()) next = ((static_cast<int>(at - stops.begin()) + step) % n + n) % n;
  focus_ = stops[static_cast<std::size_t>(next)];
  if (shown()) forms_.Redraw();
}

// The event is passed by reference, so what the handler writes into it, such as a changed keyCode,
// comes back to the caller.
void Window::Dispatch(FormEvent& ev) {
  for (const Binding& b : bindings_) {
    if (b.control == ev.control && b.eventNumber == ev.number) {
      b.handler(ev);
      return;
    }
  }
}

// Design positions count from 0 and screen positions from 1, so top 0 becomes row 1. A maximised
// window ignores its design rectangle.
Rect Window::OuterRect() const {
  if (windowState_ == 2) return kWholeScreen;
  return Rect{design_.top + 1, design_.left + 1, design_.height, design_.width};
}

Rect Window::InnerRect() const {
  const Rect outer = OuterRect();
  if (design_.borderStyle == 0) return outer;
  return Rect{outer.top + 1, outer.left + 1, outer.height - 2, outer.width - 2};
}

void Window::Draw(Painter& painter) const {
  if (windowState_ == 1) return;  // minimised windows are not drawn
  const Rect outer = OuterRect();
  const ColorScheme& s = forms_.scheme();
  painter.SetClip(kWholeScreen);
  painter.Fill(outer, ' ', MakeAttr(design_.foreColor, design_.backColor));
  if (design_.borderStyle != 0) {
    const std::uint8_t border = MakeAttr(s.Get(slot::kBorderFore), s.Get(slot::kBorderBack));
    const bool dbl = design_.borderStyle >= 3;
    painter.Frame(outer, dbl ? FrameLine::Double : FrameLine::Single, border);
    // The free part of the title row runs from left up to, but not including, right. A window 80
    // wide at column 1 with all three buttons ends with left 5 and right 74, which is room for a
    // caption of 67 characters and its two blanks.
    int left = outer.left + 1;
    int right = outer.right();
    if (design_.controlBox) {
      painter.Text(outer.top, left, "[\xf0]", border);
      left += 3;
    }
    // The subtraction happens in the argument, so right is at once the button's first column and
    // the new end of the free part.
    if (design_.maxButton) painter.Text(outer.top, right -= 3, "[\x18]", border);
    if (design_.minButton) painter.Text(outer.top, right -= 3, "[\x19]", border);
    // The caption, centred between the title-bar buttons, with a blank either side.
    const int room = right - left;
    if (!caption_.empty() && room >= 3) {
      const std::string title = Spaced(std::string_view(caption_).substr(0, static_cast<std::size_t>(room - 2)));
      const int col = left + (room - static_cast<int>(title.size())) / 2;
      painter.Text(outer.top, col, title, MakeAttr(s.Get(slot::kTitleText), s.Get(slot::kTitleBack)));
    }
  }
  const Rect inner = InnerRect();
  for (const bool graphical : {true, false}) {
    for (const auto& c : controls_) {
      if (!c->visible() || c->Graphical() != graphical) continue;
      // Clipped to both the window's inside and the control's own rectangle, so a control cannot
      // draw over the border or its neighbours outside its area.
      painter.SetClip(inner.Intersect(c->ScreenRect()));
      c->Draw(painter, c.get() == focus_);
    }
  }
  painter.SetClip(kWholeScreen);
}

// The reverse of the drawing order, so the control seen on top is found first. Hidden and disabled
// controls are passed over, and one beneath them can be hit instead.
Control* Window::ControlAt(int row, int col) const {
  if (!InnerRect().Contains(row, col)) return nullptr;
  // Top first: the other controls in reverse order, then the graphical ones.
  for (const bool graphical : {false, true}) {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
      const Control& c = **it;
      if (c.visible() && c.enabled() && c.Graphical() == graphical && c.ScreenRect().Contains(row, col)) {
        return it->get();
      }
    }
  }
  return nullptr;
}

void Window::HandleInput(const InputEvent& input) {
  if (!enabled_) return;
  if (input.kind == InputEvent::Kind::Mouse) {
    HandleMouse(input.mouse);
    return;
  }
  const std::string& key = input.key;
  // Remembered to detect an unload or reload during the key-press handler.
  const int loads = loads_;
  // Extended keys go straight to the focused control without a key-press event, and Shift+Tab is
  // taken by the window itself.
  if (key.size() == 2 && key[0] == '\0') {
    if (static_cast<unsigned char>(key[1]) == keys::scan::kShiftTab) {
      MoveFocus(-1);
    } else if (focus_ != nullptr) {
      focus_->Key(key);
    }
    return;
  }
  if (key.size() != 1) return;
  Control* target = focus_;
  FormEvent ev{target ? target->index() : 0, target ? target->element() : 0, event::kKeyPress,
               static_cast<unsigned char>(key[0])};
  Dispatch(ev);
  // A handler that unloaded (and perhaps reloaded) the window has taken the key with it.
  if (loads != loads_ || ev.keyCode == 0) return;
  // The code as the handler left it is what counts, so a handler can swallow Tab or turn another
  // key into it.
  if (ev.keyCode == keys::ascii::kTab) {
    MoveFocus(1);
  } else if (target != nullptr && target == focus_) {
    // Reached only if the focus did not move meanwhile: a handler that shifts the focus does not
    // pass the key on to the new control.
    target->Key(std::string(1, static_cast<char>(ev.keyCode)));
  }
}

void Window::HandleMouse(const MouseReport& m) {
  using Action = MouseReport::Action;
  Control* over = ControlAt(m.row, m.col);
  auto local = [&m](const Control& c, auto&& f) {
    const Rect r = c.ScreenRect();
    f(m.row - r.top, m.col - r.left);
  };
  switch (m.action) {
    case Action::Press:
      if (m.button != 0) return;
      // Recorded before the focus change and the control's own handling, so an unload from a
      // handler there can still clear it.
      pressed_ = over;
      pressedOnWindow_ = over == nullptr && InnerRect().Contains(m.row, m.col);
      if (over != nullptr) {
        if (over->CanTakeFocus() && over != focus_) SetFocus(*over);
        local(*over, [&](int row, int col) { over->Mouse(m, row, col); });
      }
      return;
    case Action::Release: {
      if (m.button != 0) return;
      // Copied and cleared before anything is delivered, because the click handlers this may start
      // can unload the window or run further input.
      Control* was = pressed_;
      const bool onWindow = pressedOnWindow_;
      pressed_ = nullptr;
      pressedOnWindow_ = false;
      if (was != nullptr) {
        // The release goes to the control that took the press, even if the pointer has left it;
        // row and column may then lie outside the control or be negative.
        local(*was, [&](int row, int col) { was->Mouse(m, row, col); });
      } else if (onWindow && over == nullptr && InnerRect().Contains(m.row, m.col)) {
        // A window click needs both press and release on the bare inside, with no enabled control
        // under either.
        FormEvent ev{0, 0, event::kClick, 0};
        Dispatch(ev);
      }
      return;
    }
    case Action::WheelUp:
    case Action::WheelDown:
      // The wheel acts on the control under the pointer, focused or not, and does not move the
      // focus.
      if (over != nullptr) local(*over, [&](int row, int col) { over->Mouse(m, row, col); });
      return;
    case Action::Motion:
      return;
  }
}

}  // namespace platform
