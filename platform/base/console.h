// The edge between the emulated PC and whatever shows it: a real terminal (terminal_console)
// or the scripted headless backend of the tests. Everything above this line is the same in
// both; nothing but a Console talks to the outside world's screen, keyboard and speaker.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/screen.h"

namespace platform {

// One xterm SGR mouse report, in 1-based text cells.
struct MouseReport {
  enum class Action { Press, Release, Motion, WheelUp, WheelDown };
  Action action = Action::Motion;
  int button = 0;  // 0 left, 1 middle, 2 right (for Press, Release and Motion with a button)
  bool buttonHeld = false;  // Motion only: the report carried a button
  bool anyButton = false;   // Release only: the legacy encoding does not say which went up
  int col = 1;
  int row = 1;
  std::int64_t timeMs = 0;  // arrival time on a monotonic clock, for double clicks
};

// A key text as the program reads it: one character, or character 0 and a scan code.
struct InputEvent {
  enum class Kind { Key, Mouse };
  Kind kind = Kind::Key;
  std::string key;
  MouseReport mouse;
};

struct PointerCell {
  int row = 1;
  int col = 1;
};

class Console {
 public:
  virtual ~Console() = default;

  // Shows the screen as it now is, with the mouse pointer drawn over its cell when given.
  virtual void Present(const TextScreen& screen, std::optional<PointerCell> pointer) = 0;
  static constexpr int kWaitForever = -1;

  // Takes in what has arrived, waiting up to waitMs when nothing is there (kWaitForever:
  // until an event comes); appends events.
  virtual void ReadInput(int waitMs, std::vector<InputEvent>& events) = 0;
  // Whether mouse reports can arrive at all.
  virtual bool HasMouse() const = 0;
  // A tone of the given frequency that lasts the given time.
  virtual void Tone(double frequencyHz, double seconds) = 0;
  // Puts the outside world back as it was found (terminal modes, mouse reporting, cursor)
  // and leaves the last frame on the terminal's normal screen, as DOS leaves its screen to
  // whatever runs next. Called once before the process ends.
  virtual void Restore() = 0;
  // Ends the process with the code; Restore has been called. The headless backend throws.
  [[noreturn]] virtual void Exit(int code) = 0;
  // Restores the terminal itself and replaces the process with the host program. Returns
  // only on failure, with errno set and the terminal back in the program's hands; the
  // headless backend records the call and throws instead.
  virtual void Exec(const std::string& hostPath, const std::vector<std::string>& argv) = 0;
};

}  // namespace platform
