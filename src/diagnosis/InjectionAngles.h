#pragma once
// The injection angle words of `VID2`: each pulse of a cylinder in one word, its angle in the high
// byte (in 720/256 degree steps) and its time in the low byte (in 0.1 ms steps).

#include <array>
#include <cstdint>

namespace angles {

constexpr int kCylinders = 4;
constexpr int kPulses = 4;  // P0, P1, P2, then the gas injection

// The angle in whole degrees, truncated: 0 to 717.
constexpr int AngleOf(std::int16_t word) {
  return int(std::uint16_t(word) >> 8) * 720 / 256;
}
// The time in ms: 0 to 25.5.
constexpr double TimeOf(std::int16_t word) {
  return (std::uint16_t(word) & 0xFF) * 0.1;
}

// The word of each pulse (P0, P1, P2, gas) of each cylinder. The gas injection of cylinder 4 is the
// word right after cylinder 1's, as the ECU places it.
constexpr std::array<std::array<int, kPulses>, kCylinders> kAngleWords{{
    {64, 72, 80, 70},
    {65, 73, 81, 78},
    {66, 74, 82, 86},
    {67, 75, 83, 71},
}};

constexpr double kTimeBarEnd = 25;
constexpr double kAngleBarEnd = 720;

}  // namespace angles
