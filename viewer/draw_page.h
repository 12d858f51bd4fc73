// The viewer's screen: the title row, 22 text rows read from file number 1 at their line
// starts, the status row with the line numbers, and the key row. Every draw paints all 25
// rows; a page costs at most 22 seeks and short reads wherever it lies.
#pragma once

#include <string>

#include "platform/pc/machine.h"
#include "viewer/line_index.h"
#include "viewer/view_key.h"

namespace lumavex {

inline constexpr int kTextRows = 22;

void DrawPage(platform::Machine& pc, const std::string& fileName, const LineIndex& index,
              const ViewState& state);

}  // namespace lumavex
