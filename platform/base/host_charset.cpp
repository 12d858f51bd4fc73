// The terminal's character set. A set is single-byte when iconv takes each byte alone (a
// character or none); it is then tabled both ways. The C1 controls (80h-9Fh in ISO-8859-x)
// are no characters: nothing is written as them and typed ones are dropped.
#include "platform/base/host_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/utf8.h"

namespace platform {

struct HostCharset::Tables {
  std::array<char32_t, 256> characters{};  // single-byte: each byte's character, 0 for none
  std::vector<std::pair<char32_t, std::uint8_t>> bytes;  // single-byte: sorted by character
  std::optional<iconv_t> decoder;  // multi-byte: the set to UTF-32LE

  ~Tables() {
    if (decoder) iconv_close(*decoder);
  }
};

namespace {

bool IsC1(char32_t ch) { return ch >= 0x80 && ch < 0xA0; }

// iconv on `in` into one character at most; the number of bytes taken and the character, or
// errno's reason when none came out.
struct Converted {
  std::size_t used = 0;
  char32_t ch = 0;
  int error = 0;
};
Converted ConvertOne(iconv_t cd, std::string_view in) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* from = const_cast<char*>(in.data());
  std::size_t fromLeft = in.size();
  unsigned char out[4];
  char* to = reinterpret_cast<char*>(out);
  std::size_t toLeft = sizeof out;
  Converted c;
  if (iconv(cd, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) c.error = errno;
  c.used = in.size() - fromLeft;
  if (toLeft == 0) {
    c.ch = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24));
    c.error = 0;
  } else if (c.error == 0) {
    c.error = EILSEQ;  // a shift sequence alone: nothing that counts as a character
  }
  return c;
}

bool IsUtf8Name(std::string_view codeset) {
  std::string name;
  for (const char c : codeset) {
    if (c != '-' && c != '_') name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return name == "UTF8";
}

// The locale name that LC_CTYPE takes from the environment, as setlocale reads it.
std::string CtypeSetting() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

// A locale name whose codeset part ("en_US.UTF-8@euro") is UTF-8.
bool NamesUtf8(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
  return IsUtf8Name(codeset);
}

HostCharset::Typed Invalid(std::size_t used) { return {HostCharset::Typed::Kind::Invalid, 0, used}; }
HostCharset::Typed NeedMore() { return {HostCharset::Typed::Kind::NeedMore, 0, 0}; }

bool Between(char c, int low, int high) {
  const int u = static_cast<unsigned char>(c);
  return u >= low && u <= high;
}

// UTF-8, with the ranges of the second byte that exclude overlong forms and surrogates. An
// ill-formed sequence drops the bytes read so far and leaves the offending byte.
HostCharset::Typed DecodeUtf8(std::string_view b) {
  const auto lead = static_cast<unsigned char>(b[0]);
  std::size_t length = 0;
  char32_t ch = 0;
  int low = 0x80;
  int high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    ch = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    ch = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    ch = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return Invalid(1);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == b.size()) return NeedMore();
    if (!Between(b[i], i == 1 ? low : 0x80, i == 1 ? high : 0xBF)) return Invalid(i);
    ch = (ch << 6) | (static_cast<unsigned char>(b[i]) & 0x3Fu);
  }
  return {HostCharset::Typed::Kind::Char, ch, length};
}

}  // namespace

HostCharset::HostCharset() = default;

HostCharset HostCharset::FromLocale() {
  // Loading a locale costs about a millisecond, a third of the way to the first frame. Where
  // the setting's own name says UTF-8, or names the C locale, the answer is UTF-8 whether or
  // not that locale is installed (one that is not falls back to C), so none is loaded.
  if (const std::string name = CtypeSetting(); name.empty() || name == "C" || name == "POSIX" || NamesUtf8(name)) {
    return HostCharset();
  }
  if (std::setlocale(LC_CTYPE, "") == nullptr) return HostCharset();
  return OfCodeset(nl_langinfo(CODESET));
}

HostCharset HostCharset::OfCodeset(std::string_view codeset) {
  HostCharset charset;
  if (IsUtf8Name(codeset) || codeset == "ANSI_X3.4-1968") return charset;
  const std::string name(codeset);
  const iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == iconv_t(-1)) return charset;  // iconv_open's own failure value
  auto tables = std::make_shared<Tables>();
  bool singleByte = true;
  for (int b = 0x80; b < 0x100 && singleByte; ++b) {
    const char byte = static_cast<char>(b);
    const Converted c = ConvertOne(cd, std::string_view(&byte, 1));
    if (c.error == EINVAL) singleByte = false;  // the lead byte of a longer character
    if (c.error == 0 && c.used == 1 && !IsC1(c.ch)) tables->characters[static_cast<std::size_t>(b)] = c.ch;
  }
  if (singleByte) {
    iconv_close(cd);
    for (int b = 0; b < 0x80; ++b) tables->characters[static_cast<std::size_t>(b)] = static_cast<char32_t>(b);
    for (int b = 0x80; b < 0x100; ++b) {
      const char32_t ch = tables->characters[static_cast<std::size_t>(b)];
      if (ch != 0) tables->bytes.emplace_back(ch, static_cast<std::uint8_t>(b));
    }
    std::sort(tables->bytes.begin(), tables->bytes.end());
    charset.kind_ = Kind::SingleByte;
  } else {
    tables->decoder = cd;
    charset.kind_ = Kind::MultiByte;
  }
  charset.tables_ = std::move(tables);
  return charset;
}

bool HostCharset::Append(std::string& out, char32_t ch) const {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
    return true;
  }
  switch (kind_) {
    case Kind::Utf8:
      AppendUtf8(out, ch);
      return true;
    case Kind::MultiByte:
      return false;
    case Kind::SingleByte: {
      const auto& bytes = tables_->bytes;
      const auto it = std::lower_bound(bytes.begin(), bytes.end(), std::make_pair(ch, std::uint8_t{0}));
      if (it == bytes.end() || it->first != ch) return false;
      out += static_cast<char>(it->second);
      return true;
    }
  }
  return false;
}

HostCharset::Typed HostCharset::Decode(std::string_view bytes) const {
  switch (kind_) {
    case Kind::Utf8:
      return DecodeUtf8(bytes);
    case Kind::SingleByte: {
      const char32_t ch = tables_->characters[static_cast<unsigned char>(bytes[0])];
      return ch == 0 ? Invalid(1) : Typed{Typed::Kind::Char, ch, 1};
    }
    case Kind::MultiByte: {
      constexpr std::size_t kLongest = 4;
      const Converted c = ConvertOne(*tables_->decoder, bytes.substr(0, kLongest));
      if (c.error == 0 && c.used > 0) {
        if (IsC1(c.ch)) return Invalid(c.used);
        return {Typed::Kind::Char, c.ch, c.used};
      }
      if (c.error == EINVAL && bytes.size() < kLongest) return NeedMore();
      return Invalid(std::max<std::size_t>(c.used, 1));
    }
  }
  return Invalid(1);
}

std::string HostCharset::Text(CodePage codePage, std::string_view bytes) const {
  if (kind_ == Kind::Utf8) return codePage.Text(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      text += c;
    } else if (!Append(text, codePage.Character(byte))) {
      text += '?';
    }
  }
  return text;
}

}  // namespace platform
