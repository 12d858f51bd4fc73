// Closing on the way out of a failed operation.
#include "fileops/close_quietly.h"

#include "platform/base/errors.h"

namespace lumavex {

void CloseQuietly(platform::Dos& dos, std::initializer_list<int> numbers) {
  for (const int number : numbers) {
    if (number == 0) continue;
    try {
      dos.Close(number);
    } catch (const platform::RuntimeError&) {
    }
  }
}

}  // namespace lumavex
