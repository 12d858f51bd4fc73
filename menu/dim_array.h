// An array that keeps the bounds it was dimensioned with, as the run time's arrays do:
// dimensioning again drops the old contents, and an index outside the bounds is error 9.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/errors.h"

namespace lumavex {

template <typename T>
class DimArray {
 public:
  void Redim(std::int16_t lower, std::int16_t upper) {
    lower_ = lower;
    items_.assign(upper >= lower ? static_cast<std::size_t>(upper - lower + 1) : 0, T{});
  }
  std::int16_t LBound() const { return lower_; }
  std::int16_t UBound() const { return static_cast<std::int16_t>(lower_ + static_cast<int>(items_.size()) - 1); }

  T& operator()(int index) {
    if (index < lower_ || index > UBound()) platform::Raise(platform::err::kSubscriptOutOfRange);
    return items_[static_cast<std::size_t>(index - lower_)];
  }
  const T& operator()(int index) const { return const_cast<DimArray&>(*this)(index); }

 private:
  std::int16_t lower_ = 0;
  std::vector<T> items_;
};

}  // namespace lumavex
