// lumavex's output as the terminal takes it: what the interpreter writes are DOS bytes (batch
// lines, DOS names, its messages), which go on through the code page in the terminal's
// character set. ASCII and the control bytes pass as they are, so line ends and tabs act as
// before; 80h-FFh become their characters (U+FFFD where the code page leaves a byte
// undefined), '?' where the terminal's set does not hold one. Nothing is held back: each write
// goes straight on, and a flush flushes the stream underneath.
#pragma once

#include <streambuf>
#include <utility>

#include "platform/base/code_page.h"
#include "platform/base/host_charset.h"

namespace platform {

class CodePageOutput : public std::streambuf {
 public:
  CodePageOutput(std::streambuf& target, CodePage codePage, HostCharset charset = HostCharset())
      : target_(target), codePage_(codePage), charset_(std::move(charset)) {}

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override { return target_.pubsync(); }

 private:
  std::streambuf& target_;
  CodePage codePage_;
  HostCharset charset_;
};

}  // namespace platform
