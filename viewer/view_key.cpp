#include "viewer/view_key.h"

#include "platform/base/errors.h"
#include "viewer/menu_key.h"

namespace lumavex {

namespace {

using std::string_view_literals::operator""sv;

// Whole key texts: an extended key matches only when both characters agree.
constexpr std::string_view kEsc = "\x1b"sv;
constexpr std::string_view kF1 = "\0\x3b"sv;
constexpr std::string_view kHome = "\0\x47"sv;
constexpr std::string_view kUp = "\0\x48"sv;
constexpr std::string_view kPgUp = "\0\x49"sv;
constexpr std::string_view kLeft = "\0\x4b"sv;
constexpr std::string_view kRight = "\0\x4d"sv;
constexpr std::string_view kEnd = "\0\x4f"sv;
constexpr std::string_view kDown = "\0\x50"sv;
constexpr std::string_view kPgDn = "\0\x51"sv;

constexpr int kPageRows = 22;

std::int16_t Narrow(int value) { return static_cast<std::int16_t>(value); }

// The page whose last row is the file's last line; a file shorter than a page stays at 1.
KeyStep GoToEnd(ViewState& state) {
  state.topLine = Narrow(state.lineCount - (kPageRows - 1));
  if (state.topLine < 1) {
    state.topLine = 1;
    return KeyStep::ReadNextKey;
  }
  return KeyStep::EndViewKey;
}

}  // namespace

KeyStep StepViewKey(ViewState& state, std::string_view key) {
  if (key == kEsc) {
    state.viewDone = true;
    return KeyStep::EndViewKey;
  }
  if (key == kUp) {
    state.topLine = Narrow(state.topLine - 1);
    if (state.topLine < 1) {
      state.topLine = 1;
      return KeyStep::ReadNextKey;
    }
    return KeyStep::EndViewKey;
  }
  if (key == kDown) {
    state.topLine = Narrow(state.topLine + 1);
    if (state.topLine + (kPageRows - 1) > state.lineCount) {
      state.topLine = Narrow(state.topLine - 1);
      return KeyStep::ReadNextKey;
    }
    return KeyStep::EndViewKey;
  }
  if (key == kRight) {
    if (state.leftCol == INT16_MAX) platform::Raise(platform::err::kOverflow);
    state.leftCol = Narrow(state.leftCol + 1);
    return KeyStep::EndViewKey;
  }
  if (key == kLeft) {
    state.leftCol = Narrow(state.leftCol - 1);
    if (state.leftCol < 1) {
      state.leftCol = 1;
      return KeyStep::ReadNextKey;
    }
    return KeyStep::EndViewKey;
  }
  if (key == kPgUp) {
    state.topLine = Narrow(state.topLine - kPageRows);
    if (state.topLine < 1) state.topLine = 1;
    return KeyStep::EndViewKey;
  }
  if (key == kPgDn) {
    state.topLine = Narrow(state.topLine + kPageRows);
    if (state.topLine <= state.lineCount) return KeyStep::EndViewKey;
    return GoToEnd(state);
  }
  if (key == kHome) {
    state.topLine = 1;
    return KeyStep::EndViewKey;
  }
  if (key == kEnd) return GoToEnd(state);
  if (key == kF1) return KeyStep::MenuKey;
  return KeyStep::ReadNextKey;
}

ViewKeyEnd ViewKey(platform::Machine& pc, const std::string& fileName, const std::string& dirPath,
                   ViewState& state) {
  for (;;) {
    std::string key;
    while (key.empty()) key = pc.InKey();
    switch (StepViewKey(state, key)) {
      case KeyStep::ReadNextKey:
        break;
      case KeyStep::EndViewKey:
        return ViewKeyEnd::Continue;
      case KeyStep::MenuKey:
        return RunMenuAndCheckMarker(pc, fileName, dirPath);
    }
  }
}

}  // namespace lumavex
