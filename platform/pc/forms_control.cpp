/*
 * Keeps a control's current visible and enabled state apart from its design values, places it on
 * the screen relative to its window's inner area, and routes its events to the window's Dispatch,
 * with property changes repainting at once while the window is shown.
 */
#include "platform/pc/forms_control.h"

#include "platform/pc/forms.h"
#include "platform/pc/forms_window.h"

namespace platform {

Control::Control(Window& owner, ControlDesign design)
    : owner_(owner), design_(std::move(design)), visible_(design_.visible), enabled_(design_.enabled) {}

void Control::SetVisible(bool visible) {
  visible_ = visible;
  Changed();
}

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Changed();
}

Rect Control::ScreenRect() const {
  const Rect inner = owner_.InnerRect();
  return Rect{inner.top + design_.top, inner.left + design_.left, design_.height, design_.width};
}

bool Control::RaiseEvent(int eventNumber) {
  int keyCode = 0;
  return RaiseEvent(eventNumber, keyCode);
}

bool Control::RaiseEvent(int eventNumber, int& keyCode) {
  FormEvent ev{design_.index, design_.element, eventNumber, keyCode};
  owner_.Dispatch(ev);
  // The handler may have altered the key code, so it is copied back even when the control has been
  // destroyed.
  keyCode = ev.keyCode;
  return !destroyed_;
}

void Control::Changed() {
  if (!destroyed_ && owner_.shown()) forms().Redraw();
}

Forms& Control::forms() const { return owner_.forms(); }

std::uint8_t Control::Attr() const {
  return MakeAttr(enabled_ ? design_.foreColor : forms().Scheme(slot::kDisabledText), design_.backColor);
}

}  // namespace platform
