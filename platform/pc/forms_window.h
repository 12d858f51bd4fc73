// A window of the forms run time: design values, the controls its builder makes at every
// load, and its event table. Using a property, a method or a control of a window that is
// not loaded loads it first (load event included), as the run time has always done.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/pc/forms_control.h"
#include "platform/pc/forms_draw.h"

namespace platform {

class Forms;

struct WindowDesign {
  std::string name;
  std::string caption;
  int top = 0;  // cells, from the top-left cell of the screen
  int left = 0;
  int height = 25;
  int width = 80;
  int borderStyle = 2;  // 0 none, 1 fixed single, 2 sizable single, 3 fixed double, 4 sizable double
  bool controlBox = true;
  bool minButton = true;
  bool maxButton = true;
  int backColor = 7;
  int foreColor = 0;
  bool visible = true;
  bool enabled = true;
  int windowState = 0;  // 0 normal, 1 minimised, 2 maximised
};

// What a handler receives; a key-press handler may change keyCode (0: the control ignores it).
struct FormEvent {
  int control = 0;
  int element = 0;
  int number = 0;
  int keyCode = 0;
};

class Window {
 public:
  using Handler = std::function<void(FormEvent&)>;
  using Builder = std::function<void(Window&)>;

  Window(Forms& forms, WindowDesign design);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The design-time part that is code: what each load builds, and the event table.
  void SetBuilder(Builder build) { build_ = std::move(build); }
  void Bind(int control, int eventNumber, Handler handler);

  bool loaded() const { return loaded_; }
  bool shown() const { return loaded_ && visible_; }
  void Load();
  void Show();
  void Hide();
  void Unload();

  const WindowDesign& design() const { return design_; }
  std::string caption();
  void SetCaption(std::string caption);
  bool enabled();
  void SetEnabled(bool enabled);

  // For the builder: a control made from its design values.
  template <class T, class... Args>
  T& Add(ControlDesign design, Args&&... args) {
    auto control = std::make_unique<T>(*this, std::move(design), std::forward<Args>(args)...);
    T& ref = *control;
    controls_.push_back(std::move(control));
    return ref;
  }
  // A control by its index and element; loads the window first. Error 9 for none such.
  template <class T>
  T& Get(int index, int element = 0) {
    Load();
    for (auto& c : controls_) {
      if (c->index() == index && c->element() == element) {
        if (auto* typed = dynamic_cast<T*>(c.get())) return *typed;
      }
    }
    Raise(err::kSubscriptOutOfRange);
  }
  Control* focused() const { return focus_; }
  void SetFocus(Control& control);

  // Event delivery, synchronous: runs the bound handler, if any.
  void Dispatch(FormEvent& ev);
  void Draw(Painter& painter) const;
  void HandleInput(const InputEvent& input);
  Rect OuterRect() const;
  Rect InnerRect() const;
  Forms& forms() { return forms_; }

 private:
  struct Binding {
    int control;
    int eventNumber;
    Handler handler;
  };
  void MoveFocus(int step);
  void HandleMouse(const MouseReport& m);
  Control* ControlAt(int row, int col) const;

  Forms& forms_;
  WindowDesign design_;
  Builder build_;
  std::vector<Binding> bindings_;
  std::vector<std::unique_ptr<Control>> controls_;
  bool loaded_ = false;
  bool visible_ = false;
  bool enabled_ = true;
  std::string caption_;
  int windowState_ = 0;
  Control* focus_ = nullptr;
  Control* pressed_ = nullptr;  // where the left button went down
  bool pressedOnWindow_ = false;
  int loads_ = 0;  // grows at every load and unload, so input handling sees a rebuilt window
};

}  // namespace platform
