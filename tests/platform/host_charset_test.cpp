// The terminal's character set: which kind each codeset is, typed bytes back to the code
// page's, DOS text and the screen's glyphs in it, the alternate set where it lacks a glyph.
#include <iconv.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/base/code_page.h"
#include "platform/base/host_charset.h"
#include "platform/shell/code_page_output.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_glyphs.h"

namespace {

using platform::CodePage;
using platform::Decoded;
using platform::HostCharset;

CodePage Page(int number) { return *CodePage::OfNumber(number); }

// UTF-8 text in another codeset, by iconv itself.
std::string Encoded(const std::string& utf8, const char* codeset) {
  const iconv_t cd = iconv_open(codeset, "UTF-8");
  EXPECT_NE(cd, iconv_t(-1)) << codeset;
  std::string out(utf8.size() * 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  EXPECT_NE(iconv(cd, &in, &inLeft, &to, &toLeft), static_cast<std::size_t>(-1)) << utf8;
  iconv_close(cd);
  out.resize(out.size() - toLeft);
  return out;
}

// What typing text gives, key by key, in the code page's bytes ("" where dropped).
std::string Typed(const std::string& bytes, const HostCharset& charset, CodePage page) {
  std::string keys;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const Decoded d = platform::DecodeInput(rest, platform::KeyFamily::Xterm, page, charset);
    EXPECT_NE(d.kind, Decoded::Kind::NeedMore);
    if (d.kind == Decoded::Kind::NeedMore || d.used == 0) break;
    if (d.kind == Decoded::Kind::Key) keys += d.key;
    rest.remove_prefix(d.used);
  }
  return keys;
}

TEST(HostCharset, EachCodesetIsOfItsKind) {
  const struct {
    const char* codeset;
    HostCharset::Kind kind;
  } cases[] = {
      {"UTF-8", HostCharset::Kind::Utf8},
      {"utf8", HostCharset::Kind::Utf8},
      {"ANSI_X3.4-1968", HostCharset::Kind::Utf8},  // the C locale: terminals are UTF-8 there
      {"NO-SUCH-CODESET", HostCharset::Kind::Utf8},
      {"ISO-8859-1", HostCharset::Kind::SingleByte},
      {"ISO-8859-5", HostCharset::Kind::SingleByte},
      {"KOI8-R", HostCharset::Kind::SingleByte},
      {"CP1251", HostCharset::Kind::SingleByte},
      {"EUC-JP", HostCharset::Kind::MultiByte},
      {"GB18030", HostCharset::Kind::MultiByte},
      {"BIG5", HostCharset::Kind::MultiByte},
  };
  for (const auto& c : cases) EXPECT_EQ(HostCharset::OfCodeset(c.codeset).kind(), c.kind) << c.codeset;
}

TEST(HostCharset, TypedCharactersAreReadInTheTerminalsSet) {
  const struct {
    const char* codeset;
    int page;
    std::string typed;  // UTF-8, sent in the codeset
    std::string keys;   // the code page's bytes
  } cases[] = {
      {"KOI8-R", 866, "привет ЖЁ", "\xAF\xE0\xA8\xA2\xA5\xE2 \x86\xF0"},
      {"KOI8-R", 437, "Ж─", "\xC4"},  // 437 has no Ж; KOI8-R's 80h is a character, ─
      {"CP1251", 866, "Мир", "\x8C\xA8\xE0"},
      {"ISO-8859-1", 850, "Hélène à", "H\x82l\x8Ane \x85"},
      {"ISO-8859-5", 866, "Да", "\x84\xA0"},
      {"EUC-JP", 866, "Жあ", "\x86"},  // a character of two bytes, one the code page lacks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + " " + c.typed);
    EXPECT_EQ(Typed(Encoded(c.typed, c.codeset), HostCharset::OfCodeset(c.codeset), Page(c.page)), c.keys);
  }
}

TEST(HostCharset, C1BytesAndUnfinishedCharactersAreNoKeys) {
  const HostCharset latin1 = HostCharset::OfCodeset("ISO-8859-1");
  for (int byte = 0x80; byte < 0xA0; ++byte) {
    const Decoded d = platform::DecodeInput(std::string(1, static_cast<char>(byte)) + "x", platform::KeyFamily::Xterm,
                                            Page(437), latin1);
    EXPECT_EQ(d.kind, Decoded::Kind::Ignored) << byte;
    EXPECT_EQ(d.used, 1u) << byte;
  }
  const HostCharset eucJp = HostCharset::OfCodeset("EUC-JP");
  EXPECT_EQ(platform::DecodeInput("\xA7", platform::KeyFamily::Xterm, Page(866), eucJp).kind, Decoded::Kind::NeedMore);
  EXPECT_EQ(platform::DecodeTimedOut("\xA7", platform::KeyFamily::Xterm, Page(866), eucJp).kind,
            Decoded::Kind::Ignored);
}

TEST(HostCharset, LumavexWritesDosTextInTheTerminalsSet) {
  const struct {
    const char* codeset;
    int page;
    std::string dos;
    std::string shown;
  } cases[] = {
      {"ISO-8859-1", 850, "Lettre \x85 H\x82l\x8Ane \xC9", "Lettre \xE0 H\xE9l\xE8ne ?"},
      {"KOI8-R", 866, "C:\\\x8F\x88\x91\x9C\x8C\x80>\xC9\r\n", "C:\\\xF0\xE9\xF3\xF8\xED\xE1>\xA5\r\n"},
      {"EUC-JP", 866, "\x86 ok\t\x1b", "? ok\t\x1b"},
      {"UTF-8", 866, "\x86", "Ж"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codeset);
    std::ostringstream target;
    platform::CodePageOutput shown(*target.rdbuf(), Page(c.page), HostCharset::OfCodeset(c.codeset));
    std::ostream out(&shown);
    out << c.dos << std::flush;
    EXPECT_EQ(target.str(), c.shown);
  }
}

// xterm's acsc: no arrows, no block, no double lines.
const platform::AlternateSet kXtermAlternate{"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0",
                                             "\x1b(B"};

TEST(TerminalGlyphs, TheSetsOwnCharacterFirstThenTheAlternateSetThenAQuestionMark) {
  const struct {
    const char* codeset;
    platform::AlternateSet alternate;
    int page;
    std::uint8_t code;
    std::string bytes;
    bool alternateSet;
  } cases[] = {
      {"ISO-8859-1", kXtermAlternate, 850, 0x82, "\xE9", false},          // é
      {"ISO-8859-1", kXtermAlternate, 437, 0xC9, "l", true},              // ╔ as ┌: no double
      {"ISO-8859-1", {"lCqR", "\x0E", "\x0F"}, 437, 0xC9, "C", true},    // ╔ where acsc has it
      {"ISO-8859-1", {"lCqR", "\x0E", "\x0F"}, 437, 0xCD, "R", true},    // ═
      {"ISO-8859-1", kXtermAlternate, 437, 0xB0, "a", true},              // ░ as the stipple
      {"ISO-8859-1", kXtermAlternate, 437, 0xDB, "?", false},             // █: xterm has no block
      {"ISO-8859-1", {"0\xDB", "\x0E", "\x0F"}, 437, 0xDB, "\xDB", true},  // the terminal's own byte
      {"ISO-8859-1", kXtermAlternate, 437, 0xE3, "{", true},              // π
      {"ISO-8859-1", kXtermAlternate, 437, 0xF8, "\xB0", false},          // ° is Latin-1's own
      {"ISO-8859-1", kXtermAlternate, 866, 0x86, "?", false},             // Ж
      {"ISO-8859-1", {"", "", ""}, 437, 0xC4, "?", false},                // no alternate set
      {"KOI8-R", kXtermAlternate, 866, 0xC9, "\xA5", false},              // ╔ is KOI8-R's own
      {"KOI8-R", kXtermAlternate, 866, 0x86, "\xF6", false},              // Ж
      {"EUC-JP", kXtermAlternate, 866, 0x86, "?", false},
      {"EUC-JP", kXtermAlternate, 437, 0xB3, "x", true},                  // │
      {"UTF-8", kXtermAlternate, 437, 0xC9, "╔", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + " " + std::to_string(c.page) + " " + std::to_string(c.code));
    const platform::TerminalGlyphs glyphs(Page(c.page), HostCharset::OfCodeset(c.codeset), c.alternate);
    const platform::Glyph& g = glyphs.Of(c.code);
    EXPECT_EQ(std::string(g.bytes.data(), g.size), c.bytes);
    EXPECT_EQ(g.alternate, c.alternateSet);
  }
}

}  // namespace
