// The Console of a real terminal: the presenter (terminal_presenter), the input reader with
// its Esc timeout (terminal_input), the speaker (terminal_tone) and the guard that restores
// the terminal on every way out (terminal_guard). Taking over the terminal: program modes,
// handlers, the keypad's transmit mode, and xterm mouse reporting (press, drag, release, SGR
// encoding) when the terminal reports the mouse. Restore, Exec and every ending signal put the
// shell's modes back and leave the last frame on the normal screen; a stop puts them back
// without the frame, and the continue takes the program's modes again and draws it all.
// While the terminal is too small for the screen, input is read and dropped. One per process.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/console.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_presenter.h"
#include "platform/terminal/terminal_tone.h"

namespace platform {

class TerminalConsole : public Console {
 public:
  // The terminal on inFd (keys, modes) and outFd (output), normally stdin and stdout; the
  // screen's bytes and the typed characters are those of the code page, and the terminal
  // shows and sends characters in charset.
  explicit TerminalConsole(int inFd = 0, int outFd = 1, CodePage codePage = CodePage(),
                           const HostCharset& charset = HostCharset());
  ~TerminalConsole() override;  // restores when Restore was not called
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Present(const TextScreen& screen, std::optional<PointerCell> pointer) override;
  void ReadInput(int waitMs, std::vector<InputEvent>& events) override;
  bool HasMouse() const override { return mouse_; }
  void Tone(double frequencyHz, double seconds) override;
  void Restore() override;
  [[noreturn]] void Exit(int code) override;
  void Exec(const std::string& hostPath, const std::vector<std::string>& argv) override;

 private:
  void Leave();
  void EnterProgramMode();
  // The program's modes beside the screen's: keypad transmit, mouse reporting.
  std::string EnterBytes() const;
  // Takes what a signal changed (a continue, a resize) and redraws for it; true when the
  // frame is drawn (or must not be, while the shell has the terminal).
  bool TakeSignalled();
  void PrepareLeaveBytes();
  [[noreturn]] void TerminalLost();

  int inFd_;
  int outFd_;
  std::unique_ptr<TerminalPresenter> presenter_;
  std::unique_ptr<TerminalInput> input_;
  std::unique_ptr<TerminalTone> tone_;
  bool mouse_ = false;
  bool restored_ = false;
};

}  // namespace platform
