// Deleting and renaming the viewed file, and the marker file "tempor.ind" that tells the
// viewer its file is gone.
#pragma once

#include <string>

#include "platform/pc/machine.h"

namespace lumavex {

void DeleteFile(platform::Machine& pc, const std::string& fileName);
void RenameFile(platform::Machine& pc, const std::string& fileName, const std::string& newName);
void WriteMarkerFile(platform::Machine& pc, int number);

}  // namespace lumavex
