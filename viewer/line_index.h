// The line index of the viewer: where each line of file number 1 starts, as 1-based byte
// positions, so a page is one seek followed by sequential reads. The table has a fixed
// 16,384 entries allocated at once; entries above lineCount stay 0.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dos/dos.h"

namespace lumavex {

inline constexpr int kViewFileNumber = 1;
inline constexpr int kMaxLines = 16384;

struct LineIndex {
  std::vector<std::int32_t> lineStart;  // lineStart[i - 1] is the start of line i
  std::int16_t lineCount = 0;

  std::int32_t Start(int line) const { return lineStart[static_cast<std::size_t>(line - 1)]; }
};

// The zero-filled table; "Out of memory" when it cannot be had.
LineIndex NewLineIndex();

// One pass over file number 1, open for input at its start. Each line starts where the line
// reading of the previous one actually stopped, so lone CRs and NULs cannot shift later
// lines. Storing line 16,385 is "Subscript out of range".
void BuildLineIndex(platform::Dos& dos, LineIndex& index);

}  // namespace lumavex
