// The two forms of "C:\TEXT.BAT". Both begin with the same three lines, so the command
// interpreter, which goes on reading at byte 29 after the program ends, runs the editor and
// starts the program again (edit form) or finds nothing more and ends (resting form).
#include "handoff/handoff.h"

#include <initializer_list>
#include <string_view>

namespace lumavex {

namespace {

constexpr std::string_view kBatchFile = "C:\\TEXT.BAT";

void WriteBatchFile(platform::Machine& pc, std::initializer_list<std::string_view> lines) {
  const int f = pc.dos.FreeFile();
  pc.dos.Open(kBatchFile, platform::OpenMode::Output, f);
  for (std::string_view line : lines) pc.dos.PrintLine(f, line);
  pc.dos.Close(f);
}

}  // namespace

void EditFile(platform::Machine& pc, const std::string& fileName, const std::string& dirPath) {
  const std::string fullName =
      (!dirPath.empty() && dirPath.back() == '\\') ? dirPath + fileName : dirPath + "\\" + fileName;
  pc.dos.CloseAll();
  WriteBatchFile(pc, {"@ECHO OFF", ":zacni", "kctwrx09", "edit " + fullName, "goto zacni"});
  ClearScreen(pc);
  pc.EndProgram();
}

void ExitProgram(platform::Machine& pc) {
  pc.dos.CloseAll();
  WriteBatchFile(pc, {"@ECHO OFF", ":zacni", "kctwrx09"});
  ClearScreen(pc);
  SignOff(pc);
  pc.EndProgram();
}

void ClearScreen(platform::Machine& pc) {
  platform::TextScreen& screen = pc.screen;
  screen.Locate(1, 1, 0);
  screen.Color(7, 0);
  const std::string blanks(platform::kScreenCols, ' ');
  // Bottom up, so the cursor ends past the last column of row 1 and the next text written
  // starts on row 2.
  for (int row = platform::kScreenRows; row >= 1; --row) {
    screen.Locate(row, 1);
    screen.Print(blanks, false);
  }
}

void SignOff(platform::Machine& pc) {
  pc.screen.Print("LUMAVEX - Quillorex File Viewer", true);
  pc.screen.Print("Copyright (C) Quillorex International. All rights reserved.", true);
}

}  // namespace lumavex
