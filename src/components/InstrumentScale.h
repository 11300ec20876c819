#pragma once
// What the painted instruments (dials, bars, linear gauges) share: the scale from a minimum to a
// maximum, where a value lands on it, the tick marks and their labels, and coloured sections.
//
// A value outside the scale is kept as it was set; it is clamped only where it is drawn, so a
// reading far beyond the end of a dial pins the pointer to that end.

#include <QString>
#include <cmath>
#include <vector>

#include "platform/IntConvert.h"
#include "platform/qt/Graphics.h"
#include "platform/qt/GraphicsCanvas.h"
#include "platform/qt/PaintBox.h"

// The nearest pixel, saturating like plat::Trunc.
inline int RoundPixel(double value) {
  return plat::Trunc(std::floor(value + 0.5));
}

// A coloured stretch of a scale, from the end of the previous section (or the minimum) to `end`.
struct GaugeSection {
  double end = 0;
  plat::TColor color = plat::clBlack;
};

// One stretch as drawn: both ends on the scale, in order.
struct DrawnSpan {
  double from = 0;
  double to = 0;
  plat::TColor color = plat::clBlack;
};

class InstrumentScale {
 public:
  double Min() const { return min_; }
  double Max() const { return max_; }
  // True when the range changed. A range whose ends are equal or reversed is kept but draws every
  // value at the minimum.
  bool SetRange(double min, double max);

  // `value` held within the scale (NaN counts as the minimum).
  double Clamp(double value) const;
  // Where a value lands, from 0 (minimum) to 1 (maximum), after clamping.
  double Fraction(double value) const;

  // The values of the major ticks: every `step` from the minimum to the maximum. A step of 0 or
  // below picks one (AutomaticStep).
  std::vector<double> MajorTicks(double step = 0) const;
  // The step MajorTicks picks by itself: ticks on both ends, about five intervals.
  static double AutomaticStep(double min, double max);
  // A round step (1, 2, 2.5 or 5 times a power of ten) giving at most `intervals` intervals.
  static double RoundStep(double span, int intervals);
  // A tick label: a whole number without decimals, other values with as few as needed (up to 3).
  static QString TickLabel(double value);

  // The sections as drawn: the ends sorted and clamped into the scale, each span starting where
  // the previous one ended; empty spans dropped. The sections themselves are not changed.
  std::vector<DrawnSpan> Spans(const std::vector<GaugeSection>& sections) const;

 private:
  double min_ = 0;
  double max_ = 100;
};

// The part of an instrument that does not move with its value (background, scale, sections,
// captions), kept as a picture: a new value then costs a copy and the moving part, not the text
// and shapes of the whole face. The face is drawn again when a setting in it was changed, or when
// the control's size, colour, font or enabled state no longer match the picture.
class InstrumentFace {
 public:
  // A setting drawn into the face changed.
  void Changed() { dirty_ = true; }
  // Whether the face must be drawn again for the control as it stands; when so, the picture is
  // sized for it and the caller draws it onto Canvas().
  bool Stale(const plat::TPaintBox& control);
  plat::TCanvas& Canvas() { return picture_.Canvas(); }
  // Copies the face onto the control's canvas: all of it, or the part within box.
  void CopyTo(plat::TCanvas& canvas);
  void CopyTo(plat::TCanvas& canvas, const QRect& box);

 private:
  struct Key {
    int width = -1, height = -1;
    plat::TColor color = 0;
    QString fontName;
    int fontSize = 0;
    plat::TColor fontColor = 0;
    plat::TFontStyles fontStyle = 0;
    bool enabled = true;
    friend bool operator==(const Key&, const Key&) = default;
  };
  plat::TBitmap picture_;
  Key key_;
  bool dirty_ = true;
};
