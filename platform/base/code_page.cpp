// The code pages' tables, built at compile time from the upper halves that
// code_page_tables.h holds (made from the C library's iconv) and the screen's pictures of the
// control range, which are the same in every code page.
#include "platform/base/code_page.h"

#include <algorithm>
#include <utility>

#include "platform/base/code_page_tables.h"
#include "platform/base/utf8.h"

namespace platform {

namespace {

using Tables = CodePage::Tables;

constexpr std::array<char32_t, 32> kControlPictures = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t kHouse = U'\u2302';  // 7Fh
constexpr char32_t kUndefined = U'\uFFFD';

// Characters that users type for a glyph although another code point is its usual name: the
// Greek beta for the sharp s, the Greek mu for the micro sign, the ohm sign for the omega,
// the empty-set and element-of symbols for the phi and the epsilon (as the PC's font draws
// them). Each counts where the code page holds the character and not the look-alike itself.
constexpr std::array<std::pair<char32_t, char32_t>, 7> kLookAlikes = {{
    {U'\u03B2', U'\u00DF'}, {U'\u03BC', U'\u00B5'}, {U'\u2126', U'\u03A9'}, {U'\u2205', U'\u03C6'},
    {U'\u03D5', U'\u03C6'}, {U'\u2208', U'\u03B5'}, {U'\u220A', U'\u03B5'},
}};

// The reverse table's entry for ch (const or not, as the tables are), none outside its ranges.
template <class T>
constexpr auto* Slot(T& t, char32_t ch) {
  if (ch < Tables::kLowEnd) return &t.fromLow[ch];
  if (ch >= Tables::kSymbolsStart && ch < Tables::kSymbolsEnd) return &t.fromSymbols[ch - Tables::kSymbolsStart];
  return static_cast<decltype(&t.fromLow[0])>(nullptr);
}

constexpr std::uint8_t Find(const Tables& t, char32_t ch) {
  const auto* slot = Slot(t, ch);
  return slot != nullptr ? *slot : 0;
}

// Claims ch for byte unless an earlier entry holds it. A character outside the covered
// ranges would be lost: that stops the build.
constexpr void Claim(Tables& t, char32_t ch, std::uint8_t byte) {
  std::uint8_t* slot = Slot(t, ch);
  if (slot == nullptr) throw "a code page character lies outside the reverse table's ranges";
  if (*slot == 0) *slot = byte;
}

constexpr Tables Build(const code_page_tables::UpperHalf& half) {
  Tables t;
  t.number = half.number;
  for (int b = 0; b < 0x80; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    t.characters[byte] = b < 0x20 ? kControlPictures[byte] : b == 0x7F ? kHouse : static_cast<char32_t>(b);
    t.upper[byte] = b >= 'a' && b <= 'z' ? static_cast<std::uint8_t>(b - 'a' + 'A') : byte;
  }
  for (int i = 0; i < 0x80; ++i) {
    t.characters[0x80 + i] = half.characters[i];
    t.upper[0x80 + i] = half.upper[i];
  }
  // The upper half first, so that a character it holds is found there and not at its
  // picture in the control range; 00h draws a blank, but a typed space is 20h.
  for (int i = 0; i < 0x80; ++i) {
    if (half.characters[i] != kUndefined) Claim(t, half.characters[i], static_cast<std::uint8_t>(0x80 + i));
  }
  for (int b = 1; b < 0x20; ++b) Claim(t, kControlPictures[b], static_cast<std::uint8_t>(b));
  Claim(t, kHouse, 0x7F);
  for (const auto& [alike, held] : kLookAlikes) {
    const std::uint8_t byte = Find(t, held);
    if (byte != 0) Claim(t, alike, byte);
  }
  return t;
}

template <std::size_t... I>
constexpr std::array<Tables, sizeof...(I)> BuildAll(std::index_sequence<I...>) {
  return {Build(code_page_tables::kUpperHalves[I])...};
}

constexpr auto kTables = BuildAll(std::make_index_sequence<code_page_tables::kUpperHalves.size()>());

constexpr std::array<int, kTables.size()> kNumbers = [] {
  std::array<int, kTables.size()> numbers{};
  for (std::size_t i = 0; i < kTables.size(); ++i) numbers[i] = kTables[i].number;
  return numbers;
}();
static_assert(std::is_sorted(kNumbers.begin(), kNumbers.end()));
static_assert(kNumbers[0] == 437);

}  // namespace

CodePage::CodePage() : tables_(&kTables[0]) {}

std::optional<CodePage> CodePage::OfNumber(int number) {
  for (const Tables& t : kTables) {
    if (t.number == number) return CodePage(&t);
  }
  return std::nullopt;
}

std::optional<CodePage> CodePage::Named(std::string_view text) {
  if (text.empty()) return CodePage();
  for (const Tables& t : kTables) {
    if (text == std::to_string(t.number)) return CodePage(&t);
  }
  return std::nullopt;
}

std::span<const int> CodePage::Known() { return kNumbers; }

std::string CodePage::KnownText() {
  std::string text;
  for (const int number : kNumbers) {
    if (!text.empty()) text += ", ";
    text += std::to_string(number);
  }
  return text;
}

std::optional<std::uint8_t> CodePage::Byte(char32_t ch) const {
  if (ch < 0x80) return static_cast<std::uint8_t>(ch);
  const std::uint8_t byte = Find(*tables_, ch);
  if (byte == 0) return std::nullopt;
  return byte;
}

std::string CodePage::Text(std::string_view bytes) const {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      AppendUtf8(text, Character(byte));
    }
  }
  return text;
}

}  // namespace platform
