// A control of a window: its design values, its place in the window's inner area, and the
// events it raises through the window's event table. A control lives while its window is
// loaded; unloading destroys it, and a control whose event handler unloaded the window
// must not touch itself afterwards (RaiseEvent tells it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/console.h"
#include "platform/pc/forms_draw.h"

namespace platform {

class Window;
class Forms;

// Event numbers, as a window's event table binds them.
namespace event {
inline constexpr int kChange = 1;
inline constexpr int kClick = 2;
inline constexpr int kDoubleClick = 4;
inline constexpr int kKeyPress = 10;
inline constexpr int kLoad = 12;
}  // namespace event

struct ControlDesign {
  std::string name;
  int index = 0;     // the control's number in the event table (0 is the window)
  int element = 0;   // its element number within a control array
  int top = 0;       // cells, from the top-left cell of the window's inner area
  int left = 0;
  int height = 1;
  int width = 1;
  bool visible = true;
  bool enabled = true;
  int tabIndex = 0;
  int backColor = 7;
  int foreColor = 0;
};

class Control {
 public:
  Control(Window& owner, ControlDesign design);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& name() const { return design_.name; }
  int index() const { return design_.index; }
  int element() const { return design_.element; }
  int tabIndex() const { return design_.tabIndex; }
  bool visible() const { return visible_; }
  void SetVisible(bool visible);
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Lists take the focus; labels never do.
  virtual bool TabStop() const { return false; }
  // Graphical controls (labels) lie beneath the others, whatever their order.
  virtual bool Graphical() const { return false; }
  bool CanTakeFocus() const { return TabStop() && visible_ && enabled_; }

  // Its cells on the screen, before clipping to the window's inner area.
  Rect ScreenRect() const;
  virtual void Draw(Painter& painter, bool focused) const = 0;
  // A one-character key the key-press handlers have let through (code not 0), or an
  // extended key (character 0 and the scan code).
  virtual void Key(std::string_view key) { (void)key; }
  // A mouse report over the control (row and column counted from its top-left cell, 0-based).
  virtual void Mouse(const MouseReport& report, int row, int col) { (void)report, (void)row, (void)col; }

  void MarkDestroyed() { destroyed_ = true; }

 protected:
  // Raises an event; false when a handler destroyed this control meanwhile.
  bool RaiseEvent(int eventNumber);
  bool RaiseEvent(int eventNumber, int& keyCode);
  // Shows a change of a property at once when the window is shown.
  void Changed();
  Forms& forms() const;
  std::uint8_t Attr() const;  // the design colours, or the disabled text colour

  Window& owner_;
  ControlDesign design_;

 private:
  bool visible_;
  bool enabled_;
  bool destroyed_ = false;
};

}  // namespace platform
