/*
 * Sounds both tones through the machine before its forms show the message box.
 */
#include "report/report_error.h"

namespace lumavex {

void ReportError(platform::Machine& pc, std::string_view text, std::string_view title) {
  pc.Sound(400, 1.0F);
  pc.Sound(200, 1.0F);
  pc.forms.MsgBox(text, platform::msgbox::kOkOnly, title);
}

}  // namespace lumavex
