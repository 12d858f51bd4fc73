// Delete and rename take the viewed file away, so both close every open file (the viewer's
// too) before touching it, and end by writing the marker "tempor.ind" that tells the viewer
// to leave. The marker is written only when everything before it succeeded, and it never
// outlives a failure of its own writing.
#include "fileops/delete_rename.h"

#include "platform/base/errors.h"

namespace lumavex {

namespace {
constexpr char kMarkerName[] = "tempor.ind";
constexpr char kTitle[] = "LumaVex";
constexpr int kYesNo = 4;
constexpr int kYes = 6;
}  // namespace

void DeleteFile(platform::Machine& pc, const std::string& fileName) {
  if (pc.forms.MsgBox("Delete file " + fileName + " ?", kYesNo, kTitle) != kYes) return;
  pc.dos.CloseAll();
  pc.dos.Kill(fileName);
  WriteMarkerFile(pc, 0);
}

void RenameFile(platform::Machine& pc, const std::string& fileName, const std::string& newName) {
  // No confirmation and no test of newName: an empty or refused name fails in the rename
  // itself and is reported like any other failure.
  pc.dos.CloseAll();
  pc.dos.Rename(fileName, newName);
  pc.dos.CloseAll();
  WriteMarkerFile(pc, 0);
}

void WriteMarkerFile(platform::Machine& pc, int number) {
  platform::Dos& dos = pc.dos;
  const int marker = dos.FreeFile();
  dos.Open(kMarkerName, platform::OpenMode::Output, marker);
  try {
    dos.PrintNumberLine(marker, number);
    dos.CloseAll();
  } catch (const platform::RuntimeError&) {
    // A half-written marker would still close the viewer after some later menu use: it goes,
    // and the write's own error is the one reported.
    try {
      dos.CloseAll();
    } catch (const platform::RuntimeError&) {
    }
    try {
      dos.Kill(kMarkerName);
    } catch (const platform::RuntimeError&) {
    }
    throw;
  }
}

}  // namespace lumavex
