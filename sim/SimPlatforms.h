#pragma once
// The platforms the simulated boot loaders can be: where each one's application region lies in
// flash, the code keyword that names its section in a firmware package, and the answer its boot
// loader gives when asked to identify itself. The simulator keeps this table apart from the
// program's, so that a test can hold the two against each other: a wrong entry on one side is not
// mirrored on the other.

#include <array>
#include <cstdint>

namespace sim {

inline constexpr int kSimPlatformCount = 256;

struct SimPlatform {
  int number = 0;  // 0 for an empty entry
  const char* code = "NO_PLATFORM";
  std::uint32_t appStart = 0;  // first word of the application region
  std::uint32_t appEnd = 0;    // last word of the application region, inclusive
  std::array<std::uint8_t, 8> signature{};

  bool real() const { return number != 0; }
  // One record per word of the application region.
  std::uint32_t recordCount() const { return appEnd < appStart ? 0 : (appEnd - appStart) / 4 + 1; }
};

// The entry of `number`; a number outside 0-255 takes the nearest end of the table.
const SimPlatform& SimPlatformOf(int number);

}  // namespace sim
