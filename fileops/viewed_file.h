// The file the viewer shows: it keeps it open as file number 1, and every operation on it
// by name first makes sure the name still means that host file. Another program may have
// renamed, replaced or deleted it while it was shown; the operation then touches nothing.
#pragma once

#include <string>

#include "platform/dos/dos.h"

namespace lumavex {

inline constexpr int kViewedFileNumber = 1;

// "File not found" unless fileName still names the file the viewer opened, open or closed
// since.
void RequireViewedFile(const platform::Dos& dos, const std::string& fileName);
// "File not found" unless the file open as `number` is the viewer's.
void RequireViewedFileOpenAs(const platform::Dos& dos, int number);

}  // namespace lumavex
