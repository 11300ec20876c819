/*
 * Holds the correction-map editor's arithmetic, with no widget involved. It converts page 0 to a
 * working grid of doubles and back, steps the selected cells with an optional falloff onto their
 * neighbours, and places live values on axes. It also holds the lambda-class, limit-step and
 * transition-sum rules.
 */
#include "editors/MapEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "session/MapPageRecords.h"

void BytesToWorkingMap(const EcuSession& session, WorkingMapValues& map) {
  for (int row = 0; row < kMapSide; ++row)
    for (int column = 0; column < kMapSide; ++column)
      map[row][column] = GetCorrectionCell(session, column, row);
}

void WorkingMapToBytes(const WorkingMapValues& map, MapPage& page) {
  for (int row = 0; row < kMapSide; ++row)
    for (int column = 0; column < kMapSide; ++column) {
      // Truncation goes toward zero: 12.9 stores 12, and -5.7 stores -5 as the byte 251.
      const auto whole = static_cast<int>(std::trunc(map[row][column]));
      page[static_cast<std::size_t>(row * kMapSide + column)] = static_cast<std::uint8_t>(whole & 0xFF);
    }
}

void StepCells(WorkingMapValues& map, const CellSelected& selected, double step, bool gradual) {
  // Increments are collected in `delta` and added once, so a neighbour reached from several
  // selected cells keeps the largest spread, not their sum. A selected cell always gets exactly
  // `step`.
  WorkingMapValues delta{};
  constexpr int kReach = 4;
  for (int column = 0; column < kMapSide; ++column) {
    for (int row = 0; row < kMapSide; ++row) {
      if (!selected(column, row)) continue;
      delta[row][column] = step;
      if (!gradual) continue;
      for (int c2 = std::max(0, column - kReach); c2 <= std::min(kMapSide - 1, column + kReach); ++c2)
        for (int r2 = std::max(0, row - kReach); r2 <= std::min(kMapSide - 1, row + kReach); ++r2) {
          if (selected(c2, r2)) continue;
          // Distance counts columns plus rows. With step 10, a cell one column away gets 10 x 1.4
          // / 2 = 7, a diagonal neighbour 3.5, and a cell four away both ways 0.875.
          const double spread = step * 1.4 / (2.0 * std::abs(column - c2) + 2.0 * std::abs(row - r2));
          if (std::abs(delta[r2][c2]) < std::abs(spread)) delta[r2][c2] = spread;
        }
    }
  }
  for (int row = 0; row < kMapSide; ++row)
    for (int column = 0; column < kMapSide; ++column)
      map[row][column] = std::clamp(map[row][column] + delta[row][column], kMapCellMinimum, kMapCellMaximum);
}

namespace {

int WalkAxis(int value, const std::array<std::int32_t, kMapSide>& axis, bool onMidpointGoesUp) {
  // With axis points 800 and 1200, the value 1000 sits on the midpoint: the lower walk stays at 0
  // and the higher walk moves to 1. The walk never passes index kMapSide - 1.
  if (value < axis[0]) return 0;
  int i = 0;
  while (i < kMapSide - 1) {
    const std::int32_t midpoint = (axis[i] + axis[i + 1]) / 2;
    if (midpoint < value || (onMidpointGoesUp && midpoint == value))
      ++i;
    else
      break;
  }
  return i;
}

}  // namespace

int LowerRowOnAxis(int value, const std::array<std::int32_t, kMapSide>& axis) {
  return WalkAxis(value, axis, false);
}

int HigherColumnOnAxis(int value, const std::array<std::int32_t, kMapSide>& axis) {
  return WalkAxis(value, axis, true);
}

int LambdaClassOf(int lambda) {
  if (lambda < 350) return 1;
  if (lambda < 580) return 2;
  return 3;
}

int SteppedLimit(int word, int step, int column) {
  const int minimum = LimitMinimum[column];
  const int maximum = LimitMaximum[column];
  // Word 0 stepped by +500 becomes 5000, the minimum. Stepped by -500, it stays at kNoLimit.
  if (word < 1) return step > 0 ? minimum : kNoLimit;
  const int stepped = word + step;
  // 5200 - 500 = 4700 is below 5000, so the result is no limit. At column 10, 27800 + 500 clamps
  // to 28000.
  if (step < 1) return stepped < minimum ? kNoLimit : stepped;
  return std::clamp(stepped, minimum, maximum);
}

TransitionSum TransitionSumOf(int acceleration, int deceleration) {
  // Corrections -300 and 1000 give a sum of 1300 and a half of 650. Two zeros give 500 and 250.
  const int sum = std::clamp(std::abs(acceleration) + std::abs(deceleration), 500, 6000);
  return {sum, sum / 2};
}
