/*
 * Maps a learning cell's visit count to one of ten palette colours, scaled by the
 * iterations-per-cell setting.
 */
#include "editors/LearningPalette.h"

#include <algorithm>

using plat::RGBColor;

const std::array<plat::TColor, kLearningColours> LearningPalette = {
    RGBColor(255, 255, 255), RGBColor(217, 255, 228), RGBColor(179, 255, 202), RGBColor(142, 255, 175),
    RGBColor(104, 255, 149), RGBColor(66, 255, 123),  RGBColor(29, 255, 96),   RGBColor(26, 255, 77),
    RGBColor(22, 255, 58),   RGBColor(6, 197, 31),
};

int LearningIterationsForColour(std::uint8_t iterations) {
  return std::clamp<int>(iterations, 10, 250);
}

int LearningColourIndex(std::uint8_t count, int iterations) {
  // Example: count 25 with 50 iterations gives 250 / 50 = 5; count 60 gives 12, clamped to 9. The
  // max(1, ...) keeps a zero iterations value from dividing by zero.
  return std::clamp(count * kLearningColours / std::max(1, iterations), 0, kLearningColours - 1);
}
