// Deleting and renaming the viewed file.
#pragma once

#include <string>

#include "platform/pc/machine.h"

namespace lumavex {

void DeleteFile(platform::Machine& pc, const std::string& fileName);
void RenameFile(platform::Machine& pc, const std::string& fileName, const std::string& newName);

}  // namespace lumavex
