/*
 * Plays a scripted session in place of a real console. The Push calls append steps to one queue
 * and ReadInput takes them from its front, while output calls only leave counts and records in
 * public fields. Exit and a successful Exec throw, so control unwinds to the caller.
 */
#include "platform/headless/headless_console.h"

#include <cerrno>

namespace platform {

void HeadlessConsole::PushKey(std::string key) {
  InputEvent event;
  event.kind = InputEvent::Kind::Key;
  event.key = std::move(key);
  PushBatch({std::move(event)});
}

void HeadlessConsole::PushKeys(std::initializer_list<std::string> keys) {
  for (const std::string& key : keys) PushKey(key);
}

void HeadlessConsole::PushMouse(const MouseReport& report) {
  InputEvent event;
  event.kind = InputEvent::Kind::Mouse;
  event.mouse = report;
  PushBatch({std::move(event)});
}

void HeadlessConsole::PushBatch(std::vector<InputEvent> events) {
  // The null action marks the step as input; ReadInput tells the two kinds apart by it alone.
  script_.push_back(Step{std::move(events), nullptr});
}

void HeadlessConsole::PushAction(std::function<void()> action) {
  script_.push_back(Step{{}, std::move(action)});
}

void HeadlessConsole::Present(const TextScreen&, std::optional<PointerCell> pointer) {
  ++presents;
  lastPointer = pointer;
}

void HeadlessConsole::ReadInput(int waitMs, std::vector<InputEvent>& events) {
  ++reads;
  lastWait = waitMs;
  // Actions run in order until a batch of input is reached; an action may push more.
  while (!script_.empty() && script_.front().action) {
    // Taken off the queue before it runs, so an action that throws or reads input itself is not
    // met again.
    std::function<void()> action = std::move(script_.front().action);
    script_.pop_front();
    action();
  }
  if (script_.empty()) throw ScriptEnded{};
  for (InputEvent& event : script_.front().events) events.push_back(std::move(event));
  script_.pop_front();
}

void HeadlessConsole::Tone(double frequencyHz, double seconds) {
  tones.push_back(ToneRecord{frequencyHz, seconds});
}

void HeadlessConsole::Exit(int code) { throw Exited{code}; }

void HeadlessConsole::Exec(const std::string& hostPath, const std::vector<std::string>& argv) {
  // Stays set, so later calls fail too.
  if (execErrno) {
    errno = *execErrno;
    return;
  }
  throw Execed{hostPath, argv};
}

}  // namespace platform
