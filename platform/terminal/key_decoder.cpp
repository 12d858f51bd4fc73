// Terminal bytes to key texts and mouse reports. An escape sequence is always read to its
// end before it is judged (CSI to its final byte, SS3 to its letter, OSC/DCS/APC strings to
// BEL or ST), so an unknown sequence goes whole and a proper prefix of one asks for more bytes.
// Text arrives in the terminal's charset and leaves as bytes of the code page; what it cannot
// show is dropped.
#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>

#include "platform/base/keys.h"

namespace platform {
namespace {

constexpr char kEsc = '\x1b';

// The scan codes of the extended keys.
using namespace keys::scan;

bool Between(char c, int low, int high) {
  const int u = static_cast<unsigned char>(c);
  return u >= low && u <= high;
}

Decoded NeedMore() {
  Decoded d;
  d.kind = Decoded::Kind::NeedMore;
  return d;
}

Decoded Ignored(std::size_t used) {
  Decoded d;
  d.kind = Decoded::Kind::Ignored;
  d.used = used;
  return d;
}

Decoded Key(char code, std::size_t used) {
  Decoded d;
  d.kind = Decoded::Kind::Key;
  d.used = used;
  d.key = std::string(1, code);
  return d;
}

Decoded Extended(int scanCode, std::size_t used) {
  Decoded d = Key('\0', used);
  d.key.push_back(static_cast<char>(scanCode));
  return d;
}

Decoded Mouse(const MouseReport& report, std::size_t used) {
  Decoded d;
  d.kind = Decoded::Kind::Mouse;
  d.used = used;
  d.mouse = report;
  return d;
}

// The numeric parameters of a CSI or SS3 sequence. `plain` is false when anything but digits
// and semicolons appeared: sub-parameters, a private marker after the start, intermediates.
struct Params {
  static constexpr int kMax = 4;
  static constexpr int kAbsent = -1;
  char marker = 0;  // '<', '=', '>' or '?' before the first parameter
  std::array<int, kMax> value{kAbsent, kAbsent, kAbsent, kAbsent};
  int count = 0;
  bool plain = true;

  int at(int i) const {
    return i >= 0 && i < std::min(count, kMax) ? value[static_cast<std::size_t>(i)] : kAbsent;
  }
};

Params ParseParams(std::string_view body) {
  Params p;
  if (!body.empty() && Between(body.front(), 0x3C, 0x3F)) {
    p.marker = body.front();
    body.remove_prefix(1);
  }
  if (body.empty()) return p;
  p.count = 1;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      int& v = p.value[static_cast<std::size_t>(std::min(p.count, Params::kMax) - 1)];
      // Saturate: nothing a terminal sends needs more, and overflow must not happen.
      v = std::min((v == Params::kAbsent ? 0 : v) * 10 + (c - '0'), 99999);
    } else if (c == ';') {
      if (++p.count > Params::kMax) p.plain = false;
    } else {
      p.plain = false;
    }
  }
  return p;
}

// xterm's modifier parameter is 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8. Shift alone leaves a
// cursor key as it is and makes F1 ... F10 Shift+F1 ... Shift+F10, as DOS has them; a key
// with any other modifier is not one the program knows.
constexpr int kShiftModifier = 2;
bool PlainOrShift(int modifier) {
  return modifier == Params::kAbsent || modifier == 1 || modifier == kShiftModifier;
}

bool IsFunctionKey(int key) { return key >= kF1 && key < kF1 + 10; }

Decoded Modified(int key, int modifier, std::size_t used) {
  if (modifier == kShiftModifier && IsFunctionKey(key)) return Extended(kShiftF1 + (key - kF1), used);
  return Extended(key, used);
}

// The keys of the "\E[n~" forms (xterm, Linux console, screen/tmux, rxvt).
int TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: case 12: case 13: case 14: case 15: return kF1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return kF6 + (n - 17);
    default: return 0;
  }
}

// "\E[23~" ... "\E[34~", the VT220's F11 ... F20: which shifted function key each is (0 for
// F11 and F12 themselves, which the program does not know).
int ShiftedFunctionKey(int n, KeyFamily family) {
  int vt = 0;
  switch (n) {
    case 23: case 24: case 25: case 26: vt = n - 12; break;
    case 28: case 29: vt = n - 13; break;
    case 31: case 32: case 33: case 34: vt = n - 14; break;
    default: return 0;
  }
  switch (family) {
    case KeyFamily::Rxvt: return kShiftF1 + (vt - 11);
    case KeyFamily::Xterm: return vt >= 13 ? kShiftF1 + (vt - 11) : 0;
    case KeyFamily::Linux: return vt >= 13 ? kShiftF1 + (vt - 13) : 0;
  }
  return 0;
}

// The keys named by a final letter, after CSI ("\E[A", "\E[1;2A") or SS3 ("\EOA").
int LetterKey(char final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': case 'Q': case 'R': case 'S': return kF1 + (final - 'P');
    default: return 0;
  }
}

MouseReport Cell(int col, int row) {
  MouseReport r;
  r.col = std::max(col, 1);
  r.row = std::max(row, 1);
  return r;
}

// SGR report "\E[<b;x;yM" (press, motion) or "...m" (release). Cb: buttons 0 left, 1 middle,
// 2 right, 3 none; +32 motion; 64/65 wheel up/down; +4/+8/+16 Shift/Meta/Ctrl, ignored.
Decoded SgrMouse(const Params& p, bool release, std::size_t used) {
  if (!p.plain || p.count != 3 || p.at(0) < 0 || p.at(1) < 0 || p.at(2) < 0) return Ignored(used);
  const int cb = p.at(0);
  MouseReport r = Cell(p.at(1), p.at(2));
  const int button = cb & 3;
  if (cb & 128) return Ignored(used);  // the extra buttons 8 to 11
  if (cb & 64) {
    if (release || (cb & 32) || button > 1) return Ignored(used);  // horizontal wheel too
    r.action = button == 0 ? MouseReport::Action::WheelUp : MouseReport::Action::WheelDown;
    return Mouse(r, used);
  }
  if (cb & 32) {
    r.action = MouseReport::Action::Motion;
    r.buttonHeld = button != 3;
    r.button = button == 3 ? 0 : button;
    return Mouse(r, used);
  }
  if (button == 3) return Ignored(used);
  r.action = release ? MouseReport::Action::Release : MouseReport::Action::Press;
  r.button = button;
  return Mouse(r, used);
}

// Legacy X10 report: "\E[M" and three bytes, each a value + 32. A release does not say which
// button went up: it reads as the left one's (the one the program acts on) and lets the
// driver take every button as up.
Decoded X10Mouse(std::string_view b) {
  constexpr std::size_t kLength = 6;
  if (b.size() < kLength) return NeedMore();
  const int cb = static_cast<unsigned char>(b[3]) - 32;
  const int col = static_cast<unsigned char>(b[4]) - 32;
  const int row = static_cast<unsigned char>(b[5]) - 32;
  if (cb < 0 || col < 0 || row < 0 || (cb & 128)) return Ignored(kLength);
  MouseReport r = Cell(col, row);
  const int button = cb & 3;
  if (cb & 64) {
    if (button > 1) return Ignored(kLength);
    r.action = button == 0 ? MouseReport::Action::WheelUp : MouseReport::Action::WheelDown;
  } else if (cb & 32) {
    r.action = MouseReport::Action::Motion;
    r.buttonHeld = button != 3;
    r.button = button == 3 ? 0 : button;
  } else if (button == 3) {
    r.action = MouseReport::Action::Release;
    r.anyButton = true;
  } else {
    r.action = MouseReport::Action::Press;
    r.button = button;
  }
  return Mouse(r, kLength);
}

// Linux console F1..F5: "\E[[A" .. "\E[[E".
Decoded LinuxFunctionKey(std::string_view b) {
  if (b.size() < 4) return NeedMore();
  if (Between(b[3], 'A', 'E')) return Extended(kF1 + (b[3] - 'A'), 4);
  return Ignored(Between(b[3], 0x40, 0x7E) ? 4 : 3);
}

// CSI: parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final byte 0x40-0x7E.
// A byte outside these ends the sequence unfinished: what came before it is dropped and the
// byte is decoded afresh (it may be the Esc of the next sequence).
Decoded Csi(std::string_view b, KeyFamily family) {
  if (b.size() < 3) return NeedMore();
  if (b[2] == '[') return LinuxFunctionKey(b);
  if (b[2] == 'M') return X10Mouse(b);
  std::size_t i = 2;
  while (i < b.size() && Between(b[i], 0x30, 0x3F)) ++i;
  const std::string_view params = b.substr(2, i - 2);
  // rxvt's Shift forms of the "\E[n~" keys end in '$' (an intermediate byte elsewhere).
  const bool rxvtShift = i < b.size() && b[i] == '$' && !params.empty() &&
                         std::all_of(params.begin(), params.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (rxvtShift) {
    const int key = TildeKey(ParseParams(params).at(0));
    return key != 0 ? Modified(key, kShiftModifier, i + 1) : Ignored(i + 1);
  }
  const std::size_t intermediates = i;
  while (i < b.size() && Between(b[i], 0x20, 0x2F)) ++i;
  if (i == b.size()) return NeedMore();
  if (!Between(b[i], 0x40, 0x7E)) return Ignored(i);
  const std::size_t used = i + 1;
  const char final = b[i];
  const Params p = ParseParams(params);
  if (p.marker == '<' && (final == 'M' || final == 'm') && intermediates == i) {
    return SgrMouse(p, final == 'm', used);
  }
  if (p.marker != 0 || !p.plain || intermediates != i) return Ignored(used);
  if (final == '~') {
    if (const int shifted = ShiftedFunctionKey(p.at(0), family); shifted != 0 && p.count == 1) {
      return Extended(shifted, used);
    }
    const int key = TildeKey(p.at(0));
    if (key == 0 || p.count > 2 || !PlainOrShift(p.at(1))) return Ignored(used);
    return Modified(key, p.at(1), used);
  }
  if (final == 'Z') {
    if (p.count == 0 || (p.count == 2 && p.at(0) == 1 && PlainOrShift(p.at(1)))) {
      return Extended(kShiftTab, used);
    }
    return Ignored(used);
  }
  // rxvt's Shift+arrows: "\E[a" .. "\E[d".
  if (Between(final, 'a', 'd') && p.count == 0) {
    return Extended(LetterKey(static_cast<char>(final - 'a' + 'A')), used);
  }
  const int key = LetterKey(final);
  if (key == 0) return Ignored(used);
  // "\E[A" plain; "\E[1;2A" with a modifier. F1..F4 only come in the second form ("\E[1;2P").
  if (p.count == 0 && !IsFunctionKey(key)) return Extended(key, used);
  if (p.count == 2 && (p.at(0) == 1 || p.at(0) == Params::kAbsent) && PlainOrShift(p.at(1))) {
    return Modified(key, p.at(1), used);
  }
  return Ignored(used);
}

// SS3: "\EO" and a letter, with an optional modifier in between in older xterms ("\EO2P").
// Besides the cursor and function keys these are the keypad's keys in application mode.
Decoded Ss3(std::string_view b) {
  std::size_t i = 2;
  while (i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) ++i;
  if (i == b.size()) return NeedMore();
  if (!Between(b[i], 0x40, 0x7E)) return Ignored(i);
  const std::size_t used = i + 1;
  const char final = b[i];
  const Params p = ParseParams(b.substr(2, i - 2));
  const int modifier = p.at(p.count - 1);
  if (!PlainOrShift(modifier)) return Ignored(used);
  if (const int key = LetterKey(final); key != 0) return Modified(key, modifier, used);
  static constexpr std::string_view kKeypadFinals = "jklmnopqrstuvwxyXM";
  static constexpr std::string_view kKeypadKeys = "*+,-./0123456789=\r";
  if (const std::size_t k = kKeypadFinals.find(final); k != std::string_view::npos) {
    return Key(kKeypadKeys[k], used);
  }
  return Ignored(used);
}

// OSC, DCS and APC strings run to BEL or ST ("\E\\"). An Esc followed by anything else
// aborts the string there; the Esc starts the next sequence.
Decoded ControlString(std::string_view b) {
  for (std::size_t i = 2; i < b.size(); ++i) {
    if (b[i] == '\a') return Ignored(i + 1);
    if (b[i] != kEsc) continue;
    if (i + 1 == b.size()) return NeedMore();
    return b[i + 1] == '\\' ? Ignored(i + 2) : Ignored(i);
  }
  return NeedMore();
}

// A typed character in the terminal's charset, as the code page's byte. The pictures of the
// control codes (a typed "←" would be Esc, "♪" Enter) are not keys.
Decoded Typed(std::string_view b, CodePage codePage, const HostCharset& charset) {
  const HostCharset::Typed typed = charset.Decode(b);
  if (typed.kind == HostCharset::Typed::Kind::NeedMore) return NeedMore();
  if (typed.kind == HostCharset::Typed::Kind::Invalid) return Ignored(typed.used);
  const std::optional<uint8_t> code = codePage.Byte(typed.ch);
  if (!code || *code < 0x80) return Ignored(typed.used);
  return Key(static_cast<char>(*code), typed.used);
}

bool IsIntroducer(char c) { return c == '[' || c == 'O' || c == ']' || c == 'P' || c == '_'; }

Decoded DecodeItem(std::string_view b, KeyFamily family, CodePage codePage, const HostCharset& charset);

// Esc and what follows it. Esc + a character that is not an introducer is the Alt form of
// that key, consumed whole and ignored. Esc + Esc is the Esc key and then whatever the second
// Esc starts, except where the family sends Alt with a key sequence as Esc and that sequence
// (rxvt, the Linux console): there Esc + a whole sequence is that Alt form. xterm's family
// puts modifiers into the sequence's parameters, so there both Escs were typed (a slow link
// or a multiplexer delivers them together). Esc Tab is the Linux console's Shift+Tab;
// elsewhere it would be Alt+Tab, which no window system lets through to a terminal.
Decoded Escape(std::string_view b, KeyFamily family, CodePage codePage, const HostCharset& charset) {
  if (b.size() == 1) return NeedMore();
  switch (b[1]) {
    case '[': return Csi(b, family);
    case '\t': return Extended(kShiftTab, 2);
    case 'O': return Ss3(b);
    case ']': case 'P': case '_': return ControlString(b);
    default: break;
  }
  if (b[1] == kEsc) {
    if (family == KeyFamily::Xterm) return Key(kEsc, 1);
    if (b.size() == 2) return NeedMore();
    if (!IsIntroducer(b[2])) return Key(kEsc, 1);
  }
  const Decoded rest = DecodeItem(b.substr(1), family, codePage, charset);
  if (rest.kind == Decoded::Kind::NeedMore) return NeedMore();
  // Terminals never prefix mouse reports with Alt: the Esc before one is a stray.
  if (rest.kind == Decoded::Kind::Mouse) return Ignored(1);
  return Ignored(1 + rest.used);
}

Decoded DecodeItem(std::string_view b, KeyFamily family, CodePage codePage, const HostCharset& charset) {
  if (b.empty()) return NeedMore();
  const auto c = static_cast<unsigned char>(b[0]);
  if (c == 0x1B) return Escape(b, family, codePage, charset);
  if (c == 0x7F || c == 0x08) return Key('\x08', 1);
  // Keypad Enter where the terminal has no keypad transmit mode (TERM=linux in tmux).
  if (c == '\n') return Key('\r', 1);
  if (c == 0x00) return Ignored(1);  // Ctrl+Space: a lone character 0 would read as half a key
  if (c < 0x80) return Key(static_cast<char>(c), 1);
  return Typed(b, codePage, charset);
}

}  // namespace

KeyFamily KeyFamilyOf(const char* term) {
  const std::string_view name = term != nullptr ? term : "";
  const auto startsWith = [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; };
  if (startsWith("rxvt") || startsWith("urxvt") || startsWith("Eterm")) return KeyFamily::Rxvt;
  if (startsWith("linux")) return KeyFamily::Linux;
  return KeyFamily::Xterm;
}

Decoded DecodeInput(std::string_view bytes, KeyFamily family, CodePage codePage, const HostCharset& charset) {
  return DecodeItem(bytes, family, codePage, charset);
}

Decoded DecodeTimedOut(std::string_view bytes, KeyFamily family, CodePage codePage, const HostCharset& charset) {
  // A lone Esc, or the first of two that no sequence followed.
  if (WaitsAsLoneEsc(bytes)) return Key(kEsc, 1);
  Decoded d = DecodeInput(bytes, family, codePage, charset);
  if (d.kind == Decoded::Kind::NeedMore && !bytes.empty()) return Ignored(bytes.size());
  return d;
}

}  // namespace platform
