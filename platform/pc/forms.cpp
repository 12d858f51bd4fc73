// The run time's core: the colour scheme with its redraw, the windows and their stacking
// (the last one shown is on top and gets the input), the event loop, and the wait for input
// with the mouse pointer shown.
#include "platform/pc/forms.h"

#include <algorithm>

#include "platform/base/errors.h"
#include "platform/pc/forms_window.h"
#include "platform/pc/machine.h"

namespace platform {

namespace {
// Shows the mouse pointer for as long as it lives (driver functions 1 and 2, which count).
class PointerShown {
 public:
  explicit PointerShown(Machine& pc) : pc_(pc) { Call(1); }
  ~PointerShown() { Call(2); }
  PointerShown(const PointerShown&) = delete;
  PointerShown& operator=(const PointerShown&) = delete;

 private:
  void Call(std::uint16_t function) {
    RegisterBlock regs;
    regs.ax = function;
    pc_.CallInterrupt(0x33, regs, regs);
  }
  Machine& pc_;
};
}  // namespace

Forms::Forms(Machine& pc) : pc_(pc) {}
Forms::~Forms() = default;

void Forms::SetScheme(int slotNumber, int value) {
  scheme_.Set(slotNumber, value);
  Redraw();
}

Window& Forms::AddWindow(const WindowDesign& design) {
  windows_.push_back(std::make_unique<Window>(*this, design));
  return *windows_.back();
}

Window* Forms::FindWindow(std::string_view name) const {
  for (const auto& w : windows_) {
    if (w->design().name == name) return w.get();
  }
  return nullptr;
}

void Forms::WindowShown(Window& window) {
  std::erase(shown_, &window);
  shown_.push_back(&window);
  Redraw();
}

void Forms::WindowGone(Window& window) {
  std::erase(shown_, &window);
  // The desktop takes the window's place while another window is still shown; with none
  // left the screen is the program's again.
  Redraw();
}

void Forms::Retire(std::vector<std::unique_ptr<Control>> controls) {
  for (auto& c : controls) retired_.push_back(std::move(c));
}

Window* Forms::ActiveWindow() const { return shown_.empty() ? nullptr : shown_.back(); }

bool Forms::AnyLoaded() const {
  return std::any_of(windows_.begin(), windows_.end(), [](const auto& w) { return w->loaded(); });
}

void Forms::Redraw() {
  if (shown_.empty()) return;
  Painter painter(pc_.screen);
  painter.Fill(kWholeScreen, static_cast<std::uint8_t>(scheme_.Get(slot::kDesktopChar)),
               MakeAttr(scheme_.Get(slot::kDesktopFore), scheme_.Get(slot::kDesktopBack)));
  for (const Window* window : shown_) window->Draw(painter);
}

InputEvent Forms::WaitForInput() {
  std::optional<InputEvent> input;
  {
    const PointerShown pointer(pc_);
    while (!input) input = pc_.NextEvent(Console::kWaitForever);
  }
  if (input->kind == InputEvent::Kind::Mouse && pc_.mouse.installed()) {
    // The driver queues reports until its state is read; bring it up to date so the pointer
    // follows and nothing stale waits for whoever reads the mouse next.
    while (pc_.mouse.hasPendingReports()) {
      RegisterBlock regs;
      regs.ax = 3;
      pc_.mouse.Interrupt(regs);
    }
  }
  return *input;
}

void Forms::Run(Window& startup) {
  // An error no handler traps ends the program after the run time's own report.
  auto untrapped = [this](const RuntimeError& e) {
    MsgBox(ErrorText(e.number()), msgbox::kOkOnly, "");
    pc_.EndProgram();
  };
  try {
    startup.Load();
    if (startup.design().visible) startup.Show();
  } catch (const RuntimeError& e) {
    untrapped(e);
  }
  while (AnyLoaded()) {
    retired_.clear();
    const InputEvent input = WaitForInput();
    Window* active = ActiveWindow();
    if (active == nullptr) continue;
    try {
      active->HandleInput(input);
    } catch (const RuntimeError& e) {
      untrapped(e);
    }
  }
  pc_.EndProgram();
}

}  // namespace platform
