// The machine the file-operation tests share: drives C and D, and E as a second name for the
// folder C:\SAME (so that one file can be spelt two ways); no mouse, no sound.
#pragma once

#include "support/test_machine.h"

namespace testing_support::file_ops {

inline const MachineOptions kDrives = MachineOptions().Mouse(false).Sound(false).Drives("D").SecondName('E', "SAME");

// The marker "tempor.ind" as the host folder holds it.
inline constexpr char kMarker[] = "TEMPOR.IND";

}  // namespace testing_support::file_ops
