#pragma once
// The value sequences the chart drawing walks: the values of an axis in its division steps, and the
// 1-2-...-9 steps of the decades of a logarithmic axis.

#include <algorithm>
#include <cmath>

#include "components/ChartSeries.h"

namespace chart {

// Calls fn(v) for v = lower end, lower end + step, ... while v does not exceed the upper end, with
// step = |b - a| / divisions. Counted by index, so rounding can never keep the walk going.
template <typename Fn>
void ForEachAxisValue(double a, double b, int divisions, Fn fn) {
  if (divisions <= 0) return;
  const double lo = std::min(a, b), hi = std::max(a, b);
  const double step = std::fabs(b - a) / divisions;
  for (int i = 0; i <= divisions; ++i) {
    double v = lo + i * step;
    if (v > hi) break;
    fn(v);
  }
}

// Walks a logarithmic axis of `decades` decades in units of its full span: fn(u, k) for the k-th
// step (1..9) of each decade, from 10^-decades up, then fn(1, 10) for the right end. The steps are
// a running sum of the decade's step, as the labels show them; the right end is exactly 1, so that
// its line and label sit on the end of the axis whatever the sum has gathered in rounding.
template <typename Fn>
void ForEachLogStep(int decades, Fn fn) {
  if (decades < 1) return;
  double step = std::pow(10.0, -decades);
  double u = step;
  for (int d = 0; d < decades; ++d) {
    for (int k = 1; k <= 9; ++k) {
      fn(u, k);
      u += step;
    }
    step *= 10;
  }
  fn(1.0, 10);
}

// Which steps of each decade carry a label, by the number of decades shown.
inline bool LogStepLabelled(int decades, int step) {
  switch (step) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 10:
      return true;
    case 3:
    case 8:
      return decades <= 3;
    default:
      return decades == 1;
  }
}

// Whether a series' own Y range can place anything: an empty or non-finite range has no mapping.
inline bool HasYRange(const ChartSeries& series) {
  double lo = series.EjeYOrigen(), hi = series.EjeYFin();
  return std::isfinite(lo) && std::isfinite(hi) && lo != hi;
}

}  // namespace chart
