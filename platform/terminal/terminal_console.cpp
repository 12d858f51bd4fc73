// The terminal console: the parts put together, and the ways out.
#include "platform/terminal/terminal_console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/terminal_bytes.h"
#include "platform/terminal/terminal_guard.h"

namespace platform {

namespace {

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// CAN ends any escape sequence the terminal was in the middle of when a signal came.
constexpr std::string_view kCancel = "\x18\x1b[0m";
// The terminal is gone: the end a hangup signal would have given.
constexpr int kLostExitCode = 128 + SIGHUP;

// Mode bytes to the terminal; a terminal found gone ends the process as a hang-up does.
void Send(int fd, std::string_view bytes) {
  if (WriteAll(fd, bytes) == Written::Gone) terminal_guard::EndAsHungUp();
}

bool MouseWanted(bool terminalReports) {
  const char* setting = std::getenv("LUMAVEX_MOUSE");
  if (setting != nullptr && std::string_view(setting) == "0") return false;
  const char* term = std::getenv("TERM");
  const std::string_view name = term != nullptr ? term : "";
  // The Linux console reports the mouse only through gpm, never as xterm reports.
  if (name.empty() || name == "dumb" || name.substr(0, 5) == "linux") return false;
  return terminalReports;
}

}  // namespace

TerminalConsole::TerminalConsole(int inFd, int outFd, CodePage codePage, const HostCharset& charset)
    : inFd_(inFd), outFd_(outFd) {
  terminal_guard::Arm(inFd, outFd);
  presenter_ = std::make_unique<TerminalPresenter>(inFd, outFd, codePage, charset);
  input_ = std::make_unique<TerminalInput>(inFd, terminal_guard::WakeFd(), KeyFamilyOf(std::getenv("TERM")), codePage,
                                           charset);
  tone_ = std::make_unique<TerminalTone>(outFd, [this] { presenter_->Bell(); });
  mouse_ = MouseWanted(presenter_->reportsMouse());
  Send(outFd_, presenter_->enterScreen() + EnterBytes());
  PrepareLeaveBytes();
  terminal_guard::SetStopBytes(std::string(kCancel) + (mouse_ ? std::string(kMouseOff) : std::string()) +
                               presenter_->leaveModes());
  termios programModes{};
  if (tcgetattr(inFd_, &programModes) == 0) terminal_guard::SetContinueBytes(EnterBytes(), programModes);
}

std::string TerminalConsole::EnterBytes() const {
  return presenter_->enterModes() + (mouse_ ? std::string(kMouseOn) : std::string());
}

TerminalConsole::~TerminalConsole() {
  if (!restored_) Restore();
  tone_.reset();
  input_.reset();
  presenter_.reset();
  terminal_guard::Disarm();
}

void TerminalConsole::PrepareLeaveBytes() {
  std::string bytes(kCancel);
  if (mouse_) bytes += kMouseOff;
  bytes += presenter_->leaveModes();
  if (presenter_->hasFrame()) bytes += LastFrameText(presenter_->frame(), presenter_->depth(), presenter_->glyphs());
  terminal_guard::SetLeaveBytes(bytes);
}

void TerminalConsole::Present(const TextScreen& screen, std::optional<PointerCell> pointer) {
  // The leave bytes hold the new frame before it is drawn, so a signal that comes while it
  // is being written still leaves it on the normal screen.
  if (presenter_->Take(screen, pointer)) PrepareLeaveBytes();
  if (!TakeSignalled()) presenter_->Show();
}

bool TerminalConsole::TakeSignalled() {
  // Stopped and continued in the background: the terminal is the shell's for now.
  if (terminal_guard::Suspended()) return true;
  if (terminal_guard::TakeContinued()) {
    // Whatever the terminal showed meanwhile is unknown: a round trip through the shell's
    // modes draws everything from nothing.
    terminal_guard::TakeResize();
    presenter_->Leave();
    EnterProgramMode();
    return true;
  }
  if (terminal_guard::TakeResize()) {
    presenter_->Resize();
    return true;
  }
  return false;
}

void TerminalConsole::ReadInput(int waitMs, std::vector<InputEvent>& events) {
  using Clock = std::chrono::steady_clock;
  const bool endless = waitMs < 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
  const std::size_t before = events.size();
  for (;;) {
    // A signal that comes just before the wait is seen when the wait ends: its wake byte
    // is still in the pipe.
    terminal_guard::WakeDrain();
    TakeSignalled();
    int wait = TerminalInput::kForever;
    if (!endless) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    switch (input_->Read(wait, events)) {
      case TerminalInput::Status::Ready:
        // While the terminal is too small to show the screen, the program must not act on
        // keys or clicks its user cannot see the effect of: they are read and dropped.
        if (presenter_->showsSizeRequest()) events.resize(before);
        if (events.size() > before || !endless) return;
        break;
      case TerminalInput::Status::Lost:
        TerminalLost();
      case TerminalInput::Status::Woken:
        break;
    }
  }
}

void TerminalConsole::Tone(double frequencyHz, double seconds) { tone_->Play(frequencyHz, seconds); }

void TerminalConsole::Leave() {
  presenter_->Leave();
  std::string bytes;
  if (mouse_) bytes += kMouseOff;
  bytes += presenter_->keypadOff();
  if (presenter_->hasFrame()) bytes += LastFrameText(presenter_->frame(), presenter_->depth(), presenter_->glyphs());
  Send(outFd_, bytes);
  if (const termios* original = terminal_guard::Original()) tcsetattr(inFd_, TCSANOW, original);
  terminal_guard::SetRestored(true);
}

void TerminalConsole::EnterProgramMode() {
  terminal_guard::SetRestored(false);
  presenter_->Reenter();
  Send(outFd_, EnterBytes());
}

void TerminalConsole::Restore() {
  if (restored_) return;
  Leave();
  restored_ = true;
}

void TerminalConsole::Exit(int code) {
  if (!restored_) Restore();
  std::exit(code);
}

void TerminalConsole::Exec(const std::string& hostPath, const std::vector<std::string>& argv) {
  Leave();
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execv(hostPath.c_str(), args.data());
  const int failure = errno;
  EnterProgramMode();
  errno = failure;
}

void TerminalConsole::TerminalLost() {
  Restore();
  std::_Exit(kLostExitCode);
}

}  // namespace platform
