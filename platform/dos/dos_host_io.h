// Host write helper shared by the DOS layer's own files (the alias memory, the batch file's
// temporary): a write that goes on after signals and short writes until every byte is down.
#pragma once

#include <string_view>

namespace platform {

// False (with errno set) when the host took less than every byte.
bool WriteWhole(int fd, std::string_view bytes);

}  // namespace platform
