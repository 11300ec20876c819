#pragma once
// The arithmetic of the correction map editor, apart from its window: the working copy of map page 0
// with the fractions that gradual steps leave, the steps themselves, where a live value lies on an
// axis, the lambda classes, and the limit and transition words of the limit rows.

#include <array>
#include <cstdint>
#include <functional>

#include "session/EcuSession.h"

constexpr int kMapSide = 16;
constexpr double kMapCellMinimum = -20.0;
constexpr double kMapCellMaximum = 200.0;

// [row][column]: row along the load (or injection-time) axis, column along the engine-speed axis.
using WorkingMapValues = std::array<std::array<double, kMapSide>, kMapSide>;

// The cells of page 0 as the grid shows them (-20..200).
void BytesToWorkingMap(const EcuSession& session, WorkingMapValues& map);
// Page 0 from the working map: each value truncated toward zero, its low 8 bits stored.
void WorkingMapToBytes(const WorkingMapValues& map, MapPage& page);

// Adds `step` percent to every selected cell; with `gradual`, the unselected cells up to four cells
// away take step x 1.4 / (2 x their distance), the largest magnitude where several reach one cell.
// Every value stays within -20..200.
using CellSelected = std::function<bool(int column, int row)>;
void StepCells(WorkingMapValues& map, const CellSelected& selected, double step, bool gradual);

// The row of a value on an axis: 0 below the first point, then up while the midpoint to the next point
// is below the value, so a value exactly on a midpoint stays in the lower row.
int LowerRowOnAxis(int value, const std::array<std::int32_t, kMapSide>& axis);
// The column the same way, except that a value exactly on a midpoint goes to the higher column.
int HigherColumnOnAxis(int value, const std::array<std::int32_t, kMapSide>& axis);

// The class a live lambda gives a cell: 1 rich (below 350), 2 (350..579), 3 lean (580 and up).
int LambdaClassOf(int lambda);

// Limits of the gas injection time per engine-speed point, µs.
inline constexpr std::array<int, kMapSide> LimitMaximum = {30000, 30000, 30000, 30000, 30000, 30000,
                                                           30000, 30000, 30000, 30000, 28000, 26000,
                                                           24000, 22000, 20000, 18000};
inline constexpr std::array<int, kMapSide> LimitMinimum = {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000,
                                                           5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000};
constexpr int kNoLimit = -1;
// A limit word after a step of ±500 µs at `column`: every word below 1 counts as no limit, so raising
// it starts at the minimum and lowering keeps it off; otherwise the result stays within the column's
// minimum and maximum, or is no limit when it falls below the minimum.
int SteppedLimit(int word, int step, int column);

// CNF2 words 2 and 3 from the two transition corrections (CNF2 0 and 1), 0.01 %.
struct TransitionSum {
  int sum;
  int half;
};
TransitionSum TransitionSumOf(int acceleration, int deceleration);
