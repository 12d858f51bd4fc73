// Delete and rename take the viewed file away, so both close every open file (the viewer's
// too), act on the file the viewer showed and on no other (the act itself proves it, so a
// name another program gives to another file meanwhile is never reached) and end by leaving
// the marker that tells the viewer to leave.
#include "fileops/delete_rename.h"

#include "fileops/marker_file.h"
#include "fileops/viewed_file.h"

namespace lumavex {

namespace {
constexpr char kTitle[] = "LumaVex";
}  // namespace

void DeleteFile(platform::Machine& pc, const std::string& fileName) {
  if (pc.forms.MsgBox("Delete file " + fileName + " ?", platform::msgbox::kYesNo, kTitle) != platform::msgbox::kYes) return;
  pc.dos.CloseAll();
  pc.dos.KillOpenedAs(fileName, kViewedFileNumber);
  WriteMarkerFile(pc, 0);
}

void RenameFile(platform::Machine& pc, const std::string& fileName, const std::string& newName) {
  // No confirmation and no test of newName: an empty or refused name fails in the rename
  // itself and is reported like any other failure.
  pc.dos.CloseAll();
  pc.dos.RenameOpenedAs(fileName, newName, kViewedFileNumber);
  pc.dos.CloseAll();
  WriteMarkerFile(pc, 0, newName);
}

}  // namespace lumavex
