/*
 * Draws a dial in two layers. DrawFace fits the arc into the control, then paints the background,
 * the coloured section bands, the ticks with their labels and the captions. DrawMoving paints the
 * pointer and the hub over the face, using the centre and radius that FitArc last stored. Setters
 * that alter the face call FaceChanged; the pointer and hub colours call Invalidate instead.
 * AngleOf maps a value to degrees through the scale's fraction, so the pointer, the sections and
 * the ticks all share one mapping.
 */
#include "components/AngularGauge.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace plat;

namespace {

// Multiplying by this turns degrees into radians.
constexpr double kDegrees = std::numbers::pi / 180.0;
// Pixels kept free on each side of the dial.
constexpr int kMargin = 3;

}  // namespace

AngularGauge::AngularGauge(QWidget* owner) : ScaledInstrument(owner) {}

void AngularGauge::SetArc(double startDegrees, double sweepDegrees) {
  if (startDegrees == startDegrees_ && sweepDegrees == sweepDegrees_) return;
  startDegrees_ = startDegrees;
  sweepDegrees_ = sweepDegrees;
  FaceChanged();
}

double AngularGauge::AngleOf(double value) const {
  // A fraction of 0 gives the start angle and 1 gives start plus sweep. With the default arc, 0.5
  // gives 225 - 135 = 90, the top of the dial.
  return startDegrees_ + sweepDegrees_ * Scale().Fraction(value);
}

void AngularGauge::SetSectionCount(int count) {
  // Shrinking the count drops the highest-numbered sections; growing it adds sections with default
  // values.
  count = std::clamp(count, 0, 16);
  if (count == SectionCount()) return;
  sections_.resize(std::size_t(count));
  FaceChanged();
}

double AngularGauge::SectionEnd(int number) const {
  if (number < 1 || number > SectionCount()) return 0;
  return sections_[std::size_t(number - 1)].end;
}

void AngularGauge::SetSectionEnd(int number, double end) {
  // The setters grow the list up to 16, while the getters answer 0 or clBlack for any number
  // beyond the count.
  if (number < 1 || number > 16) return;
  const bool grows = number > SectionCount();
  if (grows) sections_.resize(std::size_t(number));
  GaugeSection& section = sections_[std::size_t(number - 1)];
  // A section created by growing always triggers a redraw, even when the value it is given matches
  // its default.
  if (section.end == end && !grows) return;
  section.end = end;
  FaceChanged();
}

TColor AngularGauge::SectionColor(int number) const {
  if (number < 1 || number > SectionCount()) return clBlack;
  return sections_[std::size_t(number - 1)].color;
}

void AngularGauge::SetSectionColor(int number, TColor color) {
  if (number < 1 || number > 16) return;
  const bool grows = number > SectionCount();
  if (grows) sections_.resize(std::size_t(number));
  GaugeSection& section = sections_[std::size_t(number - 1)];
  if (section.color == color && !grows) return;
  section.color = color;
  FaceChanged();
}

void AngularGauge::SetLabel1(const QString& text) {
  if (text == label1_) return;
  label1_ = text;
  FaceChanged();
}

void AngularGauge::SetLabel2(const QString& text) {
  if (text == label2_) return;
  label2_ = text;
  FaceChanged();
}

void AngularGauge::SetMajorTickStep(double step) {
  if (step == majorStep_) return;
  majorStep_ = step;
  FaceChanged();
}

void AngularGauge::SetMinorTickCount(int count) {
  // The count is kept between 0 and 10.
  count = std::clamp(count, 0, 10);
  if (count == minorCount_) return;
  minorCount_ = count;
  FaceChanged();
}

void AngularGauge::SetTextColor(TColor color) {
  if (color == textColor_) return;
  textColor_ = color;
  FaceChanged();
}

void AngularGauge::SetPointerColor(TColor color) {
  if (color == pointerColor_) return;
  pointerColor_ = color;
  Invalidate();  // drawn over the face
}

void AngularGauge::SetTickColor(TColor color) {
  if (color == tickColor_) return;
  tickColor_ = color;
  FaceChanged();
}

void AngularGauge::SetHubColor(TColor color) {
  if (color == hubColor_) return;
  hubColor_ = color;
  Invalidate();  // drawn over the face
}

// The largest arc (with its centre) that fits the control: the arc's extent on the unit circle is
// found from its ends and the quarter points it passes.
void AngularGauge::FitArc(int width, int height) {
  // The box starts at 0 on every side, so the centre (0,0) is always inside it.
  double left = 0, right = 0, top = 0, bottom = 0;  // the centre is always inside
  const auto include = [&](double degrees) {
    // y is negated because screen y grows downward.
    const double x = std::cos(degrees * kDegrees), y = -std::sin(degrees * kDegrees);
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  };
  // Ordering the ends makes a negative sweep work too: the default 225 and -270 gives from -45 to
  // 225.
  const double from = std::min(startDegrees_, startDegrees_ + sweepDegrees_);
  const double to = std::max(startDegrees_, startDegrees_ + sweepDegrees_);
  include(from);
  include(to);
  // For -45 to 225 this adds 0, 90 and 180, so the box is x -1 to 1 and y -1 to about 0.707.
  for (double quarter = std::ceil(from / 90) * 90; quarter <= to; quarter += 90) include(quarter);
  // Room for the hub below a half arc.
  bottom = std::max(bottom, 0.12);
  top = std::min(top, -0.12);
  const double usableWidth = std::max(1, width - 2 * kMargin);
  const double usableHeight = std::max(1, height - 2 * kMargin);
  // The radius is the smaller of the two fits. For a 200 by 120 control with a 0 to 180 arc, the
  // box is x -1 to 1 and y -1 to 0.12; width gives 194 / 2 = 97 and height gives 114 / 1.12 ≈
  // 101.8, so the radius is 97.
  const double radius = std::min(usableWidth / (right - left), usableHeight / (bottom - top));
  // The stored radius is truncated and at least 1, but the centre below uses the unrounded radius.
  // In the example the centre comes out at x = 100 and y ≈ 102.7 before RoundPixel.
  radius_ = std::max(1, Trunc(radius));
  centre_.X = RoundPixel(kMargin + (usableWidth - radius * (right - left)) / 2 - radius * left);
  centre_.Y = RoundPixel(kMargin + (usableHeight - radius * (bottom - top)) / 2 - radius * top);
}

TPoint AngularGauge::PointAt(double angleDegrees, double radius) const {
  // sin is subtracted because screen y grows downward.
  return {RoundPixel(centre_.X + radius * std::cos(angleDegrees * kDegrees)),
          RoundPixel(centre_.Y - radius * std::sin(angleDegrees * kDegrees))};
}

void AngularGauge::DrawMoving(TCanvas& canvas) {
  const double radius = radius_;
  // This uses the same band formula as DrawFace, so the pointer tip stops 2 pixels inside the
  // section band.
  const int band = std::max(2, Trunc(radius / 9));
  const TPoint tip = PointAt(AngleOf(Position()), radius - band - 2);
  canvas.Pen().SetStyle(TPenStyle::psSolid);
  canvas.Pen().SetColor(pointerColor_);
  canvas.Pen().SetWidth(std::max(2, Trunc(radius / 30)));
  canvas.MoveTo(centre_.X, centre_.Y);
  canvas.LineTo(tip.X, tip.Y);
  const int hub = std::max(3, Trunc(radius / 12));
  canvas.Pen().SetWidth(1);
  canvas.Pen().SetColor(hubColor_);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(hubColor_);
  // The +1 makes the box 2 * hub + 1 pixels wide, centred on the centre pixel.
  canvas.Ellipse(centre_.X - hub, centre_.Y - hub, centre_.X + hub + 1, centre_.Y + hub + 1);
}

void AngularGauge::DrawFace(TCanvas& canvas) {
  TCanvasState saved(canvas);
  canvas.Lock();
  // The arc is fitted again on every face draw, so a resize is picked up here.
  FitArc(Width(), Height());
  FillBackground(canvas);
  canvas.Pen().SetStyle(TPenStyle::psSolid);
  const double radius = radius_;

  // Sections: a thick band just inside the rim.
  const int band = std::max(2, Trunc(radius / 9));
  canvas.Pen().SetWidth(band);
  for (const DrawnSpan& span : Scale().Spans(sections_)) {
    const double a0 = AngleOf(span.from), a1 = AngleOf(span.to);
    // Roughly one segment per 4 degrees, with at least 2: a 90 degree span gives 23 steps.
    const int steps = std::max(2, Trunc(std::abs(a1 - a0) / 4) + 1);
    std::vector<TPoint> arc;
    // A pen as wide as the band, drawn at radius - band / 2, puts the band's outer edge on the
    // rim.
    for (int i = 0; i <= steps; ++i) arc.push_back(PointAt(a0 + (a1 - a0) * i / steps, radius - band / 2.0));
    canvas.Pen().SetColor(span.color);
    canvas.Polyline(arc);
  }

  // Ticks and their labels.
  canvas.Pen().SetWidth(1);
  canvas.Pen().SetColor(tickColor_);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.Font().Assign(&Font());
  canvas.Font().SetColor(textColor_);
  const std::vector<double> ticks = Scale().MajorTicks(majorStep_);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const double angle = AngleOf(ticks[i]);
    const TPoint outer = PointAt(angle, radius), inner = PointAt(angle, radius - band - 4);
    canvas.MoveTo(inner.X, inner.Y);
    canvas.LineTo(outer.X, outer.Y);
    // Minor ticks go only between two major ticks, never after the last one.
    if (i + 1 < ticks.size() && minorCount_ > 0) {
      const double next = AngleOf(ticks[i + 1]);
      for (int m = 1; m <= minorCount_; ++m) {
        // With 4 minor ticks they sit at 1/5 to 4/5 of the way to the next major tick.
        const double minor = angle + (next - angle) * m / (minorCount_ + 1);
        const TPoint mo = PointAt(minor, radius), mi = PointAt(minor, radius - band);
        canvas.MoveTo(mi.X, mi.Y);
        canvas.LineTo(mo.X, mo.Y);
      }
    }
    const QString label = InstrumentScale::TickLabel(ticks[i]);
    // The label's centre is pulled inward past the tick by 0.7 of its text height.
    const TPoint at = PointAt(angle, radius - band - 6 - canvas.TextHeight(label) * 0.7);
    canvas.TextOut(at.X - canvas.TextWidth(label) / 2, at.Y - canvas.TextHeight(label) / 2, label);
  }

  // Captions: inside the arc, one above and one below the hub; both above it on a half dial.
  const bool halfDial = std::abs(sweepDegrees_) <= 180;
  const auto caption = [&](const QString& text, double offset) {
    if (text.isEmpty()) return;
    canvas.TextOut(centre_.X - canvas.TextWidth(text) / 2,
                   RoundPixel(centre_.Y + offset - canvas.TextHeight(text) / 2.0), text);
  };
  // On a half dial both captions sit above the hub, at -0.38 and -0.2 of the radius. On a larger
  // sweep label1 sits above at -0.3 and label2 below at +0.35.
  caption(label1_, halfDial ? -radius * 0.38 : -radius * 0.3);
  caption(label2_, halfDial ? -radius * 0.2 : radius * 0.35);

  canvas.Unlock();
}
