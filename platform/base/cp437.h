// Code page 437 under the names that the DOS names still call it by, until they take the
// platform's code page: the same tables as CodePage().
#pragma once

#include <cstdint>
#include <optional>

#include "platform/base/code_page.h"
#include "platform/base/utf8.h"

namespace platform {

inline char32_t Cp437ToUnicode(uint8_t code) { return CodePage().Character(code); }

inline std::optional<uint8_t> UnicodeToCp437(char32_t ch) { return CodePage().Byte(ch); }

}  // namespace platform
