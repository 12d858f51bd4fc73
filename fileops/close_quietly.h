// Giving back the file numbers of an operation that an error ended, so later operations find
// them free. The error being raised is the one reported: a second one met while closing is
// dropped.
#pragma once

#include <initializer_list>

#include "platform/dos/dos.h"

namespace lumavex {

// Numbers that were never opened (0 included) are skipped.
void CloseQuietly(platform::Dos& dos, std::initializer_list<int> numbers);

}  // namespace lumavex
