/*
 * Implements the scale arithmetic the instruments share, and the cached face picture. Ticks use a
 * given step or one from AutomaticStep; values land on the scale through Clamp and Fraction; Spans
 * turns sections into ordered stretches to draw. InstrumentFace keys the picture on the control's
 * size, colour, font and enabled state. Stale compares that key and resizes the picture; the
 * caller then draws the face, and CopyTo puts it on the control.
 */
#include "components/InstrumentScale.h"

#include <algorithm>
#include <cmath>

bool InstrumentScale::SetRange(double min, double max) {
  if (min == min_ && max == max_) return false;
  min_ = min;
  max_ = max;
  return true;
}

double InstrumentScale::Clamp(double value) const {
  // The test !(max_ > min_) also catches equal, reversed and NaN ends.
  if (std::isnan(value) || !(max_ > min_)) return min_;
  return std::clamp(value, min_, max_);
}

double InstrumentScale::Fraction(double value) const {
  if (!(max_ > min_)) return 0;
  return (Clamp(value) - min_) / (max_ - min_);
}

double InstrumentScale::RoundStep(double span, int intervals) {
  if (!(span > 0) || intervals < 1) return 1;
  const double raw = span / intervals;
  // E.g. span 100 in 3 intervals: raw 33.3 and power 10; the first factor reaching it is 5, so the
  // step is 50.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (factor * power >= raw * (1 - 1e-9)) return factor * power;
  return 10 * power;
}

// A round step that puts ticks on both ends with four to ten intervals, the nearest to five; when
// none does, a round step of about five intervals.
double InstrumentScale::AutomaticStep(double min, double max) {
  const double span = max - min;
  // Candidates start two decades below the span. E.g. 0..100: step 20 gives exactly 5 intervals
  // with ticks on both ends, and it wins over 10 and 25.
  const double base = std::pow(10.0, std::floor(std::log10(span)) - 2);
  double best = 0;
  double bestDistance = 1e9;
  for (double power = base; power <= span; power *= 10) {
    for (double factor : {1.0, 2.0, 2.5, 5.0}) {
      const double step = factor * power;
      const double intervals = span / step, offset = min / step;
      // The small tolerances absorb floating-point error in the divisions.
      if (intervals < 4 - 1e-9 || intervals > 10 + 1e-9) continue;
      if (std::abs(intervals - std::round(intervals)) > 1e-6 || std::abs(offset - std::round(offset)) > 1e-6)
        continue;
      if (std::abs(intervals - 5) < bestDistance) best = step, bestDistance = std::abs(intervals - 5);
    }
  }
  return best > 0 ? best : RoundStep(span, 5);
}

std::vector<double> InstrumentScale::MajorTicks(double step) const {
  std::vector<double> ticks;
  if (!(max_ > min_)) return ticks;
  if (!(step > 0)) step = AutomaticStep(min_, max_);
  // A step so small that the ticks would merge draws none rather than thousands.
  if ((max_ - min_) / step > 200) return ticks;
  // The first tick is the first multiple of the step at or above the minimum. A value within
  // rounding of zero is stored as exactly 0.
  const double first = std::ceil(min_ / step - 1e-9) * step;
  for (int i = 0;; ++i) {
    const double value = first + i * step;
    if (value > max_ + step * 1e-9) break;
    ticks.push_back(std::abs(value) < step * 1e-9 ? 0.0 : value);
  }
  return ticks;
}

QString InstrumentScale::TickLabel(double value) {
  // E.g. 2.5 is not whole, but 25 is, so it gets one decimal: "2.5".
  for (int decimals = 0; decimals < 3; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    if (std::abs(value * scale - std::round(value * scale)) < 1e-6)
      return QString::number(value, 'f', decimals);
  }
  return QString::number(value, 'f', 3);
}

std::vector<DrawnSpan> InstrumentScale::Spans(const std::vector<GaugeSection>& sections) const {
  std::vector<DrawnSpan> spans;
  if (!(max_ > min_)) return spans;
  std::vector<GaugeSection> sorted = sections;
  // The stable sort keeps sections with equal ends in their given order. The first of them takes
  // the span; the later ones come out empty and are dropped.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const GaugeSection& a, const GaugeSection& b) { return a.end < b.end; });
  double from = min_;
  for (const GaugeSection& section : sorted) {
    // E.g. scale 0..100 with ends 120 and 30: sorted 30, 120, giving spans 0..30 and 30..100, with
    // 120 clamped.
    const double to = Clamp(section.end);
    if (to > from) spans.push_back({from, to, section.color});
    from = std::max(from, to);
  }
  return spans;
}

bool InstrumentFace::Stale(const plat::TPaintBox& control) {
  const plat::TFont& font = control.Font();
  const Key key{control.Width(), control.Height(), control.Color(), font.Name(),
                font.Size(),     font.Color(),     font.Style(),    control.isEnabled()};
  // The face is redrawn when marked changed or when any key field differs; either way the key is
  // stored and the mark cleared.
  if (!dirty_ && key == key_) return false;
  key_ = key;
  dirty_ = false;
  picture_.SetSize(key.width, key.height);
  return true;
}

void InstrumentFace::CopyTo(plat::TCanvas& canvas) {
  const plat::TRect all{0, 0, picture_.Width(), picture_.Height()};
  canvas.CopyRect(all, picture_.Canvas(), all);
}

void InstrumentFace::CopyTo(plat::TCanvas& canvas, const QRect& box) {
  if (box.isEmpty()) return;
  // QRect's right and bottom are the last pixel inside the box, so +1 gives the edge just past it.
  const plat::TRect part{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
  canvas.CopyRect(part, picture_.Canvas(), part);
}
