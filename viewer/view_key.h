// The viewer's keys: what each key does to the display state. StepViewKey is the key table
// on its own (state and key in, state and what follows out); ViewKey is the busy poll of
// the keyboard around it, with the menu key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/machine.h"

namespace lumavex {

struct ViewState {
  std::int16_t topLine = 1;    // the file line on the first text row
  std::int16_t leftCol = 1;    // the position in every line shown in screen column 1
  std::int16_t lineCount = 0;  // from the line index
  bool viewDone = false;       // set by Esc: the display loop ends

  friend bool operator==(const ViewState&, const ViewState&) = default;
};

enum class KeyStep {
  ReadNextKey,  // the page stays as it is
  EndViewKey,   // the loop draws the page again, unless viewDone
  MenuKey,      // F1: the menu and the marker check decide
};

// Raises "Overflow" when Right would carry leftCol past 32,767.
KeyStep StepViewKey(ViewState& state, std::string_view key);

enum class ViewKeyEnd {
  Continue,     // back to the display loop
  LeaveViewer,  // a menu operation took the file away and closed every file
};

ViewKeyEnd ViewKey(platform::Machine& pc, const std::string& fileName, const std::string& dirPath,
                   ViewState& state);

}  // namespace lumavex
