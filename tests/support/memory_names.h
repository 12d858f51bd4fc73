// The hash that names the alias memory's files (64-bit FNV-1a, as 16 hex digits), for tests
// that place a memory where an earlier program put it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

inline std::string MemoryHash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
  return name;
}

}  // namespace testing_support
