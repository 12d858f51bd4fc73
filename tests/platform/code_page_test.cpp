// Every code page against the C library: each byte 80h-FFh must be the character iconv(3)
// gives for it (U+FFFD where iconv refuses the byte), come back from that character, and
// upper-case by DOS's rule with the C library's capitals. A slip in a table (a row shifted, a
// character twice, a capital the code page does not hold) shows as a byte named here.
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/code_page.h"

namespace {

using platform::CodePage;

struct Known {
  int number;
  const char* iconvName;
  std::set<int> undefined;  // the bytes the code page leaves without a character
};

const Known kKnown[] = {
    {437, "IBM437", {}},
    {737, "CP737", {}},
    {775, "IBM775", {}},
    {850, "IBM850", {}},
    {852, "IBM852", {}},
    {855, "IBM855", {}},
    {857, "IBM857", {0xD5, 0xE7, 0xF2}},
    {858, "IBM858", {}},
    {860, "IBM860", {}},
    {861, "IBM861", {}},
    {863, "IBM863", {}},
    {865, "IBM865", {}},
    {866, "IBM866", {}},
    {869, "IBM869", {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x87, 0x93, 0x94}},
};

// The character iconv gives for one byte, nothing when it refuses the byte.
std::optional<char32_t> IconvCharacter(const char* name, std::uint8_t byte) {
  iconv_t cd = iconv_open("UTF-32LE", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv does not know " << name;
    return std::nullopt;
  }
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  const std::size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || sizeof out - outLeft != 4) return std::nullopt;
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(CodePage, EveryCodePageAgainstTheCLibrary) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  ASSERT_NE(utf8, nullptr);
  std::vector<int> numbers;
  for (const Known& known : kKnown) {
    SCOPED_TRACE("code page " + std::to_string(known.number));
    numbers.push_back(known.number);
    const std::optional<CodePage> page = CodePage::OfNumber(known.number);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->number(), known.number);
    for (int b = 0x80; b <= 0xFF; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      const std::optional<char32_t> want = IconvCharacter(known.iconvName, byte);
      EXPECT_EQ(!want, known.undefined.contains(b)) << "byte " << std::hex << b;
      const char32_t ch = page->Character(byte);
      if (!want) {
        EXPECT_EQ(ch, U'\uFFFD') << "byte " << std::hex << b;
        EXPECT_EQ(page->Upper(byte), byte);
        continue;
      }
      ASSERT_EQ(ch, *want) << "byte " << std::hex << b;
      EXPECT_EQ(page->Byte(ch), byte) << "byte " << std::hex << b;

      const auto capital = static_cast<char32_t>(towupper_l(static_cast<wint_t>(ch), utf8));
      const std::optional<std::uint8_t> capitalByte = page->Byte(capital);
      const std::uint8_t upper = page->Upper(byte);
      if (capital == ch) {
        EXPECT_EQ(upper, byte) << "byte " << std::hex << b << " is no small letter";
      } else if (capitalByte && page->Character(*capitalByte) == capital) {
        EXPECT_EQ(upper, *capitalByte) << "byte " << std::hex << b << " has its capital";
      } else {
        EXPECT_TRUE(upper == byte || (upper >= 'A' && upper <= 'Z'))
            << "byte " << std::hex << b << " becomes " << int{upper};
      }
    }
    for (int b = 0; b < 0x80; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      EXPECT_EQ(page->Character(byte), CodePage().Character(byte)) << "the control range is the screen's";
      EXPECT_EQ(page->Upper(byte), b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
    }
  }
  freelocale(utf8);
  EXPECT_EQ(std::vector<int>(CodePage::Known().begin(), CodePage::Known().end()), numbers);
}

// The pictures of the control range, and where characters that look like others go.
TEST(CodePage, ControlPicturesAndLookAlikes) {
  const CodePage cp437;
  const struct {
    std::uint8_t byte;
    char32_t ch;
  } pictures[] = {{0x00, U' '}, {0x01, U'\u263A'}, {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'},
                  {0x7F, U'\u2302'}};
  for (const auto& [byte, ch] : pictures) {
    EXPECT_EQ(cp437.Character(byte), ch) << int{byte};
    if (byte != 0) {
      EXPECT_EQ(cp437.Byte(ch), byte) << int{byte};
    }
  }
  EXPECT_EQ(cp437.Byte(U' '), 0x20);  // 00h draws a blank, a space is 20h
  // A character the upper half holds is found there, not at its picture: § is 15h in 437.
  EXPECT_EQ(cp437.Byte(U'\u00A7'), 0x15);
  EXPECT_EQ(CodePage::OfNumber(850)->Byte(U'\u00A7'), 0xF5);

  const struct {
    int page;
    char32_t ch;
    std::optional<std::uint8_t> byte;
  } cases[] = {
      {437, U'\u03B2', 0xE1},        // the Greek beta typed for the sharp s
      {437, U'\u03BC', 0xE6},        // the Greek mu for the micro sign
      {437, U'\u2126', 0xEA},        // the ohm sign for the omega
      {737, U'\u03B2', 0x99},        // where beta is a letter of its own, it is that letter
      {850, U'\u03B2', 0xE1},
      {866, U'\u03B2', std::nullopt},  // no sharp s to stand for
      {437, U'\u4E2D', std::nullopt},
      {437, U'\u0080', std::nullopt},  // a C1 control
      {437, U'\U0001F600', std::nullopt},
      {857, U'\uFFFD', std::nullopt},  // an undefined byte is not found again
      {866, U'\u0416', 0x86},          // Ж
      {858, U'\u20AC', 0xD5},          // the euro sign
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodePage::OfNumber(c.page)->Byte(c.ch), c.byte) << c.page << " U+" << std::hex << static_cast<std::uint32_t>(c.ch);
  }
}

// DOS's upper case where the rule has to choose: 437 as DOS and mtools give it, and a letter
// of each of the other families.
TEST(CodePage, UpperCaseByTheRule) {
  const struct {
    int page;
    const char* small;  // bytes of the code page
    const char* capital;
  } cases[] = {
      {437, "\x85\x83\xA0", "AAA"},                 // à â á
      {437, "\x88\x8A\x89", "EEE"},                 // ê è ë
      {437, "\x8B\x8C\x8D\xA1", "IIII"},            // ï î ì í
      {437, "\x93\x95\xA2\x96\x97\xA3\x98", "OOOUUUY"},  // ô ò ó û ù ú ÿ
      {437, "\x82\x81\x84\x86\x91\x87\x94\xA4", "\x90\x9A\x8E\x8F\x92\x80\x99\xA5"},  // é ü ä å æ ç ö ñ
      {437, "\xE5\xED", "\xE4\xE8"},                // σ φ
      {437, "\xE0\xE6\xE1\xE3\xEB\x9F", "\xE0\xE6\xE1\xE3\xEB\x9F"},  // α µ ß π δ ƒ stay
      {850, "\x85\xE1\xD5", "\xB7\xE1I"},           // à, ß stays, dotless i
      {852, "\x88\xA5", "\x9D\xA4"},                // ł ą
      {857, "\x8D\x69", "II"},                      // dotless i, and i as ASCII has it
      {866, "\xA0\xEF\xF1", "\x80\x9F\xF0"},        // а я ё
      {737, "\x98\xE1\xAA", "\x80\xEA\x91"},        // α ά ς (to sigma)
      {855, "\xA0\xA1", "\xA1\xA1"},                // а and А
  };
  for (const auto& c : cases) {
    const CodePage page = *CodePage::OfNumber(c.page);
    std::string upper;
    for (const char* p = c.small; *p != '\0'; ++p) upper += static_cast<char>(page.Upper(static_cast<std::uint8_t>(*p)));
    EXPECT_EQ(upper, c.capital) << "code page " << c.page << " " << c.small;
  }
}

TEST(CodePage, Settings) {
  EXPECT_EQ(CodePage::Named(""), CodePage());
  EXPECT_EQ(CodePage::Named("437"), CodePage());
  EXPECT_EQ(CodePage::Named("866")->number(), 866);
  for (const char* refused : {"862", "864", "0", "08", "850 ", " 850", "cp850", "IBM850", "-437", "4370"}) {
    EXPECT_FALSE(CodePage::Named(refused)) << refused;
  }
  EXPECT_EQ(CodePage::KnownText(), "437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 863, 865, 866, 869");
}

}  // namespace
