// Sorting names in byte order, fast for a large folder. Names of one folder tend to share a
// long beginning ("Long file name 00001.text", ...), where string compares spend their time
// on bytes every name has; the sort orders 16-byte integer keys taken after the beginning all
// names share (a large folder's by counting their bytes), and only names equal that far are
// compared further.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Where the names that `order` indexes come in byte order: the k-th is
// names[order[result[k]]], and equal names keep their order. For a caller that keeps
// something beside each index of `order`.
std::vector<std::size_t> PlacesInByteOrder(const std::vector<std::size_t>& order, const std::vector<std::string>& names);

// The names themselves in byte order.
void SortByBytes(std::vector<std::string>& names);

}  // namespace platform
