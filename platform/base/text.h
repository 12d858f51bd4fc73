// Text helpers that every layer shares.
#pragma once

#include <string_view>

namespace platform {

// The text without its leading and trailing characters that are in `blanks`. Each caller
// names its own blanks: DOS's command parsing, the forms' values and the program's names
// each count different characters as blanks.
constexpr std::string_view Trim(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace platform
