// The line rules of sequential input, byte by byte and written apart from the line reader, so
// that tests and fuzzers can hold the reader's fast paths against it: a CR ends a line and
// takes a following LF with it; an LF stays in the text, and so does a CR right after it;
// NULs are dropped; byte 26 ends the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct ModelReading {
  std::vector<std::int32_t> starts;  // 1-based positions
  std::vector<std::string> lines;    // the text of each line, without NULs and its line end
  std::int32_t endPosition = 0;      // where the reading ends
};

inline ModelReading ReadByLineRules(std::string_view b) {
  ModelReading r;
  std::size_t pos = 0;
  while (pos < b.size() && b[pos] != 26) {
    r.starts.push_back(static_cast<std::int32_t>(pos + 1));
    std::string& text = r.lines.emplace_back();
    bool afterLf = false;
    while (pos < b.size() && b[pos] != 26) {
      const char c = b[pos++];
      if (c == '\r' && !afterLf) {
        if (pos < b.size() && b[pos] == '\n') ++pos;
        break;
      }
      if (c != '\0') {
        text.push_back(c);
        afterLf = c == '\n';
      }
    }
  }
  r.endPosition = static_cast<std::int32_t>(pos + 1);
  return r;
}

}  // namespace testing_support
