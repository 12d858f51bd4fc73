// The pop-up menu of the viewer, worked with keys and the mouse.
#pragma once

#include <string>

#include "platform/pc/machine.h"

namespace lumavex {

void RunMenu(platform::Machine& pc, const std::string& fileName, const std::string& dirPath);

}  // namespace lumavex
