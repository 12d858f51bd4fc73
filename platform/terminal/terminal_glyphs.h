// How each of the 256 codes of the screen goes out to the terminal, made once at start: the
// code page's glyph in the terminal's character set; where the set lacks it, line drawing,
// shades, blocks and arrows from the terminal's alternate character set (terminfo's acsc,
// entered with smacs and left with rmacs), double lines as single ones where acsc has no
// double; anything else as '?'. Under UTF-8 every glyph is itself and the alternate set is
// never used.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/base/code_page.h"
#include "platform/base/host_charset.h"

namespace platform {

// The terminal's alternate character set, as terminfo gives it.
struct AlternateSet {
  std::string pairs;  // acsc: each VT100 line-drawing letter followed by the terminal's byte
  std::string enter;  // smacs
  std::string leave;  // rmacs
};

// How a byte is drawn: its character in the code page, 0 and 255 as a blank.
inline char32_t GlyphOf(CodePage codePage, std::uint8_t code) {
  return code == 255 ? U' ' : codePage.Character(code);
}

struct Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
  bool alternate = false;  // the bytes are shown with the alternate set entered
  bool blank = false;      // shows as a blank
};

class TerminalGlyphs {
 public:
  // Code page 437 in UTF-8.
  TerminalGlyphs() : TerminalGlyphs(CodePage()) {}
  explicit TerminalGlyphs(CodePage codePage, const HostCharset& charset = HostCharset(),
                          const AlternateSet& alternate = {});

  const Glyph& Of(std::uint8_t code) const { return glyphs_[code]; }
  // Whether two codes go out alike, so a cell need not be written again for the change.
  bool SameShown(std::uint8_t a, std::uint8_t b) const { return shownAs_[a] == shownAs_[b]; }

  // Some glyph is drawn from the alternate set.
  bool usesAlternate() const { return usesAlternate_; }
  const std::string& enterAlternate() const { return enterAlternate_; }
  const std::string& leaveAlternate() const { return leaveAlternate_; }

  // Appends the glyph of code, entering or leaving the alternate set first as it needs;
  // `alternate` is whether it is entered, and is kept up to date.
  void Append(std::string& out, std::uint8_t code, bool& alternate) const {
    const Glyph& g = glyphs_[code];
    if (g.alternate != alternate) {
      out += g.alternate ? enterAlternate_ : leaveAlternate_;
      alternate = g.alternate;
    }
    out.append(g.bytes.data(), g.size);
  }

 private:
  std::array<Glyph, 256> glyphs_{};
  std::array<std::uint8_t, 256> shownAs_{};
  bool usesAlternate_ = false;
  std::string enterAlternate_;
  std::string leaveAlternate_;
};

}  // namespace platform
