// The text screen on a real terminal: ncurses' terminfo library reads the terminal's
// description; the presenter keeps the modes and enters and leaves the alternate screen with
// the description's own strings, and the frames go out through the frame writer
// (terminal_frame_writer.h): the 80x25 cells at the top left, each drawn as its code page's
// glyph in the terminal's character set (terminal_glyphs.h; never a raw byte, so no file can
// send the terminal a control sequence) in the
// nearest colours the terminal has (vga_colours.h), the palette never redefined, only what
// changed, in one write; an unchanged frame writes nothing. The mouse pointer is an overlay
// drawn as the DOS driver draws it in text mode with its default masks (attribute AND 77h,
// then XOR 77h), never part of the screen. A terminal smaller than 80x25 shows a plain
// request instead, until it grows.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/console.h"
#include "platform/base/vga_colours.h"
#include "platform/terminal/terminal_frame_writer.h"
#include "platform/terminal/terminal_last_frame.h"

namespace platform {

class TerminalPresenter {
 public:
  // Reads the terminal's description and puts the terminal in program mode (no echo, no
  // line editing, no signals but Ctrl+C); nothing is written until enterScreen() is sent.
  // Ends the process with a message, before anything is written, when the terminal type is
  // unknown or cannot address the cursor and clear the screen, or when the terminal cannot
  // be opened or the input is no terminal (then with the reason).
  TerminalPresenter(int inFd, int outFd, CodePage codePage = CodePage(), const HostCharset& charset = HostCharset());
  ~TerminalPresenter();
  TerminalPresenter(const TerminalPresenter&) = delete;
  TerminalPresenter& operator=(const TerminalPresenter&) = delete;

  ColourDepth depth() const { return depth_; }
  const TerminalGlyphs& glyphs() const { return glyphs_; }
  // The terminal description names a mouse key (kmous), so it reports the mouse.
  bool reportsMouse() const { return reportsMouse_; }
  // The bytes a handler sends to leave: scroll region, colours and character set reset,
  // keypad transmit off, cursor normal, alternate screen off.
  const std::string& leaveModes() const { return leaveModes_; }
  // The alternate screen entered, the terminal's insert mode and margins set as the frames
  // expect them and its alternate character set enabled where glyphs take it: sent once at
  // start, before the first frame.
  const std::string& enterScreen() const { return enterScreen_; }
  // Keypad transmit on (keypad Enter then arrives as its own sequence) and off.
  const std::string& enterModes() const { return keypadOn_; }
  const std::string& keypadOff() const { return keypadOff_; }
  // The terminal is too small: it shows the request for a bigger one, not the screen.
  bool showsSizeRequest() const { return small_; }

  // Takes the frame the program presents (true when its cells differ from the last one);
  // Show then draws it.
  bool Take(const TextScreen& screen, std::optional<PointerCell> pointer);
  void Show();
  // After SIGWINCH: takes the new size and draws everything again.
  void Resize();

  // The alternate screen left, the cursor shown; the caller gives the terminal its shell's
  // modes back.
  void Leave();
  // Program mode again after Leave, everything drawn again.
  void Reenter();

  void Bell();

  bool hasFrame() const { return hasFrame_; }
  const ScreenCells& frame() const { return frame_; }

 private:
  void ShowSizeRequest();
  // Writes to the terminal; a terminal found gone ends the process as a hang-up does.
  void Send(std::string_view bytes);

  int inFd_;
  int outFd_;
  TerminalGlyphs glyphs_;
  ColourDepth depth_ = ColourDepth::Mono;
  bool reportsMouse_ = false;
  termios programModes_{};
  int rows_ = kScreenRows;
  int cols_ = kScreenCols;
  std::string enterScreen_;
  std::string leaveScreen_;
  std::string leaveModes_;
  std::string keypadOn_;
  std::string keypadOff_;

  // What the program last presented.
  ScreenCells frame_{};
  bool hasFrame_ = false;
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  bool cursorVisible_ = false;
  std::optional<PointerCell> pointer_;

  // What the terminal shows, and the bytes to change it.
  std::unique_ptr<FrameWriter> writer_;
  std::string cup_;
  std::string clear_;
  std::string hideCursor_;
  bool small_ = false;
  bool requestShown_ = false;
};

}  // namespace platform
