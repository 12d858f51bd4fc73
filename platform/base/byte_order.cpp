// Byte-order sorting of names (see byte_order.h).
#include "platform/base/byte_order.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

constexpr std::size_t kKeyBytes = 16;

// The place of the k-th name to sort: `order[k]`, or k itself when there is no order.
std::size_t IndexAt(const std::size_t* order, std::size_t k) { return order != nullptr ? order[k] : k; }

// The bytes every name to sort begins with.
std::size_t SharedBeginning(const std::vector<std::string>& names, const std::size_t* order, std::size_t count) {
  if (count == 0) return 0;
  const std::string_view first = names[IndexAt(order, 0)];
  std::size_t shared = first.size();
  for (std::size_t k = 1; k < count && shared > 0; ++k) {
    const std::string_view name = names[IndexAt(order, k)];
    const std::size_t limit = std::min(shared, name.size());
    std::size_t n = 0;
    while (n < limit && name[n] == first[n]) ++n;
    shared = n;
  }
  return shared;
}

struct Key {
  std::uint64_t high;
  std::uint64_t low;
  std::uint32_t place;  // among the names to sort
  std::uint32_t index;  // in `names`
};

// 16 bytes of a name from `from`, big-endian, padded with zeros: no name holds a NUL, so a
// name that ends inside the key sorts before every longer one that agrees with it so far.
Key KeyOf(const std::string& name, std::size_t from, std::uint32_t place, std::uint32_t index) {
  unsigned char bytes[kKeyBytes] = {};
  if (from < name.size()) std::memcpy(bytes, name.data() + from, std::min(kKeyBytes, name.size() - from));
  std::uint64_t words[2] = {0, 0};
  for (std::size_t b = 0; b < kKeyBytes; ++b) words[b / 8] = (words[b / 8] << 8) | bytes[b];
  return {words[0], words[1], place, index};
}

// The keys of the names to sort, in the names' byte order.
std::vector<Key> SortedKeys(const std::vector<std::string>& names, const std::size_t* order, std::size_t count) {
  const std::size_t from = SharedBeginning(names, order, count);
  std::vector<Key> keys;
  keys.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    keys.push_back(KeyOf(names[IndexAt(order, k)], from, static_cast<std::uint32_t>(k),
                         static_cast<std::uint32_t>(IndexAt(order, k))));
  }
  const std::size_t rest = from + kKeyBytes;
  std::sort(keys.begin(), keys.end(), [&names, rest](const Key& a, const Key& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    // Equal through the key: the bytes after it decide, then the place among the names.
    const std::string& x = names[a.index];
    const std::string& y = names[b.index];
    if (x.size() > rest && y.size() > rest) {
      const int c = std::string_view(x).substr(rest).compare(std::string_view(y).substr(rest));
      if (c != 0) return c < 0;
    } else if (x.size() != y.size()) {
      return x.size() < y.size();
    }
    return a.place < b.place;
  });
  return keys;
}

}  // namespace

void SortByBytes(std::vector<std::size_t>& order, const std::vector<std::string>& names) {
  const std::vector<Key> keys = SortedKeys(names, order.data(), order.size());
  for (std::size_t k = 0; k < keys.size(); ++k) order[k] = keys[k].index;
}

void SortByBytes(std::vector<std::string>& names) {
  std::vector<Key> keys = SortedKeys(names, nullptr, names.size());
  // Each name moved straight to its place, cycle by cycle: no second table of names.
  for (std::size_t start = 0; start < keys.size(); ++start) {
    if (keys[start].index == start) continue;
    std::string held = std::move(names[start]);
    std::size_t to = start;
    for (;;) {
      const std::size_t from = keys[to].index;
      keys[to].index = static_cast<std::uint32_t>(to);  // in place now
      if (from == start) {
        names[to] = std::move(held);
        break;
      }
      names[to] = std::move(names[from]);
      to = from;
    }
  }
}

}  // namespace platform
