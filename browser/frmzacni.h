// The main window frmzacni: its design values, its nine controls and its event table, and
// the program's start as that window. The controls exist while the window is loaded; the
// accessors below load it first when it is not (as every use of a window's control does).
#pragma once

#include "platform/pc/forms_label.h"
#include "platform/pc/forms_lists.h"
#include "platform/pc/forms_window.h"
#include "platform/pc/machine.h"

namespace lumavex {

// The controls' numbers in the event table (0 is the window itself).
inline constexpr int kFile1 = 1;
inline constexpr int kDir1 = 2;
inline constexpr int kDrive1 = 3;
inline constexpr int kLblCurrentAtt = 4;  // a label array of four elements, 0 to 3
inline constexpr int kLblfile = 5;
inline constexpr int kLblcurrent = 6;

// The window, made from its design values at the first call.
platform::Window& frmzacni(platform::Machine& pc);

platform::FileList& File1(platform::Window& frm);
platform::DirList& Dir1(platform::Window& frm);
platform::DriveList& Drive1(platform::Window& frm);
platform::Label& lblCurrentAtt(platform::Window& frm, int element);
platform::Label& lblfile(platform::Window& frm);
platform::Label& lblcurrent(platform::Window& frm);

// The program: frmzacni as the start-up window of the forms run time.
[[noreturn]] void RunStartupWindow(platform::Machine& pc);

}  // namespace lumavex
