// ViewFile: opens the file as number 1, indexes its lines and runs the display loop. Its
// error trap guards the whole call, the pop-up menu and every file operation included: any
// run-time error is reported and the viewer ends, leaving file number 1 as it stands (the
// next call closes it first).
#include "viewer/view_file.h"

#include "report/report_error.h"
#include "platform/base/errors.h"
#include "viewer/draw_page.h"
#include "viewer/line_index.h"
#include "viewer/view_key.h"

namespace lumavex {

void ViewFile(platform::Machine& pc, const std::string& fileName, const std::string& dirPath) {
  // The browser hides frmzacni just before the call and shows it again afterwards.
  try {
    if (fileName.empty()) return;
    ViewState state;
    pc.dos.Close(kViewFileNumber);
    pc.dos.Open(fileName, platform::OpenMode::Input, kViewFileNumber);
    LineIndex index = NewLineIndex();
    BuildLineIndex(pc.dos, index);
    state.lineCount = index.lineCount;

    while (!state.viewDone) {
      DrawPage(pc, fileName, index, state);
      if (ViewKey(pc, fileName, dirPath, state) == ViewKeyEnd::LeaveViewer) return;
    }
    pc.dos.Close(kViewFileNumber);
  } catch (const platform::RuntimeError& error) {
    ReportError(pc, platform::ErrorText(error.number()), "LumaVex");
  }
}

}  // namespace lumavex
