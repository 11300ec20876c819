#pragma once
// How far the closed-loop learning has come in a cell, as one of ten colours from white (never
// visited) to dark green (the cell's count has reached the iterations per cell).

#include <array>
#include <cstdint>

#include "platform/qt/Graphics.h"

constexpr int kLearningColours = 10;
extern const std::array<plat::TColor, kLearningColours> LearningPalette;

// The iterations per cell the colouring counts with: the settings byte brought into 10..250.
int LearningIterationsForColour(std::uint8_t iterations);
// The palette index of a cell's count: count * 10 / iterations, within 0..9.
int LearningColourIndex(std::uint8_t count, int iterations);
