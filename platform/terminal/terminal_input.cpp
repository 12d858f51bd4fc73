// Terminal input with the Esc timeout.
#include "platform/terminal/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>


namespace platform {

namespace {

std::int64_t MonotonicMs(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

TerminalInput::Clock::time_point TerminalInput::PendingExpiry() const {
  // The wait counts from the last byte, not the first, so a sequence that trickles in keeps
  // postponing its expiry: a lone ESC read at 100 ms expires at 125, a longer unfinished start
  // read then at 350.
  return lastByte_ + (WaitsAsLoneEsc(pending_) ? kLoneEscWait : kSequenceWait);
}

void TerminalInput::Decode(Clock::time_point now, std::vector<InputEvent>& events) {
  while (!pending_.empty()) {
    Decoded item = DecodeInput(pending_, family_, codePage_, charset_);
    if (item.kind == Decoded::Kind::NeedMore) {
      if (now < PendingExpiry()) return;
      item = DecodeTimedOut(pending_, family_, codePage_, charset_);
      // When the decoder uses none of the timed-out bytes, all of them are dropped; otherwise the
      // erase below would remove nothing and the loop would never end.
      if (item.used == 0) item.used = pending_.size();
    }
    if (item.kind == Decoded::Kind::Key) {
      InputEvent event;
      event.kind = InputEvent::Kind::Key;
      event.key = std::move(item.key);
      events.push_back(std::move(event));
    } else if (item.kind == Decoded::Kind::Mouse) {
      InputEvent event;
      event.kind = InputEvent::Kind::Mouse;
      event.mouse = item.mouse;
      event.mouse.timeMs = MonotonicMs(now);
      events.push_back(std::move(event));
    }
    pending_.erase(0, std::min(item.used, pending_.size()));
  }
}

TerminalInput::Took TerminalInput::TakeAvailable(int waitMs) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  const int ready = poll(fds, wakeFd_ >= 0 ? 2 : 1, waitMs);
  if (ready < 0) return errno == EINTR ? Took::Woken : Took::Lost;
  if ((fds[0].revents & POLLNVAL) != 0) return Took::Lost;
  // Input wins when both descriptors are readable; the wake byte stays unread in its pipe, so a
  // later wait still returns Woken.
  if (wakeFd_ >= 0 && (fds[1].revents & POLLIN) != 0 && (fds[0].revents & POLLIN) == 0) return Took::Woken;
  // A hang-up or error without POLLIN goes on to the read too, whose end of file or error then
  // gives Lost.
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return Took::Nothing;
  char buffer[4096];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Took::Nothing;
  if (n <= 0) return Took::Lost;
  pending_.append(buffer, static_cast<std::size_t>(n));
  lastByte_ = Clock::now();
  return Took::Bytes;
}

TerminalInput::Status TerminalInput::Read(int waitMs, std::vector<InputEvent>& events) {
  const std::size_t before = events.size();
  const bool endless = waitMs < 0;
  const Clock::time_point deadline = endless ? Clock::time_point::max()
                                             : Clock::now() + std::chrono::milliseconds(waitMs);
  for (bool polled = false;; polled = true) {
    // A pending sequence times out only when nothing more is waiting: its rest may have come
    // while the program was busy between two reads.
    if (!pending_.empty() && Clock::now() >= PendingExpiry()) {
      // Bytes taken here renew lastByte_, so Decode below sees the sequence as continued, not
      // expired.
      const Took took = TakeAvailable(0);
      if (took == Took::Lost) return Status::Lost;
      if (took == Took::Woken) return Status::Woken;
    }
    Clock::time_point now = Clock::now();
    Decode(now, events);
    if (events.size() > before) return Status::Ready;
    // The first pass never ends here, so even a wait of 0 polls the descriptor once before giving
    // up.
    if (polled && now >= deadline) return Status::Ready;

    int wait = kForever;
    if (!endless || !pending_.empty()) {
      // An endless deadline is time_point::max(), so with bytes pending the minimum is their
      // expiry.
      const Clock::time_point until = pending_.empty() ? deadline : std::min(deadline, PendingExpiry());
      // Rounded up: with 0.4 ms left, truncation would give poll 0 and the loop would spin until
      // the time came.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
      // A moment already past becomes 0, since poll takes a negative wait as endless.
      wait = static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
    }
    switch (TakeAvailable(wait)) {
      case Took::Lost: return Status::Lost;
      case Took::Woken: return Status::Woken;
      case Took::Bytes:
      case Took::Nothing: break;
    }
  }
}

}  // namespace platform
