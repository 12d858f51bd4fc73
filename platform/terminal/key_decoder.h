// Terminal input bytes to the program's key texts and mouse reports, as a pure function:
// given the bytes that have arrived, it answers with one decoded item and how many bytes
// it used, or "need more bytes". The Esc timeout lives with the caller.
//
// Key texts: one character of the code page, or character 0 followed by the scan code (F1 59 ... F10 68,
// Shift+F1 84 ... Shift+F10 93, Home 71, Up 72, PgUp 73, Left 75, Right 77, End 79, Down 80,
// PgDn 81, Ins 82, Del 83, Shift+Tab 15; LF is Enter). Covers the xterm, Linux console,
// tmux/screen and rxvt encodings. The families agree on everything but the "\E[n~" numbers from 23 up,
// which each spends on shifted function keys in its own way: those follow the family.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/code_page.h"
#include "platform/base/host_charset.h"
#include "platform/base/console.h"

namespace platform {

struct Decoded {
  enum class Kind {
    Key,       // key holds the key text
    Mouse,     // mouse holds the report (timeMs is left 0 for the caller to set)
    Ignored,   // a whole sequence or character the program never sees (unknown, unmappable)
    NeedMore,  // the bytes are a proper prefix of a sequence; used is 0
  };
  Kind kind = Kind::Ignored;
  std::size_t used = 0;
  std::string key;
  MouseReport mouse;
};

// Whose "\E[23~" ... "\E[34~" the terminal sends: xterm's (F11, F12, then the VT220's F13 ...
// F20, which are Shift+F3 ... Shift+F10; also tmux, screen and anything unknown), rxvt's
// (Shift+F1 ... Shift+F10) or the Linux console's (F11, F12, then Shift+F1 ... Shift+F8).
enum class KeyFamily { Xterm, Rxvt, Linux };

// The family of a terminal type name (the TERM variable; null or empty is xterm's).
KeyFamily KeyFamilyOf(const char* term);

// Decodes the first item of bytes (which is not empty); a typed character, in the terminal's
// charset, becomes its byte in the code page.
Decoded DecodeInput(std::string_view bytes, KeyFamily family = KeyFamily::Xterm, CodePage codePage = CodePage(),
                    const HostCharset& charset = HostCharset());

// Bytes that wait only as long as a lone Esc does before the wait is over: one Esc, or two,
// where the second may start an Alt key's sequence.
inline bool WaitsAsLoneEsc(std::string_view pending) { return pending == "\x1b" || pending == "\x1b\x1b"; }

// What a lone Esc (or an unfinished sequence) turns into once the wait for more bytes is
// over: a lone "\x1b" is the Esc key, so is the first of "\x1b\x1b"; any other unfinished
// sequence is dropped whole.
Decoded DecodeTimedOut(std::string_view bytes, KeyFamily family = KeyFamily::Xterm,
                       CodePage codePage = CodePage(), const HostCharset& charset = HostCharset());

}  // namespace platform
