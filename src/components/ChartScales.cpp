#include "components/ChartScales.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace chart {

namespace {

// The TPS table is defined by these rows; every other entry is filled in by a monotone cubic
// (Hermite) interpolation through them, with weighted harmonic-mean slopes at the inner rows and
// shape-preserving one-sided slopes at both ends. Through these rows that gives a table that rises
// strictly and bends one way only (its steps shrink from 17.43 at the start to 0.00097 at the end),
// and it keeps the rows themselves exactly.
struct TpsRow {
  int index;
  double value;
};
constexpr TpsRow kTpsRows[] = {
    {0, 0.0},           {1, 17.4301793},    {2, 25.1867352},    {3, 31.3517214},    {4, 36.6928333},
    {5, 41.5074282},    {10, 61.3830329},   {20, 92.1692417},   {50, 162.4786772},  {100, 256.0529951},
    {200, 411.8826537}, {300, 545.5737392}, {400, 662.3222225}, {500, 762.8535414}, {600, 846.7000191},
    {700, 913.0595024}, {800, 961.1258854}, {900, 990.2457361}, {950, 997.559277},  {990, 999.9023785},
    {999, 999.9990279}, {1000, 1000.0},
};
constexpr int kTpsRowCount = int(sizeof(kTpsRows) / sizeof(kTpsRows[0]));

constexpr double EndSlope(double h0, double h1, double d0, double d1) {
  double slope = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
  if (slope * d0 <= 0) return 0;
  if (d0 * d1 < 0 && (slope < 0 ? -slope : slope) > 3 * (d0 < 0 ? -d0 : d0)) return 3 * d0;
  return slope;
}

constexpr std::array<double, 1001> BuildTpsTable() {
  constexpr int n = kTpsRowCount;
  double h[n - 1]{};
  double secant[n - 1]{};
  for (int k = 0; k < n - 1; ++k) {
    h[k] = kTpsRows[k + 1].index - kTpsRows[k].index;
    secant[k] = (kTpsRows[k + 1].value - kTpsRows[k].value) / h[k];
  }
  double slope[n]{};
  for (int k = 1; k < n - 1; ++k) {
    double w1 = 2 * h[k] + h[k - 1];
    double w2 = h[k] + 2 * h[k - 1];
    slope[k] = (w1 + w2) / (w1 / secant[k - 1] + w2 / secant[k]);
  }
  slope[0] = EndSlope(h[0], h[1], secant[0], secant[1]);
  slope[n - 1] = EndSlope(h[n - 2], h[n - 3], secant[n - 2], secant[n - 3]);

  std::array<double, 1001> table{};
  int k = 0;
  for (int i = 0; i <= 1000; ++i) {
    while (k < n - 2 && kTpsRows[k + 1].index <= i) ++k;
    double t = (i - kTpsRows[k].index) / h[k];
    if (t == 0) {
      table[i] = kTpsRows[k].value;
    } else if (t == 1) {
      table[i] = kTpsRows[k + 1].value;
    } else {
      double t2 = t * t, t3 = t2 * t;
      table[i] = (2 * t3 - 3 * t2 + 1) * kTpsRows[k].value + (t3 - 2 * t2 + t) * h[k] * slope[k] +
                 (-2 * t3 + 3 * t2) * kTpsRows[k + 1].value + (t3 - t2) * h[k] * slope[k + 1];
    }
  }
  return table;
}

}  // namespace

constinit const std::array<double, 1001> TablaEscalaTPS = BuildTpsTable();

double EscalaTPS(double t) {
  if (!(t >= 0.0 && t < 1000.0)) return t;
  int i = int(t);
  return TablaEscalaTPS[i] + (t - i) * (TablaEscalaTPS[i + 1] - TablaEscalaTPS[i]);
}

double EscalaTPSInversa(double s) {
  if (!(s >= 0.0 && s <= 1000.0)) return s;
  // The first interval [T[i], T[i+1]] that holds s: a value on an entry T[k] belongs to the
  // interval that ends there.
  auto first = std::lower_bound(TablaEscalaTPS.begin(), TablaEscalaTPS.end(), s);
  int i = std::clamp(int(first - TablaEscalaTPS.begin()) - 1, 0, 999);
  return i + (s - TablaEscalaTPS[i]) / (TablaEscalaTPS[i + 1] - TablaEscalaTPS[i]);
}

namespace {

template <typename Map>
double ClampedTps(double x, double origin, double end, Map map) {
  if (x < origin) return origin;
  if (x > end) return end;
  double t = (x - origin) * 1000.0 / (end - origin);
  return origin + (end - origin) * map(t) * 0.001;
}

}  // namespace

double TpsXFromX(double x, double origin, double end) {
  return ClampedTps(x, origin, end, EscalaTPS);
}

double XFromTpsX(double x, double origin, double end) {
  return ClampedTps(x, origin, end, EscalaTPSInversa);
}

double XScale::Position(double x, double width) const {
  switch (kind) {
    case XScaleKind::Logarithmic: {
      int n = Decades();
      double d = x - origin;
      if (!(d > 0)) return -1;
      return width * std::log10(std::pow(10.0, n) * d / (end - origin)) / n;
    }
    case XScaleKind::Tps:
      return width * (TpsXFromX(x, origin, end) - origin) / (end - origin);
    case XScaleKind::Linear:
      break;
  }
  return width * (x - origin) / (end - origin);
}

double XScale::Fraction(double x) const {
  switch (kind) {
    case XScaleKind::Logarithmic: {
      int n = Decades();
      double d = x - origin;
      if (!(d > 0)) return -1;
      return std::log10(std::pow(10.0, n) * d / (end - origin)) / n;
    }
    case XScaleKind::Tps:
      return (TpsXFromX(x, origin, end) - origin) / (end - origin);
    case XScaleKind::Linear:
      break;
  }
  return (x - origin) / (end - origin);
}

double XScale::ValueAt(double pixels, double width) const {
  switch (kind) {
    case XScaleKind::Logarithmic: {
      double decadeSpan = std::pow(10.0, Decades());
      return std::pow(decadeSpan, pixels / width) * (end - origin) / decadeSpan + origin;
    }
    case XScaleKind::Tps:
      return XFromTpsX(pixels * (end - origin) / width + origin, origin, end);
    case XScaleKind::Linear:
      break;
  }
  return pixels * (end - origin) / width + origin;
}

double LowestSetBit(double v) {
  if (!std::isfinite(v)) return 0.0;
  double whole = std::trunc(v);
  // Keep the low 32 bits of the integer part, as a 32-bit register would hold it.
  double wrapped = std::fmod(whole, 4294967296.0);
  if (wrapped < 0) wrapped += 4294967296.0;
  auto bits = static_cast<std::uint32_t>(wrapped);
  if (bits == 0) return 0.0;
  int position = 0;
  while ((bits & 1u) == 0) {
    bits >>= 1;
    ++position;
  }
  return position;
}

}  // namespace chart
