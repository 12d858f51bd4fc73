// Printing the viewed file on "LPT1".
#pragma once

#include <string>

#include "platform/pc/machine.h"

namespace lumavex {

void PrintFile(platform::Machine& pc, const std::string& fileName, const std::string& dirPath);

}  // namespace lumavex
