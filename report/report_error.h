// The one error report of the program: a falling pair of tones, then an OK box.
#pragma once

#include <string_view>

#include "platform/pc/machine.h"

namespace lumavex {

void ReportError(platform::Machine& pc, std::string_view text, std::string_view title);

}  // namespace lumavex
