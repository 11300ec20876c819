#include "components/LinearGauge.h"

#include <QEvent>
#include <algorithm>

using namespace plat;

LinearGauge::LinearGauge(QWidget* owner) : ScaledInstrument(owner) {}

void LinearGauge::SetSections(const std::vector<GaugeSection>& sections) {
  const bool same = std::equal(
      sections.begin(), sections.end(), sections_.begin(), sections_.end(),
      [](const GaugeSection& a, const GaugeSection& b) { return a.end == b.end && a.color == b.color; });
  if (same) return;
  sections_ = sections;
  FaceChanged();
}

void LinearGauge::SetShowTickLabels(bool show) {
  if (show == showTickLabels_) return;
  showTickLabels_ = show;
  FaceChanged();
}

void LinearGauge::SetMajorTickStep(double step) {
  if (step == majorStep_) return;
  majorStep_ = step;
  FaceChanged();
}

void LinearGauge::SetTickColor(TColor color) {
  if (color == tickColor_) return;
  tickColor_ = color;
  FaceChanged();
}

void LinearGauge::SetPointerColor(TColor color) {
  if (color == pointerColor_) return;
  pointerColor_ = color;
  Invalidate();  // the pointer only
}

void LinearGauge::changeEvent(QEvent* event) {
  TPaintBox::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) Invalidate();
}

void LinearGauge::DrawMoving(TCanvas& canvas) {
  pointerX_ = band_.Left + RoundPixel((band_.Width() - 1) * Scale().Fraction(Position()));
  canvas.Pen().SetStyle(TPenStyle::psSolid);
  canvas.Pen().SetColor(isEnabled() ? pointerColor_ : clGray);
  canvas.Pen().SetWidth(3);
  canvas.MoveTo(pointerX_, 1);
  canvas.LineTo(pointerX_, band_.Bottom);
}

void LinearGauge::DrawFace(TCanvas& canvas) {
  TCanvasState saved(canvas);
  canvas.Lock();
  FillBackground(canvas);

  canvas.Font().Assign(&Font());
  canvas.Font().SetColor(tickColor_);
  const std::vector<double> ticks = Scale().MajorTicks(majorStep_);
  const int textHeight = showTickLabels_ ? canvas.TextHeight(QStringLiteral("0")) : 0;
  int widestLabel = 0;
  if (showTickLabels_)
    for (double tick : ticks)
      widestLabel = std::max(widestLabel, canvas.TextWidth(InstrumentScale::TickLabel(tick)));
  const int tickLength = 3;
  const int inset = std::max(3, widestLabel / 2 + 1);
  const int bandBottom = std::max(4, Height() - textHeight - tickLength - 3);
  band_ = {inset, std::max(1, bandBottom / 3), Width() - inset, bandBottom};
  const auto xOf = [&](double value) {
    return band_.Left + RoundPixel((band_.Width() - 1) * Scale().Fraction(value));
  };

  for (const DrawnSpan& span : Scale().Spans(sections_)) {
    canvas.Brush().SetColor(span.color);
    canvas.FillRect({xOf(span.from), band_.Top, xOf(span.to) + 1, band_.Bottom});
  }
  canvas.Pen().SetStyle(TPenStyle::psSolid);
  canvas.Pen().SetWidth(1);
  canvas.Pen().SetColor(tickColor_);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.Rectangle(band_.Left, band_.Top, band_.Right, band_.Bottom);
  for (double tick : ticks) {
    const int x = xOf(tick);
    canvas.MoveTo(x, band_.Bottom);
    canvas.LineTo(x, band_.Bottom + tickLength);
    if (showTickLabels_) {
      const QString label = InstrumentScale::TickLabel(tick);
      canvas.TextOut(x - canvas.TextWidth(label) / 2, band_.Bottom + tickLength + 1, label);
    }
  }

  canvas.Unlock();
}
