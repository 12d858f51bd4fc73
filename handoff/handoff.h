// The hand-off through the batch file "C:\TEXT.BAT": the edit form that runs the editor
// after the program has ended, the resting form that ends the loop, and the screen clearing.
#pragma once

#include <string>

#include "platform/pc/machine.h"

namespace lumavex {

[[noreturn]] void EditFile(platform::Machine& pc, const std::string& fileName,
                           const std::string& dirPath);
[[noreturn]] void ExitProgram(platform::Machine& pc);
void ClearScreen(platform::Machine& pc);
void SignOff(platform::Machine& pc);

}  // namespace lumavex
