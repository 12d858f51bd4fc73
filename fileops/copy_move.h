// Copying and moving the viewed file, with its date and time.
#pragma once

#include <string>

#include "platform/pc/machine.h"

namespace lumavex {

void CopyFile(platform::Machine& pc, const std::string& fileName, const std::string& destination);
void MoveFile(platform::Machine& pc, const std::string& fileName, const std::string& destination);
void CopyFileData(platform::Machine& pc, const std::string& sourceName, const std::string& targetName);

}  // namespace lumavex
