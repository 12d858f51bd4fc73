// Byte-order sorting of names (see byte_order.h).
#include "platform/base/byte_order.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t kKeyBytes = 16;
// Fewer keys sort faster by comparing them than by counting their bytes.
constexpr std::size_t kRadixFrom = 2048;

// Where in `names` the k-th name to sort is: `order[k]`, or k itself when there is no order.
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

// Least significant byte first, one stable counting pass per key byte that is not the same
// in every key (names of one folder share many), all counts taken in one reading.
void RadixSort(std::vector<Key>& keys) {
  std::vector<std::array<std::uint32_t, 256>> counts(kKeyBytes);
  const auto byteOf = [](const Key& key, std::size_t byte) {
    return static_cast<unsigned>(((byte < 8 ? key.low : key.high) >> (8 * (byte % 8))) & 0xFF);
  };
  for (const Key& key : keys) {
    for (std::size_t byte = 0; byte < kKeyBytes; ++byte) ++counts[byte][byteOf(key, byte)];
  }
  std::vector<Key> spare(keys.size());
  for (std::size_t byte = 0; byte < kKeyBytes; ++byte) {
    std::array<std::uint32_t, 256>& slots = counts[byte];
    if (std::find(slots.begin(), slots.end(), keys.size()) != slots.end()) continue;
    std::uint32_t next = 0;
    for (std::uint32_t& slot : slots) next += std::exchange(slot, next);
    for (const Key& key : keys) spare[slots[byteOf(key, byte)]++] = key;
    keys.swap(spare);
  }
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
  // Equal through the key: the bytes after it decide, then the place among the names.
  const auto byRest = [&names, rest](const Key& a, const Key& b) {
    const std::string& x = names[a.index];
    const std::string& y = names[b.index];
    if (x.size() > rest && y.size() > rest) {
      const int c = std::string_view(x).substr(rest).compare(std::string_view(y).substr(rest));
      if (c != 0) return c < 0;
    } else if (x.size() != y.size()) {
      return x.size() < y.size();
    }
    return a.place < b.place;
  };
  if (keys.size() < kRadixFrom) {
    std::sort(keys.begin(), keys.end(), [&byRest](const Key& a, const Key& b) {
      if (a.high != b.high) return a.high < b.high;
      if (a.low != b.low) return a.low < b.low;
      return byRest(a, b);
    });
    return keys;
  }
  RadixSort(keys);
  // The radix passes keep the place order among equal keys; only names that go on past
  // the key need their runs ordered further.
  for (std::size_t first = 0; first < keys.size();) {
    std::size_t end = first + 1;
    while (end < keys.size() && keys[end].high == keys[first].high && keys[end].low == keys[first].low) ++end;
    if (end - first > 1) std::sort(keys.begin() + static_cast<std::ptrdiff_t>(first), keys.begin() + static_cast<std::ptrdiff_t>(end), byRest);
    first = end;
  }
  return keys;
}

}  // namespace

std::vector<std::size_t> PlacesInByteOrder(const std::vector<std::size_t>& order, const std::vector<std::string>& names) {
  const std::vector<Key> keys = SortedKeys(names, order.data(), order.size());
  std::vector<std::size_t> places(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) places[k] = keys[k].place;
  return places;
}

void SortByBytes(std::vector<std::string>& names) {
  const std::vector<Key> keys = SortedKeys(names, nullptr, names.size());
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const Key& key : keys) sorted.push_back(std::move(names[key.index]));
  names = std::move(sorted);
}

}  // namespace platform
