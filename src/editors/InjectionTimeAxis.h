#pragma once
// The row axis of the correction map for the injection-time strategies (map types 0 and 1), and of
// the closed-loop learning grid: petrol injection times in µs.

#include <array>
#include <cstdint>

inline constexpr std::array<std::int32_t, 16> InjectionTimeAxis = {
    1500, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 10000, 12000, 14000, 16000, 18000, 22000, 24000, 30000};
