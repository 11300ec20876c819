#pragma once
// Conversions to 32-bit integers that never leave the integer range: drawing code and the value
// boxes turn reals from user settings into pixel counts and integer values, and a NaN or a huge
// value must not become undefined behaviour.

#include <cmath>
#include <cstdint>
#include <limits>

namespace plat {

// Toward zero, saturating at the int32 limits; NaN gives 0.
inline std::int32_t Trunc(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// a * b / c with a 64-bit product, rounded half away from zero; -1 when c is 0 (the result the
// font-size conversions have always expected for a broken divisor). Saturates at the int32 limits.
inline std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  std::int64_t product = std::int64_t(a) * b;
  bool negative = (product < 0) != (c < 0);
  std::uint64_t magnitude = product < 0 ? std::uint64_t(-product) : std::uint64_t(product);
  std::uint64_t divisor = c < 0 ? std::uint64_t(-std::int64_t(c)) : std::uint64_t(c);
  std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
  if (negative) {
    return quotient > 2147483648ull ? std::numeric_limits<std::int32_t>::min()
                                    : static_cast<std::int32_t>(-std::int64_t(quotient));
  }
  return quotient > 2147483647ull ? std::numeric_limits<std::int32_t>::max()
                                  : static_cast<std::int32_t>(quotient);
}

}  // namespace plat
