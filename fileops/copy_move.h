// Copying and moving the viewed file, with its date and time.
#pragma once

#include <string>

#include "platform/pc/machine.h"

namespace lumavex {

void CopyFile(platform::Machine& pc, const std::string& fileName, const std::string& destination);
void MoveFile(platform::Machine& pc, const std::string& fileName, const std::string& destination);
// Copies the file open as `source` (binary, for reading) into a new file targetName, with
// the source's date and time; closes both.
void CopyFileData(platform::Machine& pc, int source, const std::string& targetName);

}  // namespace lumavex
