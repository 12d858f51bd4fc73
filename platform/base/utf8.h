// UTF-8, the encoding of the host's names and terminals.
#pragma once

#include <string>

namespace platform {

// A Unicode character appended in UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace platform
