// The marker "tempor.ind": how delete, rename and move tell the viewer that its file is gone
// and every file is closed, so that it ends without touching its file again. The file lives
// in the current directory from the operation's last step until the viewer's check. A file
// of that name is the marker only in the marker's form (a blank, a decimal number, a blank,
// CR LF); any other file of that name is a user's and is never emptied, overwritten or
// deleted.
#pragma once

#include <string_view>

#include "platform/pc/machine.h"

namespace lumavex {

inline constexpr char kMarkerName[] = "tempor.ind";

// The last step of delete, rename and move: creates the marker with the number as its line
// and closes every open file. The marker is kept in memory as well, so that where the file
// cannot be made (a file or folder of that name is there, the disk is full) the finished
// operation still ends the viewer; this step therefore raises nothing. `placedName` is the
// name a rename gave the viewed file: where it is the marker's own name, the file there is
// the user's, whatever it holds, and the check that follows leaves it alone.
void WriteMarkerFile(platform::Machine& pc, int number, std::string_view placedName = {});

// The viewer's check when the menu returns: whether a marker was left, in memory or as a
// file in the marker's form (a leftover of an interrupted run counts); a marker file is
// deleted then. A leftover that cannot be deleted (read-only) is left alone and is no marker.
bool TakeMarker(platform::Machine& pc);

}  // namespace lumavex
