// The load handler of frmzacni: the colour scheme, then, under the load trap (which reports
// and goes on with the next statement), the first file highlighted and the current
// directory shown.
#include "browser/browse_handlers.h"
#include "browser/frmzacni.h"
#include "report/report_error.h"
#include "platform/base/errors.h"

namespace lumavex {

namespace {

void LoadTrap(platform::Machine& pc, const platform::RuntimeError& error) {
  if (error.number() == platform::err::kInvalidPropertyArrayIndex) {
    ReportError(pc, "No files.", "LumaVex");
  } else {
    ReportError(pc, platform::ErrorText(error.number()), "ERROR");
  }
}

// One statement under the load trap: on an error, report and resume with the next one.
template <class Statement>
void ResumeNext(platform::Machine& pc, Statement statement) {
  try {
    statement();
  } catch (const platform::RuntimeError& error) {
    LoadTrap(pc, error);
  }
}

}  // namespace

void Form_Load(platform::Machine& pc, platform::Window& frm) {
  platform::Forms& forms = pc.forms;
  forms.SetScheme(9, 3);    // menu background: cyan
  forms.SetScheme(11, 4);   // highlighted menu item background: red
  forms.SetScheme(12, 15);  // highlighted menu item text: bright white
  forms.SetScheme(5, 8);    // desktop background: dark grey
  forms.SetScheme(0, 14);   // access-key letters: yellow
  forms.SetScheme(17, 14);  // title bar text: yellow
  forms.SetScheme(4, 0);    // command-button text: black
  forms.SetScheme(6, 7);    // desktop foreground: light grey
  forms.SetScheme(7, 255);  // desktop fill: character 255, a blank
  forms.SetScheme(16, 5);   // title bar background: magenta

  ResumeNext(pc, [&] { File1(frm).SetListIndex(0); });
  ResumeNext(pc, [&] { lblcurrent(frm).SetCaption(pc.dos.CurrentDirectory()); });
}

}  // namespace lumavex
