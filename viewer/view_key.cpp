/*
 * Turns key presses into moves of the viewer's position. ViewKey polls the keyboard and passes
 * each key to StepViewKey, which changes the shared ViewState and answers whether to read on,
 * return for a redraw or open the menu. An arrow step refused at an edge keeps the loop reading,
 * so no draw is spent on it.
 */
#include "viewer/view_key.h"

#include "platform/base/errors.h"
#include "platform/base/keys.h"
#include "viewer/menu_key.h"

namespace lumavex {

namespace {

namespace keys = platform::keys;
// Has to equal kTextRows, the rows DrawPage fills, or paging would skip or repeat lines.
constexpr int kPageRows = 22;

std::int16_t Narrow(int value) { return static_cast<std::int16_t>(value); }

// The page whose last row is the file's last line; a file shorter than a page stays at 1.
KeyStep GoToEnd(ViewState& state) {
  state.topLine = Narrow(state.lineCount - (kPageRows - 1));
  // Under 22 lines topLine never leaves 1, so nothing needs redrawing.
  if (state.topLine < 1) {
    state.topLine = 1;
    return KeyStep::ReadNextKey;
  }
  return KeyStep::EndViewKey;
}

}  // namespace

KeyStep StepViewKey(ViewState& state, std::string_view key) {
  if (key == keys::kEsc) {
    state.viewDone = true;
    return KeyStep::EndViewKey;
  }
  if (key == keys::kUp) {
    state.topLine = Narrow(state.topLine - 1);
    if (state.topLine < 1) {
      state.topLine = 1;
      return KeyStep::ReadNextKey;
    }
    return KeyStep::EndViewKey;
  }
  if (key == keys::kDown) {
    state.topLine = Narrow(state.topLine + 1);
    // With 30 lines, 9 is the last top line Down reaches: 10 + 21 is past 30.
    if (state.topLine + (kPageRows - 1) > state.lineCount) {
      state.topLine = Narrow(state.topLine - 1);
      return KeyStep::ReadNextKey;
    }
    return KeyStep::EndViewKey;
  }
  if (key == keys::kRight) {
    // Tested before adding, since Narrow would wrap 32,768 to a negative column.
    if (state.leftCol == INT16_MAX) platform::Raise(platform::err::kOverflow);
    state.leftCol = Narrow(state.leftCol + 1);
    return KeyStep::EndViewKey;
  }
  if (key == keys::kLeft) {
    state.leftCol = Narrow(state.leftCol - 1);
    if (state.leftCol < 1) {
      state.leftCol = 1;
      return KeyStep::ReadNextKey;
    }
    return KeyStep::EndViewKey;
  }
  if (key == keys::kPgUp) {
    state.topLine = Narrow(state.topLine - kPageRows);
    if (state.topLine < 1) state.topLine = 1;
    return KeyStep::EndViewKey;
  }
  if (key == keys::kPgDn) {
    state.topLine = Narrow(state.topLine + kPageRows);
    // With 30 lines, the first press goes from 1 to 23 and leaves blank rows; the next gives 45
    // and falls back to 9.
    if (state.topLine <= state.lineCount) return KeyStep::EndViewKey;
    return GoToEnd(state);
  }
  if (key == keys::kHome) {
    state.topLine = 1;
    return KeyStep::EndViewKey;
  }
  if (key == keys::kEnd) return GoToEnd(state);
  // Shift+F1 too: xfce4-terminal and GNOME's terminal keep F1 for their own help window.
  if (key == keys::kF1 || key == keys::kShiftF1) return KeyStep::MenuKey;
  return KeyStep::ReadNextKey;
}

ViewKeyEnd ViewKey(platform::Machine& pc, const std::string& fileName, const std::string& dirPath,
                   ViewState& state) {
  for (;;) {
    std::string key;
    while (key.empty()) key = pc.InKey();
    switch (StepViewKey(state, key)) {
      case KeyStep::ReadNextKey:
        // Leaves only the switch; the outer loop then polls again.
        break;
      case KeyStep::EndViewKey:
        return ViewKeyEnd::Continue;
      case KeyStep::MenuKey:
        return RunMenuAndCheckMarker(pc, fileName, dirPath);
    }
  }
}

}  // namespace lumavex
