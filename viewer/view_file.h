// The full-screen text viewer: line index, display loop and menu key.
#pragma once

#include <string>

#include "platform/pc/machine.h"

namespace lumavex {

// Shows the file of the current directory until the user leaves; handles its own errors.
void ViewFile(platform::Machine& pc, const std::string& fileName, const std::string& dirPath);

}  // namespace lumavex
