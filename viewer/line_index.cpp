#include "viewer/line_index.h"

#include <new>

#include "platform/base/errors.h"

namespace lumavex {

LineIndex NewLineIndex() {
  LineIndex index;
  try {
    index.lineStart.assign(kMaxLines, 0);
  } catch (const std::bad_alloc&) {
    platform::Raise(platform::err::kOutOfMemory);
  }
  return index;
}

void BuildLineIndex(platform::Dos& dos, LineIndex& index) {
  // The starts come from the line reading itself, so each is where the reading of the
  // previous line really stopped.
  index.lineCount = static_cast<std::int16_t>(dos.LineStarts(kViewFileNumber, index.lineStart.data(), kMaxLines));
  if (!dos.Eof(kViewFileNumber)) platform::Raise(platform::err::kSubscriptOutOfRange);
}

}  // namespace lumavex
