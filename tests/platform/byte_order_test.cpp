#include "platform/base/byte_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::PlacesInByteOrder;
using platform::SortByBytes;

// Folders whose names the 16-byte keys alone cannot order: a long shared beginning, names
// that end inside or right at the key, prefixes of each other, bytes from 80h (which sort
// after every ASCII byte), and names equal for more than a key's width after the beginning.
TEST(ByteOrder, SortsAsByteComparesOfWholeNamesDo) {
  const std::vector<std::vector<std::string>> folders = {
      {},
      {"ONLY.TXT"},
      {"b", "a", "ab", "", "ba", "aa"},
      {"Long file name 00010.text", "Long file name 00002.text", "Long file name 0001.text", "Long file name "},
      {"same sixteen byt", "same sixteen bytes", "same sixteen byt!", "same sixteen by"},
      {"prefix-0123456789abcdef-x", "prefix-0123456789abcdef-a", "prefix-0123456789abcdef", "prefix-0123456789abcdef-"},
      {"caf\xC3\xA9.txt", "cafe.txt", "caf~.txt", "CAF\x90.TXT", "CAFE.TXT"},
      {"\xFF", "\x7F", "\x80", "\x01"},
  };
  for (const std::vector<std::string>& folder : folders) {
    std::vector<std::string> expected = folder;
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> names = folder;
    SortByBytes(names);
    EXPECT_EQ(names, expected) << (folder.empty() ? "(empty)" : folder.front());
  }
}

// Enough names to be sorted by counting their key bytes rather than by comparing keys.
TEST(ByteOrder, ManyNamesWithALongSharedBeginning) {
  std::mt19937 random(7);
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) {
    // Shared beyond the key for some, differing inside it for others.
    std::string name = "Report of the quarter ";
    name += std::to_string(random() % 100);
    if (random() % 2 == 0) name += " (copy of the copy of the first draft) " + std::to_string(random() % 1000);
    names.push_back(name);
  }
  // Equal names keep their order here too.
  std::vector<std::size_t> order(names.size());
  std::iota(order.rbegin(), order.rend(), std::size_t{0});
  std::vector<std::size_t> expected(order.size());
  std::iota(expected.begin(), expected.end(), std::size_t{0});
  std::stable_sort(expected.begin(), expected.end(),
                   [&](std::size_t a, std::size_t b) { return names[order[a]] < names[order[b]]; });
  EXPECT_EQ(PlacesInByteOrder(order, names), expected);

  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  SortByBytes(names);
  EXPECT_EQ(names, sorted);
}

TEST(ByteOrder, PlacesOfEqualNamesKeepTheirOrder) {
  const std::vector<std::string> names = {"b", "a", "b", "a", "c", "a"};
  // Places in `order`, not indices of `names`.
  EXPECT_EQ(PlacesInByteOrder({5, 4, 3, 2, 1, 0}, names), (std::vector<std::size_t>{0, 2, 4, 3, 5, 1}));
  // Only the names indexed take part.
  EXPECT_EQ(PlacesInByteOrder({4, 0}, names), (std::vector<std::size_t>{1, 0}));
}

}  // namespace
