// The text-mode forms run time: windows built from design values, list and label controls,
// the event loop, the colour scheme, the message box and the input box.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class Machine;

class Forms {
 public:
  explicit Forms(Machine& pc);

  // Flags 0: OK (result 1); flags 4: Yes and No (results 6 and 7). CR, LF, CR LF and LF CR
  // in the text each make one line break.
  int MsgBox(std::string_view text, int flags, std::string_view title);
  // The text typed on OK; an empty text on Cancel.
  std::string InputBox(std::string_view prompt);

 private:
  Machine& pc_;
};

}  // namespace platform
