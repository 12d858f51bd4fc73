// The DOS code page: which character each byte is, on the screen, in names and from the
// keyboard, and how DOS upper-cases it. One value of the platform, 437 unless the host
// settings choose another; the screen, the names and the keyboard all take the same one.
//
// 00h-1Fh and 7Fh are the pictures the PC's screen draws for them (☺ ☻ ♥ ... ⌂) in every code
// page, 20h-7Eh ASCII, 80h-FFh the code page's own characters, U+FFFD where it leaves a byte
// undefined. The tables are flat arrays built at compile time, so a look-up is one load.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class CodePage {
 public:
  // Code page 437, DOS's own.
  CodePage();

  // The code page of that number, if the platform knows it.
  static std::optional<CodePage> OfNumber(int number);
  // The code page a setting's text names: its number in decimal; "" is 437.
  static std::optional<CodePage> Named(std::string_view text);
  // The numbers of every code page known, in ascending order.
  static std::span<const int> Known();
  // The same as text: "437, 737, ..., 869".
  static std::string KnownText();

  int number() const { return tables_->number; }

  // The character a byte stands for (00h a blank; the control range as its picture).
  char32_t Character(std::uint8_t byte) const { return tables_->characters[byte]; }
  // The byte of a character, if the code page holds it: ASCII as itself (controls too), the
  // pictures of the control range as their bytes 01h-1Fh and 7Fh where the upper half does not
  // hold the character too, and a few look-alikes of characters the code page holds (the Greek
  // beta for the sharp s, the ohm sign for the omega, ...).
  std::optional<std::uint8_t> Byte(char32_t ch) const;
  // DOS text as UTF-8: ASCII as it is (controls too), the upper half as the code page's
  // characters.
  std::string Text(std::string_view bytes) const;
  // DOS's upper case: a-z to A-Z; a small letter of the upper half to its capital where the
  // code page holds it, else to its unaccented capital where that is ASCII, else unchanged.
  std::uint8_t Upper(std::uint8_t byte) const { return tables_->upper[byte]; }

  friend bool operator==(const CodePage& a, const CodePage& b) { return a.tables_ == b.tables_; }

  // Everything one code page holds; the reverse look-up covers the only ranges that any code
  // page's characters come from.
  struct Tables {
    static constexpr char32_t kLowEnd = 0x500;            // U+0000..U+04FF: Latin, Greek, Cyrillic
    static constexpr char32_t kSymbolsStart = 0x2000;     // U+2000..U+26FF: punctuation, symbols,
    static constexpr char32_t kSymbolsEnd = 0x2700;       // box drawing, blocks, the pictures
    int number = 0;
    std::array<char32_t, 256> characters{};
    std::array<std::uint8_t, 256> upper{};
    std::array<std::uint8_t, kLowEnd> fromLow{};  // 0: not held
    std::array<std::uint8_t, kSymbolsEnd - kSymbolsStart> fromSymbols{};
  };

 private:
  explicit CodePage(const Tables* tables) : tables_(tables) {}
  const Tables* tables_;
};

}  // namespace platform
