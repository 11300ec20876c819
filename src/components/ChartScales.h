#pragma once
// The X scales of the XY charts (linear, logarithmic and the TPS scale) as mappings from an X value
// to a position across the plot width, and back. The grid, the series drawing, the ball cursor and
// the hit test all place X values through these functions; the Y axis is always linear.

#include <array>

namespace chart {

// The TPS shape: entry i is where, on a scale of 0 to 1000, the linear position i is drawn. It
// spreads the low end of the axis and compresses the high end.
extern const std::array<double, 1001> TablaEscalaTPS;

// The TPS mapping on the scale 0 to 1000, interpolating linearly between table entries; values
// outside 0..1000 (and NaN) come back unchanged.
double EscalaTPS(double t);
// Its inverse on the same scale; a value exactly on entry k (k >= 1) gives k.
double EscalaTPSInversa(double s);

// On an axis from origin to end: the X value at whose linear position x is drawn under the TPS
// scale, and the inverse. Both clamp x to the axis first, so the result lies between the ends.
double TpsXFromX(double x, double origin, double end);
double XFromTpsX(double x, double origin, double end);

enum class XScaleKind { Linear, Logarithmic, Tps };

// One chart's X axis as the drawing sees it.
struct XScale {
  double origin = 0.0;
  double end = 10.0;
  int divisions = 10;  // on the logarithmic scale, 10 per decade
  XScaleKind kind = XScaleKind::Linear;

  // Whole decades of the logarithmic scale.
  int Decades() const { return divisions / 10; }
  // Pixels from the left edge of a plot `width` pixels wide. A value with no logarithmic position
  // (at or left of the origin) gives -1, which every caller treats as outside.
  double Position(double x, double width) const;
  // The fraction of the plot width (0 left edge, 1 right edge); -1 where Position gives -1.
  double Fraction(double x) const;
  // The X value at `pixels` from the left edge of a plot `width` pixels wide.
  double ValueAt(double pixels, double width) const;
};

// The position (0 to 31) of the lowest set bit of v's integer part as a 32-bit value; 0 when the
// integer part is 0. Values beyond the 32-bit range keep their low 32 bits; NaN and infinities give
// 0.
double LowestSetBit(double v);

}  // namespace chart
