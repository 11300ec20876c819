/*
 * Holds the arithmetic of one substitution curve, independent of any widget. Byte conversions move
 * between record bytes and percent values. The edit operations all act on the range from the first
 * to the last selected point and clamp to 0..100, except Interpolate, whose results lie between
 * two existing points. Drag works from the backup taken by TakeBackup, so the offset is measured
 * from where the drag began rather than accumulated; Step adds to the current points; SetValue
 * moves both copies so a later drag starts from the typed value. HitTestCurve maps a pointer to a
 * point index under either of two tie rules.
 */
#include "editors/SubstitutionCurve.h"

#include <algorithm>
#include <cmath>

namespace {

double ClampPercent(double value) {
  return std::clamp(value, kCurveMinimum, kCurveMaximum);
}

}  // namespace

double CurveValueOfByte(std::uint8_t byte) {
  // Bytes above 100 are clamped, so byte 150 reads as 100.
  return ClampPercent(byte);
}

std::uint8_t ByteOfCurveValue(double value) {
  // Truncates, then keeps the low 8 bits: 57.9 gives 57.
  return static_cast<std::uint8_t>(static_cast<int>(std::trunc(value)) & 0xFF);
}

int SubstitutionCurve::FirstSelected() const {
  for (int i = 0; i < kCurvePoints; ++i)
    if (selected[i]) return i;
  return -1;
}

int SubstitutionCurve::LastSelected() const {
  for (int i = kCurvePoints - 1; i >= 0; --i)
    if (selected[i]) return i;
  return -1;
}

void SubstitutionCurve::Drag(double offset) {
  const int first = FirstSelected();
  if (first < 0) return;
  // LastSelected is re-evaluated on each pass but cannot change, since the loop does not touch the
  // selection.
  for (int i = first; i <= LastSelected(); ++i) points[i].y = ClampPercent(backup[i].y + offset);
}

void SubstitutionCurve::Step(double step) {
  const int first = FirstSelected();
  if (first < 0) return;
  // The backup is not touched, so a following drag still starts from the pre-step values.
  for (int i = first; i <= LastSelected(); ++i) points[i].y = ClampPercent(points[i].y + step);
}

void SubstitutionCurve::SetValue(double value) {
  const int first = FirstSelected();
  if (first < 0) return;
  for (int i = first; i <= LastSelected(); ++i) {
    points[i].y = ClampPercent(value);
    backup[i].y = points[i].y;
  }
}

bool SubstitutionCurve::Interpolate() {
  const int first = FirstSelected();
  const int last = LastSelected();
  // Needs two distinct ends; no selection or a single selected point changes nothing.
  if (first < 0 || first == last) return false;
  const double span = points[last].x - points[first].x;
  // Two axis points at the same place give no line to lay the points on.
  if (span == 0.0) return false;
  const double rise = points[last].y - points[first].y;
  const double start = points[first].y;
  // The last point is excluded and the first maps onto itself. With ends at (1000, 20) and (3000,
  // 60), the point at x 2000 becomes 20 + 1000 × 40 / 2000 = 40.
  for (int i = first; i < last; ++i) points[i].y = start + (points[i].x - points[first].x) * rise / span;
  return true;
}

double SubstitutionCurve::Mean() const {
  const int first = FirstSelected();
  if (first < 0) return 0.0;
  const int last = LastSelected();
  double sum = 0.0;
  for (int i = first; i <= last; ++i) sum += points[i].y;
  // Unflagged points inside the range count too: flags on points 2 and 5 average four points.
  return sum / (last - first + 1);
}

std::pair<double, double> SubstitutionCurve::Band(double axisOrigin, double axisEnd) const {
  const int first = FirstSelected();
  if (first < 0) return {axisOrigin, axisOrigin};
  const int last = LastSelected();
  // The band edges fall halfway between neighbouring x values. The axis ends are used only at
  // points 0 and 15, where no neighbour exists.
  const double from = first == 0 ? axisOrigin : (points[first - 1].x + points[first].x) / 2;
  const double to = last == kCurvePoints - 1 ? axisEnd : (points[last].x + points[last + 1].x) / 2;
  return {from, to};
}

int HitTestCurve(const CurvePoints& points, TPunto pointer, double xTolerance, double yTolerance,
                 CurveHitRule rule) {
  int found = -1;
  double nearest = 0.0;
  for (int i = 0; i < kCurvePoints; ++i) {
    const double dx = std::abs(pointer.x - points[i].x);
    // The tolerances are strict: a point exactly xTolerance away does not qualify.
    if (dx >= xTolerance || std::abs(pointer.y - points[i].y) >= yTolerance) continue;
    if (rule == CurveHitRule::First) return i;
    // The strict comparison keeps the earlier of two points at equal x distance.
    if (found < 0 || dx < nearest) {
      found = i;
      nearest = dx;
    }
  }
  return found;
}
