/*
 * Implements the linear gauge: a straight band with sections, ticks and labels drawn into the
 * cached face, and a pointer drawn over it for each position. Setters that change the face call
 * FaceChanged; those that change only the pointer call Invalidate. DrawFace lays out band_ for the
 * orientation, and PixelOf and DrawMoving read that band later. The pointer therefore relies on a
 * face drawn for the current layout.
 */
#include "components/LinearGauge.h"

#include <QEvent>
#include <algorithm>

using namespace plat;

LinearGauge::LinearGauge(QWidget* owner) : ScaledInstrument(owner) {}

void LinearGauge::SetOrientation(GaugeOrientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  FaceChanged();
}

void LinearGauge::SetPointerStyle(GaugePointerStyle style) {
  if (style == pointerStyle_) return;
  pointerStyle_ = style;
  // The pointer style changes only the moving part, so the cached face is kept.
  Invalidate();
}

void LinearGauge::SetSections(const std::vector<GaugeSection>& sections) {
  // std::equal over both ranges also compares their lengths, so adding or removing a section
  // counts as a change.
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
  // A disabled gauge draws its pointer grey, and the face key holds the enabled state, so the
  // repaint lets both follow.
  if (event->type() == QEvent::EnabledChange) Invalidate();
}

int LinearGauge::PixelOf(double value) const {
  // Vertical values rise from the bottom: the minimum sits on the band's last row.
  if (orientation_ == GaugeOrientation::Vertical)
    return band_.Bottom - 1 - RoundPixel((band_.Height() - 1) * Scale().Fraction(value));
  // E.g. Left 10, band width 101, fraction 0.25: 10 + RoundPixel(25) = 35.
  return band_.Left + RoundPixel((band_.Width() - 1) * Scale().Fraction(value));
}

void LinearGauge::DrawMoving(TCanvas& canvas) {
  const bool vertical = orientation_ == GaugeOrientation::Vertical;
  const int along = PixelOf(Position());
  (vertical ? pointerY_ : pointerX_) = along;
  canvas.Pen().SetStyle(TPenStyle::psSolid);
  canvas.Pen().SetColor(isEnabled() ? pointerColor_ : clGray);
  if (pointerStyle_ == GaugePointerStyle::Triangle) {
    // The triangle reaches from the gauge's edge to one pixel short of the band.
    DrawTriangle(canvas, along, (vertical ? band_.Left : band_.Top) - 1);
    return;
  }
  // A line pointer is 3 pixels wide and crosses the whole band from near the control's edge.
  canvas.Pen().SetWidth(3);
  if (vertical) {
    canvas.MoveTo(1, along);
    canvas.LineTo(band_.Right, along);
  } else {
    canvas.MoveTo(along, 1);
    canvas.LineTo(along, band_.Bottom);
  }
}

void LinearGauge::DrawTriangle(TCanvas& canvas, int along, int depth) {
  // Filled line by line, from its base at the gauge's edge to its tip at the band.
  canvas.Pen().SetWidth(1);
  const bool vertical = orientation_ == GaugeOrientation::Vertical;
  for (int across = 1; across <= depth; ++across) {
    // The half-width shrinks by two thirds of a pixel per row toward the tip. E.g. depth 10: row 1
    // spans along ±6, and row 10 is a single pixel.
    const int half = (depth - across) * 2 / 3;
    if (vertical) {
      canvas.MoveTo(across, along - half);
      canvas.LineTo(across, along + half + 1);
    } else {
      canvas.MoveTo(along - half, across);
      canvas.LineTo(along + half + 1, across);
    }
  }
}

void LinearGauge::DrawFace(TCanvas& canvas) {
  TCanvasState saved(canvas);
  canvas.Lock();
  FillBackground(canvas);
  // Labels are drawn in the control's font, in the tick colour.
  canvas.Font().Assign(&Font());
  canvas.Font().SetColor(tickColor_);
  if (orientation_ == GaugeOrientation::Vertical)
    DrawFaceVertical(canvas);
  else
    DrawFaceHorizontal(canvas);
  canvas.Unlock();
}

void LinearGauge::DrawFaceHorizontal(TCanvas& canvas) {
  const std::vector<double> ticks = Scale().MajorTicks(majorStep_);
  // With labels off, no room is kept below the band for text.
  const int textHeight = showTickLabels_ ? canvas.TextHeight(QStringLiteral("0")) : 0;
  int widestLabel = 0;
  if (showTickLabels_)
    for (double tick : ticks)
      widestLabel = std::max(widestLabel, canvas.TextWidth(InstrumentScale::TickLabel(tick)));
  const int tickLength = 3;
  // The inset keeps half of the widest label inside the control at both ends.
  const int inset = std::max(3, widestLabel / 2 + 1);
  // The band's bottom leaves room for tick, gap and label below it, and the band fills the lower
  // two thirds above. E.g. height 30, text 13: bottom 11, top 3.
  const int bandBottom = std::max(4, Height() - textHeight - tickLength - 3);
  band_ = {inset, std::max(1, bandBottom / 3), Width() - inset, bandBottom};
  const auto xOf = [&](double value) {
    return band_.Left + RoundPixel((band_.Width() - 1) * Scale().Fraction(value));
  };

  for (const DrawnSpan& span : Scale().Spans(sections_)) {
    canvas.Brush().SetColor(span.color);
    // The +1 includes the pixel column of the section's end value.
    canvas.FillRect({xOf(span.from), band_.Top, xOf(span.to) + 1, band_.Bottom});
  }
  DrawBandOutline(canvas);
  for (double tick : ticks) {
    const int x = xOf(tick);
    canvas.MoveTo(x, band_.Bottom);
    canvas.LineTo(x, band_.Bottom + tickLength);
    if (showTickLabels_) {
      const QString label = InstrumentScale::TickLabel(tick);
      // Each label is centred under its tick.
      canvas.TextOut(x - canvas.TextWidth(label) / 2, band_.Bottom + tickLength + 1, label);
    }
  }
}

// The band's frame, in the tick colour; the pen stays set for the ticks.
void LinearGauge::DrawBandOutline(TCanvas& canvas) {
  canvas.Pen().SetStyle(TPenStyle::psSolid);
  canvas.Pen().SetWidth(1);
  canvas.Pen().SetColor(tickColor_);
  // A clear brush keeps the section colours inside the frame.
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.Rectangle(band_.Left, band_.Top, band_.Right, band_.Bottom);
}

void LinearGauge::DrawFaceVertical(TCanvas& canvas) {
  const std::vector<double> ticks = Scale().MajorTicks(majorStep_);
  const int textHeight = canvas.TextHeight(QStringLiteral("0"));
  int widestLabel = 0;
  if (showTickLabels_)
    for (double tick : ticks)
      widestLabel = std::max(widestLabel, canvas.TextWidth(InstrumentScale::TickLabel(tick)));
  const int tickLength = 3;
  // Top and bottom insets of half a label height keep the end labels from being cut.
  const int inset = showTickLabels_ ? std::max(3, textHeight / 2 + 1) : 3;
  // The band's right edge leaves room for ticks and the widest label, and the band fills the right
  // two thirds.
  const int bandRight = std::max(4, Width() - (showTickLabels_ ? widestLabel + 2 : 0) - tickLength - 3);
  band_ = {std::max(1, bandRight / 3), inset, bandRight, Height() - inset};

  for (const DrawnSpan& span : Scale().Spans(sections_)) {
    canvas.Brush().SetColor(span.color);
    // Fills run from the end value's row down to the start's, since higher values lie higher up.
    canvas.FillRect({band_.Left, PixelOf(span.to), band_.Right, PixelOf(span.from) + 1});
  }
  DrawBandOutline(canvas);
  for (double tick : ticks) {
    const int y = PixelOf(tick);
    canvas.MoveTo(band_.Right, y);
    canvas.LineTo(band_.Right + tickLength, y);
    if (showTickLabels_)
      canvas.TextOut(band_.Right + tickLength + 2, y - textHeight / 2, InstrumentScale::TickLabel(tick));
  }
}
