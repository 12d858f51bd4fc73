// The headless backend: a Console that tests script. Input is a queue of batches (each
// Push* is one batch, delivered by one read); actions in the queue run when the program
// reaches them, so a test can look at the screen at that moment. Tones are recorded and
// take no time. When the script runs out, the next read throws ScriptEnded, which no
// program trap catches, so a test always ends.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/console.h"

namespace platform {

class HeadlessConsole : public Console {
 public:
  struct ScriptEnded {};
  struct Exited {
    int code;
  };
  struct Execed {
    std::string hostPath;
    std::vector<std::string> argv;
  };
  struct ToneRecord {
    double frequencyHz;
    double seconds;
  };

  void PushKey(std::string key);
  void PushKeys(std::initializer_list<std::string> keys);  // one batch each
  void PushMouse(const MouseReport& report);
  void PushBatch(std::vector<InputEvent> events);
  void PushAction(std::function<void()> action);
  bool scriptDone() const { return script_.empty(); }

  bool mouseAvailable = true;
  // Exec fails with this errno instead of throwing Execed, when set.
  std::optional<int> execErrno;

  std::vector<ToneRecord> tones;
  int reads = 0;     // ReadInput calls so far
  int lastWait = 0;  // the waitMs of the last one
  int presents = 0;
  std::optional<PointerCell> lastPointer;
  int restores = 0;

  void Present(const TextScreen& screen, std::optional<PointerCell> pointer) override;
  void ReadInput(int waitMs, std::vector<InputEvent>& events) override;
  bool HasMouse() const override { return mouseAvailable; }
  void Tone(double frequencyHz, double seconds) override;
  void Restore() override { ++restores; }
  [[noreturn]] void Exit(int code) override;
  void Exec(const std::string& hostPath, const std::vector<std::string>& argv) override;

 private:
  struct Step {
    std::vector<InputEvent> events;
    std::function<void()> action;
  };
  std::deque<Step> script_;
};

}  // namespace platform
