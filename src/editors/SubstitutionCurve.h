#pragma once
// One substitution curve as the curve editor edits it: 16 points in percent of fuel substituted, the
// copy a drag or a walk starts from, and the selected points. The selected range runs from the first
// to the last selected point; every point inside it takes part in a drag, a step, a typed value and
// the mean, whether flagged or not.

#include <array>
#include <cstdint>
#include <utility>

#include "components/ChartSeries.h"

constexpr int kCurvePoints = 16;
constexpr double kCurveMinimum = 0.0;
constexpr double kCurveMaximum = 100.0;

using CurvePoints = std::array<TPunto, kCurvePoints>;

// A record byte as a curve value (0..100), and a curve value as a record byte (truncated toward zero,
// low 8 bits).
double CurveValueOfByte(std::uint8_t byte);
std::uint8_t ByteOfCurveValue(double value);

struct SubstitutionCurve {
  CurvePoints points{};
  CurvePoints backup{};
  std::array<bool, kCurvePoints> selected{};

  // First and last selected point, -1 when none is.
  int FirstSelected() const;
  int LastSelected() const;
  bool AnySelected() const { return FirstSelected() >= 0; }
  void ClearSelection() { selected.fill(false); }
  void TakeBackup() { backup = points; }

  // Every point of the selected range at its backup value plus `offset`.
  void Drag(double offset);
  // Every point of the selected range plus `step`.
  void Step(double step);
  // Every point of the selected range, and its backup, at `value`.
  void SetValue(double value);
  // The points between the ends of the selected range on the straight line through the ends, in the
  // units of x. False, with nothing changed, when the ends are one point or share their x.
  bool Interpolate();
  // Mean y of the selected range; 0 when nothing is selected.
  double Mean() const;
  // The highlight band: from halfway to the point before the range (the axis origin for point 0) to
  // halfway to the point after it (the axis end for point 15); both ends at the origin when nothing
  // is selected.
  std::pair<double, double> Band(double axisOrigin, double axisEnd) const;
};

// Which point a pointer is over, within the tolerances in x and y: the first that qualifies, or
// the one nearest in x (the first of equals). -1 when none does.
enum class CurveHitRule { First, NearestInX };
int HitTestCurve(const CurvePoints& points, TPunto pointer, double xTolerance, double yTolerance,
                 CurveHitRule rule);
