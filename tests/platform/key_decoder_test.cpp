// Terminal input to key texts and mouse reports: the sequences of each terminal family, split
// reads, sequences the program never sees, UTF-8, and the Esc that must wait for its timeout.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/keys.h"

using platform::DecodeInput;
using platform::Decoded;
using platform::DecodeTimedOut;
using platform::MouseReport;

namespace platform {
// Failures print the decoded item, not its bytes.
void PrintTo(const Decoded& d, std::ostream* os) {
  switch (d.kind) {
    case Decoded::Kind::Key:
      *os << "Key(";
      for (unsigned char c : d.key) *os << ' ' << static_cast<int>(c);
      *os << " )";
      break;
    case Decoded::Kind::Mouse:
      *os << "Mouse(action " << static_cast<int>(d.mouse.action) << ", button " << d.mouse.button
          << (d.mouse.buttonHeld ? " held" : "") << ", col " << d.mouse.col << ", row "
          << d.mouse.row << ")";
      break;
    case Decoded::Kind::Ignored: *os << "Ignored"; break;
    case Decoded::Kind::NeedMore: *os << "NeedMore"; break;
  }
  *os << " used " << d.used;
}
}  // namespace platform

namespace {

namespace keys = platform::keys;
// Function key n (1 to 10), alone and with Shift.
std::string F(int n) { return keys::Extended(keys::scan::kF1 + n - 1); }
std::string ShiftF(int n) { return keys::Extended(keys::scan::kShiftF1 + n - 1); }

// Every proper prefix of `bytes` asks for more, and never yields a key on its own.
void ExpectPrefixesNeedMore(std::string_view bytes) {
  for (std::size_t n = 1; n < bytes.size(); ++n) {
    const Decoded d = DecodeInput(bytes.substr(0, n));
    EXPECT_EQ(d.kind, Decoded::Kind::NeedMore) << "prefix of " << n << " bytes";
    EXPECT_EQ(d.used, 0u);
  }
}

struct KeyCase {
  const char* what;
  std::string bytes;
  std::string key;
};

// Decoding a key sequence gives its text and uses exactly its bytes, whatever follows;
// each proper prefix of it is NeedMore.
TEST(KeyDecoder, KeysOfEveryTerminalFamily) {
  const KeyCase cases[] = {
      // xterm, normal and application cursor modes
      {"xterm F1", "\x1bOP", keys::kF1},
      {"xterm F2", "\x1bOQ", keys::kF2},
      {"xterm F3", "\x1bOR", F(3)},
      {"xterm F4", "\x1bOS", F(4)},
      {"xterm F5", "\x1b[15~", F(5)},
      {"xterm F6", "\x1b[17~", F(6)},
      {"xterm F7", "\x1b[18~", F(7)},
      {"xterm F8", "\x1b[19~", F(8)},
      {"xterm F9", "\x1b[20~", F(9)},
      {"xterm F10", "\x1b[21~", F(10)},
      {"xterm Up", "\x1b[A", keys::kUp},
      {"xterm Down", "\x1b[B", keys::kDown},
      {"xterm Right", "\x1b[C", keys::kRight},
      {"xterm Left", "\x1b[D", keys::kLeft},
      {"xterm Home", "\x1b[H", keys::kHome},
      {"xterm End", "\x1b[F", keys::kEnd},
      {"xterm application Up", "\x1bOA", keys::kUp},
      {"xterm application Down", "\x1bOB", keys::kDown},
      {"xterm application Right", "\x1bOC", keys::kRight},
      {"xterm application Left", "\x1bOD", keys::kLeft},
      {"xterm application Home", "\x1bOH", keys::kHome},
      {"xterm application End", "\x1bOF", keys::kEnd},
      {"Ins", "\x1b[2~", keys::kIns},
      {"Del", "\x1b[3~", keys::kDel},
      {"PgUp", "\x1b[5~", keys::kPgUp},
      {"PgDn", "\x1b[6~", keys::kPgDn},
      {"Shift+Tab", "\x1b[Z", keys::kShiftTab},
      // modifiers: Shift alone leaves a cursor key, and shifts a function key as DOS does
      {"Shift+Up", "\x1b[1;2A", keys::kUp},
      {"Shift+PgDn", "\x1b[6;2~", keys::kPgDn},
      {"Shift+F1", "\x1b[1;2P", ShiftF(1)},
      {"Shift+F4", "\x1b[1;2S", ShiftF(4)},
      {"Shift+F5", "\x1b[15;2~", ShiftF(5)},
      {"Shift+F10", "\x1b[21;2~", ShiftF(10)},
      {"old xterm Shift+F1", "\x1bO2P", ShiftF(1)},
      {"Linux console Shift+Tab", "\x1b\t", keys::kShiftTab},
      // Linux console
      {"Linux F1", "\x1b[[A", keys::kF1},
      {"Linux F3", "\x1b[[C", F(3)},
      {"Linux F5", "\x1b[[E", F(5)},
      {"Linux Home", "\x1b[1~", keys::kHome},
      {"Linux End", "\x1b[4~", keys::kEnd},
      // rxvt
      {"rxvt F1", "\x1b[11~", keys::kF1},
      {"rxvt F4", "\x1b[14~", F(4)},
      {"rxvt Home", "\x1b[7~", keys::kHome},
      {"rxvt End", "\x1b[8~", keys::kEnd},
      {"rxvt Shift+Up", "\x1b[a", keys::kUp},
      {"rxvt Shift+Left", "\x1b[d", keys::kLeft},
      {"rxvt Shift+Del", "\x1b[3$", keys::kDel},
      // application keypad
      {"keypad Enter", "\x1bOM", "\r"},
      {"keypad 7", "\x1bOw", "7"},
      {"keypad minus", "\x1bOm", "-"},
      // single bytes
      {"Enter", "\r", "\r"},
      {"Tab", "\t", "\t"},
      {"Backspace DEL", "\x7f", "\x08"},
      {"Backspace BS", "\x08", "\x08"},
      {"Ctrl+A", "\x01", "\x01"},
      {"line feed: keypad Enter without keypad transmit mode", "\n", "\r"},
      {"letter", "a", "a"},
      {"tilde", "~", "~"},
      // UTF-8 into CP437
      {"e acute", "\xc3\xa9", "\x82"},
      {"light shade", "\xe2\x96\x91", "\xb0"},
      {"double box corner", "\xe2\x95\x94", "\xc9"},
      {"no-break space", "\xc2\xa0", "\xff"},
      {"pound sign", "\xc2\xa3", "\x9c"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = DecodeInput(c.bytes + "x");
    EXPECT_EQ(d.kind, Decoded::Kind::Key) << testing::PrintToString(d);
    EXPECT_EQ(d.key, c.key);
    EXPECT_EQ(d.used, c.bytes.size());
    ExpectPrefixesNeedMore(c.bytes);
  }
}

// The "\E[n~" numbers from 23 up are the one place where the families disagree: the same
// bytes are F11 to xterm and the console and Shift+F1 to rxvt; the console's Shift+F1
// is rxvt's Shift+F3. Everything else reads the same under every family.
TEST(KeyDecoder, ShiftedFunctionKeysFollowTheTerminalFamily) {
  using platform::KeyFamily;
  const std::string ignored;
  const struct {
    std::string bytes;
    std::string xterm, rxvt, linux;
  } cases[] = {
      {"\x1b[23~", ignored, ShiftF(1), ignored},   // F11 / rxvt Shift+F1
      {"\x1b[24~", ignored, ShiftF(2), ignored},   // F12 / rxvt Shift+F2
      {"\x1b[25~", ShiftF(3), ShiftF(3), ShiftF(1)},   // VT220 F13
      {"\x1b[26~", ShiftF(4), ShiftF(4), ShiftF(2)},
      {"\x1b[28~", ShiftF(5), ShiftF(5), ShiftF(3)},
      {"\x1b[29~", ShiftF(6), ShiftF(6), ShiftF(4)},
      {"\x1b[31~", ShiftF(7), ShiftF(7), ShiftF(5)},
      {"\x1b[32~", ShiftF(8), ShiftF(8), ShiftF(6)},
      {"\x1b[33~", ShiftF(9), ShiftF(9), ShiftF(7)},
      {"\x1b[34~", ShiftF(10), ShiftF(10), ShiftF(8)},   // VT220 F20
      {"\x1b[27~", ignored, ignored, ignored},   // no key has 27 or 30
      {"\x1b[30~", ignored, ignored, ignored},
      {"\x1b[23;2~", ignored, ignored, ignored}, // xterm's Shift+F11
      {"\x1b[23$", ignored, ignored, ignored},   // rxvt's Shift+F11
      {"\x1b[1;2P", ShiftF(1), ShiftF(1), ShiftF(1)},
      {"\x1b[21~", F(10), F(10), F(10)},
      {"\x1b[11~", keys::kF1, keys::kF1, keys::kF1},
      {"\x1b[[A", keys::kF1, keys::kF1, keys::kF1},
      {"\x1b\t", keys::kShiftTab, keys::kShiftTab, keys::kShiftTab},
  };
  for (const auto& c : cases) {
    for (const auto& [family, want] : {std::pair{KeyFamily::Xterm, c.xterm}, std::pair{KeyFamily::Rxvt, c.rxvt},
                                       std::pair{KeyFamily::Linux, c.linux}}) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " family " + std::to_string(static_cast<int>(family)));
      const Decoded d = DecodeInput(c.bytes + "x", family);
      EXPECT_EQ(d.kind, want.empty() ? Decoded::Kind::Ignored : Decoded::Kind::Key) << testing::PrintToString(d);
      EXPECT_EQ(d.key, want);
      EXPECT_EQ(d.used, c.bytes.size());
    }
  }
}

TEST(KeyDecoder, FamilyOfTheTerminalType) {
  using platform::KeyFamily;
  using platform::KeyFamilyOf;
  EXPECT_EQ(KeyFamilyOf(nullptr), KeyFamily::Xterm);
  EXPECT_EQ(KeyFamilyOf(""), KeyFamily::Xterm);
  for (const char* xterm : {"xterm-256color", "tmux-256color", "screen", "vt220", "alacritty"}) {
    EXPECT_EQ(KeyFamilyOf(xterm), KeyFamily::Xterm) << xterm;
  }
  for (const char* rxvt : {"rxvt", "rxvt-unicode-256color", "Eterm"}) EXPECT_EQ(KeyFamilyOf(rxvt), KeyFamily::Rxvt) << rxvt;
  EXPECT_EQ(KeyFamilyOf("linux"), KeyFamily::Linux);
  EXPECT_EQ(KeyFamilyOf("linux-16color"), KeyFamily::Linux);
}

// Sequences the program never sees are consumed whole: nothing of them turns into keys.
TEST(KeyDecoder, OtherSequencesAreConsumedWhole) {
  const std::pair<const char*, std::string> cases[] = {
      {"Ctrl+Up", "\x1b[1;5A"},
      {"Alt+F5", "\x1b[15;3~"},
      {"Ctrl+F1 in SS3 form", "\x1bO5P"},
      {"F11", "\x1b[23~"},
      {"F12", "\x1b[24~"},
      {"rxvt Ctrl+Home", "\x1b[7^"},
      {"keypad 5", "\x1b[E"},
      {"focus in", "\x1b[I"},
      {"focus out", "\x1b[O"},
      {"bracketed paste start", "\x1b[200~"},
      {"modifyOtherKeys", "\x1b[27;5;9~"},
      {"kitty keyboard", "\x1b[97;5u"},
      {"cursor report", "\x1b[12;40R"},
      {"private mode report", "\x1b[?1;2c"},
      {"intermediate byte", "\x1b[1 q"},
      {"unknown SS3", "\x1bOz"},
      {"Linux console unknown", "\x1b[[Z"},
      {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\a"},
      {"OSC ended by ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\"},
      {"DCS ended by ST", "\x1bP1$r0m\x1b\\"},
      {"APC ended by ST", "\x1b_Gi=1;OK\x1b\\"},
      {"Alt+x", "\x1bx"},
      {"Alt+Enter", "\x1b\r"},
      {"Alt+e acute", "\x1b\xc3\xa9"},
      {"CJK character", "\xe4\xb8\xad"},
      {"emoji", "\xf0\x9f\x98\x80"},
      {"heart, the picture of Ctrl+C", "\xe2\x99\xa5"},
      {"left arrow, the picture of Esc", "\xe2\x86\x90"},
      {"eighth note, the picture of Enter", "\xe2\x99\xaa"},
      {"C1 control in UTF-8", "\xc2\x9b"},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    const Decoded d = DecodeInput(bytes + "x");
    EXPECT_EQ(d.kind, Decoded::Kind::Ignored) << testing::PrintToString(d);
    EXPECT_EQ(d.used, bytes.size());
    ExpectPrefixesNeedMore(bytes);
  }
}

// Broken input drops only what is broken: the byte that broke it is decoded afresh.
TEST(KeyDecoder, BrokenInputDropsOnlyTheBrokenPart) {
  const struct {
    const char* what;
    std::string bytes;
    std::size_t used;
  } cases[] = {
      {"CSI cut by a new sequence", "\x1b[1\x1b[A", 3},
      {"CSI cut by a control byte", "\x1b[12\r", 4},
      {"OSC aborted by a new sequence", "\x1b]11;rgb\x1b[A", 8},
      {"SS3 cut by a control byte", "\x1bO\r", 2},
      {"lone continuation byte", "\x80", 1},
      {"lead byte without continuation", "\xc3(", 1},
      {"three-byte form cut after two", "\xe2\x96(", 2},
      {"overlong form", "\xc0\xaf", 1},
      {"surrogate", "\xed\xa0\x80", 1},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", 1},
      {"byte FF", "\xff", 1},
      {"NUL", std::string(1, '\0'), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = DecodeInput(c.bytes);
    EXPECT_EQ(d.kind, Decoded::Kind::Ignored) << testing::PrintToString(d);
    EXPECT_EQ(d.used, c.used);
  }
  // What follows the broken part still comes through.
  const std::string_view cut = "\x1b[1\x1b[A";
  const Decoded rest = DecodeInput(cut.substr(DecodeInput(cut).used));
  EXPECT_EQ(rest.key, keys::kUp);
}

TEST(KeyDecoder, EscIsAKeyOnlyOnceTheWaitIsOver) {
  EXPECT_EQ(DecodeInput("\x1b").kind, Decoded::Kind::NeedMore);
  const Decoded esc = DecodeTimedOut("\x1b");
  EXPECT_EQ(esc.kind, Decoded::Kind::Key);
  EXPECT_EQ(esc.key, "\x1b");
  EXPECT_EQ(esc.used, 1u);

  // An unfinished sequence is dropped whole when the wait ends, never read as Esc and keys.
  for (std::string_view partial : {"\x1b[", "\x1b[1;", "\x1b[<0;12", "\x1bO", "\x1b]11;rgb", "\xe2\x96"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(partial)));
    const Decoded d = DecodeTimedOut(partial);
    EXPECT_EQ(d.kind, Decoded::Kind::Ignored);
    EXPECT_EQ(d.used, partial.size());
  }
  // Whatever is complete decodes as usual after the wait.
  EXPECT_EQ(DecodeTimedOut("\x1b[A").key, keys::kUp);
}

struct MouseCase {
  const char* what;
  std::string bytes;
  MouseReport::Action action;
  int button;
  bool held;
  int col, row;
};

TEST(KeyDecoder, MouseReports) {
  using A = MouseReport::Action;
  const MouseCase cases[] = {
      {"SGR left press", "\x1b[<0;12;5M", A::Press, 0, false, 12, 5},
      {"SGR middle press", "\x1b[<1;1;1M", A::Press, 1, false, 1, 1},
      {"SGR right press", "\x1b[<2;80;25M", A::Press, 2, false, 80, 25},
      {"SGR left release", "\x1b[<0;12;5m", A::Release, 0, false, 12, 5},
      {"SGR right release", "\x1b[<2;3;4m", A::Release, 2, false, 3, 4},
      {"SGR drag with left", "\x1b[<32;13;5M", A::Motion, 0, true, 13, 5},
      {"SGR drag with right", "\x1b[<34;13;5M", A::Motion, 2, true, 13, 5},
      {"SGR motion, no button", "\x1b[<35;40;10M", A::Motion, 0, false, 40, 10},
      {"SGR wheel up", "\x1b[<64;7;8M", A::WheelUp, 0, false, 7, 8},
      {"SGR wheel down", "\x1b[<65;7;8M", A::WheelDown, 0, false, 7, 8},
      {"SGR Ctrl+Shift left press", "\x1b[<20;9;9M", A::Press, 0, false, 9, 9},
      {"SGR Meta drag", "\x1b[<40;9;9M", A::Motion, 0, true, 9, 9},
      {"SGR beyond the screen", "\x1b[<0;200;60M", A::Press, 0, false, 200, 60},
      {"X10 left press", std::string("\x1b[M") + char(32) + char(32 + 12) + char(32 + 5), A::Press, 0, false,
       12, 5},
      {"X10 release", std::string("\x1b[M") + char(32 + 3) + char(33) + char(33), A::Release, 0, false, 1, 1},
      {"X10 drag with right", std::string("\x1b[M") + char(32 + 34) + char(40) + char(40), A::Motion, 2, true,
       8, 8},
      {"X10 wheel down", std::string("\x1b[M") + char(32 + 65) + char(40) + char(40), A::WheelDown, 0, false,
       8, 8},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = DecodeInput(c.bytes + "\x1b[A");
    ASSERT_EQ(d.kind, Decoded::Kind::Mouse) << testing::PrintToString(d);
    EXPECT_EQ(d.used, c.bytes.size());
    EXPECT_EQ(d.mouse.action, c.action);
    if (c.action != A::WheelUp && c.action != A::WheelDown) {
      EXPECT_EQ(d.mouse.button, c.button);
    }
    EXPECT_EQ(d.mouse.buttonHeld, c.held);
    // Only the legacy release leaves the button unsaid.
    EXPECT_EQ(d.mouse.anyButton, std::string_view(c.what) == "X10 release");
    EXPECT_EQ(d.mouse.col, c.col);
    EXPECT_EQ(d.mouse.row, c.row);
    // The Esc that starts a report waits for the rest; it never becomes the Esc key.
    ExpectPrefixesNeedMore(c.bytes);
  }
}

TEST(KeyDecoder, MalformedMouseReportsAreDropped) {
  for (std::string_view bytes : {"\x1b[<0;5M", "\x1b[<0;5;5;5M", "\x1b[<;5;5M", "\x1b[<66;5;5M", "\x1b[<3;5;5M",
                                 "\x1b[<128;5;5M", "\x1b[<0:1;5;5M", "\x1b[<0;5;5x"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    const Decoded d = DecodeInput(bytes);
    EXPECT_EQ(d.kind, Decoded::Kind::Ignored);
    EXPECT_EQ(d.used, bytes.size());
  }
}

// What a run of bytes that arrived in one read comes to, each wait for more bytes taken as
// over (as the caller does when nothing more comes): key texts, "mouse" for a report.
std::vector<std::string> DecodeRead(std::string_view bytes, platform::KeyFamily family) {
  std::vector<std::string> seen;
  while (!bytes.empty()) {
    Decoded d = DecodeInput(bytes, family);
    if (d.kind == Decoded::Kind::NeedMore) d = DecodeTimedOut(bytes, family);
    if (d.used == 0) {
      ADD_FAILURE() << "no progress";
      break;
    }
    if (d.kind == Decoded::Kind::Key) seen.push_back(d.key);
    if (d.kind == Decoded::Kind::Mouse) seen.push_back("mouse");
    bytes.remove_prefix(d.used);
  }
  return seen;
}

// Esc and the key after it arriving together (a slow link, a multiplexer): Esc Esc is two
// Escs everywhere; Esc and a whole key sequence is Esc and that key where the family never
// sends Alt that way (xterm's puts modifiers into the parameters), and the ignored Alt form
// where it does (rxvt, the Linux console); Esc and a character is that character's Alt form.
TEST(KeyDecoder, EscAndTheKeyAfterItInOneRead) {
  using platform::KeyFamily;
  const std::string esc = "\x1b";
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> xterm;
    std::vector<std::string> altPrefixed;  // rxvt and the Linux console
  } cases[] = {
      {"Esc Esc", "\x1b\x1b", {esc, esc}, {esc, esc}},
      {"Esc Esc Esc", "\x1b\x1b\x1b", {esc, esc, esc}, {esc, esc, esc}},
      {"Esc Down", "\x1b\x1b[B", {esc, keys::kDown}, {}},
      {"Esc application Down", "\x1b\x1bOB", {esc, keys::kDown}, {}},
      {"Esc F5", "\x1b\x1b[15~", {esc, F(5)}, {}},
      {"Esc Esc Up", "\x1b\x1b\x1b[A", {esc, esc, keys::kUp}, {esc}},
      {"Esc Enter", "\x1b\r", {}, {}},
      {"Esc x", "\x1bx", {}, {}},
      {"Esc Esc x", "\x1b\x1bx", {esc}, {esc}},
      {"Esc then a mouse report", "\x1b\x1b[<0;12;5M", {esc, "mouse"}, {"mouse"}},
      {"Down Esc", "\x1b[B\x1b", {keys::kDown, esc}, {keys::kDown, esc}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeRead(c.bytes, KeyFamily::Xterm), c.xterm);
    EXPECT_EQ(DecodeRead(c.bytes, KeyFamily::Rxvt), c.altPrefixed);
    EXPECT_EQ(DecodeRead(c.bytes, KeyFamily::Linux), c.altPrefixed);
  }
  // Where Esc and a sequence is an Alt form, the second Esc waits for the rest.
  EXPECT_EQ(DecodeInput("\x1b\x1b", KeyFamily::Rxvt).kind, Decoded::Kind::NeedMore);
  EXPECT_EQ(DecodeInput("\x1b\x1b", KeyFamily::Xterm).key, esc);
}

// A read that ends inside a sequence, then the rest in the next read, as a terminal's
// reads really split: the caller keeps the bytes and asks again.
TEST(KeyDecoder, StreamOfMixedInputInAnySplit) {
  const std::string stream =
      "a\x1b[A\x1b[<0;3;4M\xc3\xa9\x1b[1;5A\x1bOP\x1b[<0;3;4m\x1b]11;x\a\r";
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    SCOPED_TRACE(split);
    std::string pending;
    std::vector<std::string> seen;
    for (std::string_view read : {std::string_view(stream).substr(0, split), std::string_view(stream).substr(split)}) {
      pending.append(read);
      for (;;) {
        if (pending.empty()) break;
        const Decoded d = DecodeInput(pending);
        if (d.kind == Decoded::Kind::NeedMore) break;
        ASSERT_GT(d.used, 0u);
        if (d.kind == Decoded::Kind::Key) seen.push_back(d.key);
        if (d.kind == Decoded::Kind::Mouse) seen.push_back(d.mouse.action == MouseReport::Action::Press ? "press" : "release");
        pending.erase(0, d.used);
      }
    }
    EXPECT_TRUE(pending.empty());
    const std::vector<std::string> expected = {"a", keys::kUp, "press", "\x82", keys::kF1, "release", "\r"};
    EXPECT_EQ(seen, expected);
  }
}

}  // namespace
