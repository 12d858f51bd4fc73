// The end-to-end tests' terminal: a real program started in a pseudo-terminal, everything it
// writes fed to libvterm, which keeps the screen a user would see. Tests type bytes, keys and
// SGR mouse reports, wait (always with a timeout) until the screen shows what they expect,
// and read cells, colours, rows and the terminal modes the program left behind.
//
// Rows and columns are 1-based, as on the program's own screen. Every reading call first takes
// in what the program has written so far, so it sees the screen as it is now.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/scratch_folder.h"

namespace e2e {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// The path of an executable the build makes (kctwrx09, lumavex, screen_demo).
std::string BinaryPath(std::string_view name);

struct Colour {
  bool isDefault = false;  // the terminal's default colour: the program chose none
  int index = -1;          // the palette index the program chose, -1 for RGB or the default
  std::uint8_t red = 0;    // the colour as shown: libvterm's xterm palette for an index
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint32_t rgb() const { return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue; }
};

struct ScreenCell {
  char32_t ch = U' ';  // an empty cell reads as a blank
  Colour fg;
  Colour bg;
  bool bold = false;
  bool reverse = false;
};

enum class Key {
  Enter, Esc, Tab, ShiftTab, Backspace,
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
};
// The bytes xterm sends for a key (normal cursor mode).
std::string KeyBytes(Key key);

enum class MouseAction { Press, Release, Drag, Move, WheelUp, WheelDown };
// An xterm SGR mouse report; button 0 left, 1 middle, 2 right.
std::string MouseBytes(MouseAction action, int row, int col, int button = 0);

struct TerminalOptions {
  int rows = 25;
  int cols = 80;
  std::string cwd;  // empty: the test's own
  // Set in the program's environment over the test's own. Unless given here, TERM is
  // xterm-256color, LC_ALL C.UTF-8 and LUMAVEX_STATE a new folder of this terminal's own
  // (removed with it), never the real home's; LINES and COLUMNS are always removed.
  std::vector<std::pair<std::string, std::string>> env;
  // false: the emulator takes bytes, not UTF-8 (for a locale of a single-byte codeset).
  bool utf8 = true;
  // Run as this user and group instead of the test's own (the test must be root then).
  std::optional<std::pair<uid_t, gid_t>> user;
};

class VTermTerminal {
 public:
  // Starts program (a path) with args in a new pseudo-terminal; fails the test (ADD_FAILURE)
  // and leaves exited() true when it cannot be started.
  explicit VTermTerminal(const std::string& program, std::vector<std::string> args = {},
                         TerminalOptions options = {});
  ~VTermTerminal();  // a program still running is killed
  VTermTerminal(const VTermTerminal&) = delete;
  VTermTerminal& operator=(const VTermTerminal&) = delete;

  // Input, as if typed.
  void Send(std::string_view bytes);
  void Press(Key key) { Send(KeyBytes(key)); }
  void Mouse(MouseAction action, int row, int col, int button = 0) {
    Send(MouseBytes(action, row, col, button));
  }
  // The keypad's Enter as the emulator sends it: "ESC O M" in keypad transmit mode, a line
  // feed otherwise.
  void PressKeypadEnter();
  void Click(int row, int col) {
    Mouse(MouseAction::Press, row, col);
    Mouse(MouseAction::Release, row, col);
  }

  // Waiting: takes in output until the condition holds; false when the timeout passed first.
  bool WaitUntil(const std::function<bool()>& condition, Millis timeout = 5s);
  // The text (UTF-8) appears anywhere on the screen, or in one row when row is given.
  bool WaitForText(std::string_view text, Millis timeout = 5s);
  bool WaitForRowText(int row, std::string_view text, Millis timeout = 5s);
  // No output for `quiet` since the last output and the last input: the program has drawn
  // its frame and waits.
  bool WaitForQuiet(Millis quiet = 200ms, Millis timeout = 5s);
  bool WaitForExit(Millis timeout = 5s);

  // The screen.
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  ScreenCell Cell(int row, int col);
  std::string RowText(int row);  // UTF-8, trailing blanks removed
  std::string ScreenText();      // every row, each ended by '\n', for failure messages
  int cursorRow();
  int cursorCol();

  // Terminal modes as the program has set them.
  bool cursorVisible();
  bool mouseReporting();  // any xterm mouse mode on
  bool altScreen();
  bool canonicalEcho();  // ICANON and ECHO both on, as a shell leaves its terminal
  bool keypadTransmit();  // the keypad sends its own sequences (smkx)

  // The terminal's size changes (the program gets SIGWINCH); a wait for quiet counts from it.
  void Resize(int rows, int cols);
  void Signal(int signo);
  // To the program's whole process group, as a shell's fg or a terminal's Ctrl+Z sends.
  void SignalGroup(int signo);
  // The program, or another process by its id, is stopped (state T in /proc).
  bool stopped() const { return pid_ > 0 && ProcessStopped(pid_); }
  static bool ProcessStopped(pid_t pid);
  // The ids of a process's children.
  static std::vector<pid_t> ChildrenOf(pid_t pid);
  // The terminal goes away: its master side is closed (the program gets SIGHUP, reads fail).
  void Hangup();

  // The program's end: the exit code, or the signal that ended it.
  bool exited();
  std::optional<int> exitCode();
  std::optional<int> exitSignal();
  pid_t pid() const { return pid_; }

  // Every byte the program has written to the terminal.
  const std::string& output() const { return output_; }

 private:
  struct Emulator;
  // Takes in what has arrived, waiting up to waitMs for the first bytes.
  void Pump(int waitMs);
  void Reap();

  int rows_;
  int cols_;
  // Made for the program when the test gave none; it goes after the program has been ended.
  std::optional<testing_support::ScratchFolder> stateFolder_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the terminal's modes can be read after the program ends
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string output_;
  std::chrono::steady_clock::time_point lastOutput_;
  std::chrono::steady_clock::time_point lastInput_;
  std::unique_ptr<Emulator> emulator_;
};

}  // namespace e2e
