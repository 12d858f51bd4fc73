// Browsing and opening files: the handlers of frmzacni's lists and their traps. The open
// action is the same for Enter and a double click; only the trap that covers it differs,
// and both report and go on at the show step, which reloads the window if it was unloaded.
#include "browser/browse_handlers.h"

#include "browser/frmzacni.h"
#include "platform/base/keys.h"
#include "report/report_error.h"
#include "handoff/handoff.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "viewer/view_file.h"

namespace lumavex {

namespace {


// Steps 3 to 6 of opening: a program file is offered to be run, any other file is viewed.
void OpenHighlightedFile(platform::Machine& pc, platform::Window& frm) {
  const std::string dirPath(platform::Trim(Dir1(frm).path(), " "));
  const std::string fileName(platform::Trim(File1(frm).FileName(), " "));
  if (IsProgramFile(fileName)) {
    const std::string question =
        fileName + " is executable file." + std::string(1, 10) + std::string(1, 13) + "Do you want to run it?";
    if (pc.forms.MsgBox(question, platform::msgbox::kYesNo, "Quillorex File viewer") != platform::msgbox::kYes) return;
    frm.Unload();
    ClearScreen(pc);
    pc.RunProgram(fileName);
  }
  const std::string copy = fileName;
  frm.Hide();
  ViewFile(pc, copy, dirPath);
  frm.Show();
}

// The key trap and the double-click trap: report with the error's own text, then the show step.
void OpenTrap(platform::Machine& pc, platform::Window& frm, const platform::RuntimeError& error) {
  ReportError(pc, platform::ErrorText(error.number()), "ERROR");
  frm.Show();
}

}  // namespace

bool IsProgramFile(const std::string& fileName) {
  const std::string last = fileName.size() > 3 ? fileName.substr(fileName.size() - 3) : fileName;
  return last == "EXE" || last == "COM";
}

void Drive1_Change(platform::Machine& pc, platform::Window& frm) {
  try {
    Dir1(frm).SetPath(Drive1(frm).drive());
  } catch (const platform::RuntimeError& error) {
    // The drive-change trap.
    namespace err = platform::err;
    const int n = error.number();
    if (n == err::kDiskNotReady || n == err::kOutOfMemory || n == err::kIllegalFunctionCall ||
        n == err::kPathFileAccessError) {
      ReportError(pc, platform::ErrorText(n), "ERROR");
    } else {
      ReportError(pc, "Error has occured", "ERROR");
    }
    Drive1(frm).SetDrive(Dir1(frm).path());
  }
}

void Dir1_Change(platform::Machine&, platform::Window& frm) { File1(frm).SetPath(Dir1(frm).path()); }

void File1_Click(platform::Machine&, platform::Window& frm) {
  std::string path = Dir1(frm).path();
  if (path.empty() || path.back() != '\\') path += '\\';
  path += File1(frm).FileName();
  lblfile(frm).SetCaption(path);
}

void File1_KeyPress(platform::Machine& pc, platform::Window& frm, int& keyAscii) {
  try {
    if (keyAscii == platform::keys::ascii::kEnter) {
      OpenHighlightedFile(pc, frm);
    } else if (keyAscii == platform::keys::ascii::kEsc) {
      frm.Hide();
      ExitProgram(pc);
    }
  } catch (const platform::RuntimeError& error) {
    OpenTrap(pc, frm, error);
  }
}

void File1_DblClick(platform::Machine& pc, platform::Window& frm) {
  try {
    OpenHighlightedFile(pc, frm);
  } catch (const platform::RuntimeError& error) {
    OpenTrap(pc, frm, error);
  }
}

}  // namespace lumavex
