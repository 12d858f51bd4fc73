// The register block of the DOS call service: eight 16-bit words, loaded into the registers
// before the interrupt and stored back, flags included, after it.
#pragma once

#include <cstdint>

namespace platform {

struct RegisterBlock {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t bp = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
  std::uint16_t flags = 0;
};

inline constexpr std::uint16_t kCarryFlag = 0x0001;

}  // namespace platform
