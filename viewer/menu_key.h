// The viewer's menu key: the pop-up menu on the viewed file, then the marker check. An
// operation that took the file away (delete, rename, move) has closed every file and left
// the marker behind; the viewer then ends at once instead of reading its file again.
#pragma once

#include <string>

#include "platform/pc/machine.h"
#include "viewer/view_key.h"

namespace lumavex {

ViewKeyEnd RunMenuAndCheckMarker(platform::Machine& pc, const std::string& fileName,
                                 const std::string& dirPath);

}  // namespace lumavex
