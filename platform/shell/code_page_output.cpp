/*
 * Single characters and blocks both go through xsputn, which converts them and writes at once, as
 * no put area is set.
 */
#include "platform/shell/code_page_output.h"

#include <string>
#include <string_view>

namespace platform {

std::streambuf::int_type CodePageOutput::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char byte = traits_type::to_char_type(ch);
  return xsputn(&byte, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize CodePageOutput::xsputn(const char* bytes, std::streamsize count) {
  const std::string text = charset_.Text(codePage_, std::string_view(bytes, static_cast<std::size_t>(count)));
  const auto size = static_cast<std::streamsize>(text.size());
  // The converted text can be longer than the input, so success reports the caller's own count; a
  // short write reports 0.
  return target_.sputn(text.data(), size) == size ? count : 0;
}

}  // namespace platform
