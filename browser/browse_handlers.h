// The handlers that frmzacni's event table binds: the load handler with its colour scheme,
// the drive and directory changes, the file click, the file key press and double click
// (opening a file in the viewer or offering to run a program file), each with its trap.
#pragma once

#include <string>

#include "platform/pc/forms_window.h"
#include "platform/pc/machine.h"

namespace lumavex {

void Form_Load(platform::Machine& pc, platform::Window& frm);
void Drive1_Change(platform::Machine& pc, platform::Window& frm);
void Dir1_Change(platform::Machine& pc, platform::Window& frm);
void File1_Click(platform::Machine& pc, platform::Window& frm);
void File1_KeyPress(platform::Machine& pc, platform::Window& frm, int& keyAscii);
void File1_DblClick(platform::Machine& pc, platform::Window& frm);

// The last three characters (the whole name when shorter) are exactly "EXE" or "COM".
bool IsProgramFile(const std::string& fileName);

}  // namespace lumavex
