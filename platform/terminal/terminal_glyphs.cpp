// The glyph table. The alternate set is used only where the terminal's own set lacks a
// character and both smacs and rmacs exist; the letters are the VT100's, which acsc maps to
// the terminal's bytes.
#include "platform/terminal/terminal_glyphs.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

// The VT100 line-drawing letter of each character the alternate set can draw, and the letter
// of the single-line piece for the double and mixed ones (0: the same). The double-line
// letters are ncurses' own, which few descriptions hold.
struct Drawn {
  char32_t ch;
  char letter;
  char single;
};
constexpr Drawn kDrawn[] = {
    {U'\u2500', 'q', 0}, {U'\u2502', 'x', 0}, {U'\u250C', 'l', 0}, {U'\u2510', 'k', 0},
    {U'\u2514', 'm', 0}, {U'\u2518', 'j', 0}, {U'\u251C', 't', 0}, {U'\u2524', 'u', 0},
    {U'\u252C', 'w', 0}, {U'\u2534', 'v', 0}, {U'\u253C', 'n', 0},
    {U'\u2550', 'R', 'q'}, {U'\u2551', 'Y', 'x'}, {U'\u2554', 'C', 'l'}, {U'\u2557', 'B', 'k'},
    {U'\u255A', 'D', 'm'}, {U'\u255D', 'A', 'j'}, {U'\u2560', 'F', 't'}, {U'\u2563', 'G', 'u'},
    {U'\u2566', 'I', 'w'}, {U'\u2569', 'H', 'v'}, {U'\u256C', 'E', 'n'},
    {U'\u2552', 'l', 0}, {U'\u2553', 'l', 0}, {U'\u2555', 'k', 0}, {U'\u2556', 'k', 0},
    {U'\u2558', 'm', 0}, {U'\u2559', 'm', 0}, {U'\u255B', 'j', 0}, {U'\u255C', 'j', 0},
    {U'\u255E', 't', 0}, {U'\u255F', 't', 0}, {U'\u2561', 'u', 0}, {U'\u2562', 'u', 0},
    {U'\u2564', 'w', 0}, {U'\u2565', 'w', 0}, {U'\u2567', 'v', 0}, {U'\u2568', 'v', 0},
    {U'\u256A', 'n', 0}, {U'\u256B', 'n', 0},
    // Shades as the stipple, the full block, the arrows (DOS's triangles are its arrows).
    {U'\u2591', 'a', 0}, {U'\u2592', 'a', 0}, {U'\u2593', 'a', 0}, {U'\u2588', '0', 0},
    {U'\u2191', '-', 0}, {U'\u2193', '.', 0}, {U'\u2190', ',', 0}, {U'\u2192', '+', 0},
    {U'\u25B2', '-', 0}, {U'\u25BC', '.', 0}, {U'\u25C4', ',', 0}, {U'\u25BA', '+', 0},
    // The rest of the VT100's and the Teletype's symbols.
    {U'\u25C6', '`', 0}, {U'\u00B0', 'f', 0}, {U'\u00B1', 'g', 0}, {U'\u00B7', '~', 0},
    {U'\u2264', 'y', 0}, {U'\u2265', 'z', 0}, {U'\u03C0', '{', 0}, {U'\u2260', '|', 0},
    {U'\u00A3', '}', 0},
};

// The terminal's byte for a VT100 letter, 0 where acsc does not map it.
char AlternateByte(const std::string& pairs, char letter) {
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == letter) return pairs[i + 1];
  }
  return 0;
}

char AlternateFor(const std::string& pairs, char32_t ch) {
  for (const Drawn& d : kDrawn) {
    if (d.ch != ch) continue;
    if (const char byte = AlternateByte(pairs, d.letter); byte != 0) return byte;
    return d.single != 0 ? AlternateByte(pairs, d.single) : 0;
  }
  return 0;
}

}  // namespace

TerminalGlyphs::TerminalGlyphs(CodePage codePage, const HostCharset& charset, const AlternateSet& alternate) {
  const bool hasAlternate = !alternate.pairs.empty() && !alternate.enter.empty() && !alternate.leave.empty();
  for (int code = 0; code < 256; ++code) {
    const char32_t ch = GlyphOf(codePage, static_cast<std::uint8_t>(code));
    Glyph& g = glyphs_[static_cast<std::size_t>(code)];
    g.blank = ch == U' ';
    std::string bytes;
    if (!charset.Append(bytes, ch)) {
      const char drawn = hasAlternate ? AlternateFor(alternate.pairs, ch) : 0;
      bytes = drawn != 0 ? std::string(1, drawn) : std::string("?");
      g.alternate = drawn != 0;
      usesAlternate_ = usesAlternate_ || g.alternate;
    }
    g.size = static_cast<std::uint8_t>(std::min(bytes.size(), g.bytes.size()));
    std::copy_n(bytes.begin(), g.size, g.bytes.begin());
  }
  // Each code is shown as the first code that goes out alike.
  std::unordered_map<std::uint64_t, std::uint8_t> first;
  for (int code = 0; code < 256; ++code) {
    const Glyph& g = glyphs_[static_cast<std::size_t>(code)];
    std::uint64_t key = g.alternate ? 1 : 0;
    for (std::uint8_t i = 0; i < g.size; ++i) key = key << 8 | static_cast<unsigned char>(g.bytes[i]);
    key = key << 8 | g.size;
    shownAs_[static_cast<std::size_t>(code)] = first.try_emplace(key, static_cast<std::uint8_t>(code)).first->second;
  }
  if (usesAlternate_) {
    enterAlternate_ = alternate.enter;
    leaveAlternate_ = alternate.leave;
  }
}

}  // namespace platform
