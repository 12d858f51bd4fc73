#include "viewer/line_index.h"

#include <new>

#include "platform/errors.h"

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
  std::int32_t nextStart = 1;
  index.lineCount = 0;
  while (!dos.Eof(kViewFileNumber)) {
    // Only what the line reading consumes matters here, not the line: a window of no
    // characters keeps a line of any length out of memory.
    dos.ReadLineWindow(kViewFileNumber, 1, 0);
    if (index.lineCount == kMaxLines) platform::Raise(platform::err::kSubscriptOutOfRange);
    ++index.lineCount;
    index.lineStart[static_cast<std::size_t>(index.lineCount - 1)] = nextStart;
    nextStart = dos.Position(kViewFileNumber);
  }
}

}  // namespace lumavex
