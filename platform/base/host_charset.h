// The character set of the host's terminal, as the locale's LC_CTYPE names it: what the
// characters written to the terminal are encoded in, and what typed characters arrive in.
// UTF-8; a single-byte set (ISO-8859-x, KOI8-R, CP1251, ...), tabled from iconv once; or
// another multi-byte set (EUC-JP, GB18030, Big5), of which only ASCII is written, since its
// box and block characters are double width. The C/POSIX locale counts as UTF-8: it is what a
// container or an ssh session without a locale gives, on terminals that are UTF-8.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/code_page.h"

namespace platform {

class HostCharset {
 public:
  enum class Kind { Utf8, SingleByte, MultiByte };

  // UTF-8.
  HostCharset();
  // The locale's own: setlocale(LC_CTYPE, "") and its codeset, where the environment's
  // setting does not already say UTF-8 or C. LC_CTYPE alone, so that the numbers the settings
  // hold are read as they are written whatever the locale.
  static HostCharset FromLocale();
  // A codeset by the name nl_langinfo gives it ("ISO-8859-1", "KOI8-R"); one iconv does not
  // know is taken as UTF-8.
  static HostCharset OfCodeset(std::string_view codeset);

  Kind kind() const { return kind_; }

  // Appends ch as the terminal takes it; false, with nothing appended, where the set does not
  // hold it (beyond ASCII a multi-byte set other than UTF-8 holds nothing here).
  bool Append(std::string& out, char32_t ch) const;

  // One typed character from bytes that start with a byte from 80h up.
  struct Typed {
    enum class Kind { Char, NeedMore, Invalid };
    Kind kind = Kind::Invalid;
    char32_t ch = 0;
    std::size_t used = 0;  // Invalid: the bytes to drop; NeedMore: 0
  };
  Typed Decode(std::string_view bytes) const;

  // DOS text as the terminal shows it: ASCII (controls too) as it is, each byte of the upper
  // half as its character in the code page where this set holds it, else '?'.
  std::string Text(CodePage codePage, std::string_view bytes) const;

  struct Tables;

 private:
  Kind kind_ = Kind::Utf8;
  std::shared_ptr<const Tables> tables_;
};

}  // namespace platform
