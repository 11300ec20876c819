/*
 * Draws the bar in two layers of ScaledInstrument. DrawFace paints the background, the outlined
 * channel and the scale, and stores the channel in channel_. DrawMoving then fills part of that
 * stored channel, as far as the scale's fraction of the position reaches. Setters that alter the
 * face call FaceChanged; the indicator colour only invalidates, since only the fill uses it.
 */
#include "components/ThermometerBar.h"

#include <QMouseEvent>
#include <algorithm>

using namespace plat;

ThermometerBar::ThermometerBar(QWidget* owner) : ScaledInstrument(owner) {}

void ThermometerBar::SetVertical(bool vertical) {
  if (vertical == vertical_) return;
  vertical_ = vertical;
  FaceChanged();
}

void ThermometerBar::SetIndicatorColor(TColor color) {
  if (color == indicatorColor_) return;
  indicatorColor_ = color;
  Invalidate();  // the fill only
}

void ThermometerBar::SetIndicatorBackgroundColor(TColor color) {
  if (color == indicatorBackground_) return;
  indicatorBackground_ = color;
  FaceChanged();
}

void ThermometerBar::SetTickColor(TColor color) {
  if (color == tickColor_) return;
  tickColor_ = color;
  FaceChanged();
}

void ThermometerBar::SetShowScale(bool show) {
  if (show == showScale_) return;
  showScale_ = show;
  FaceChanged();
}

void ThermometerBar::SetMajorTickStep(double step) {
  if (step == majorStep_) return;
  majorStep_ = step;
  FaceChanged();
}

void ThermometerBar::mouseReleaseEvent(QMouseEvent* event) {
  // The base handler runs first. OnClick fires only when the left button is released inside the
  // bar, so releasing after dragging off the bar gives no click.
  TPaintBox::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
    OnClick(this);
}

void ThermometerBar::DrawMoving(TCanvas& canvas) {
  const TRect channel = channel_;
  // The fill, inside the outline.
  const double fraction = Scale().Fraction(Position());
  canvas.Pen().SetStyle(TPenStyle::psClear);
  canvas.Brush().SetColor(indicatorColor_);
  if (vertical_) {
    // The outline takes one pixel at each end, leaving Height() - 2 pixels for the fill. Example:
    // a channel 102 high at fraction 0.5 puts fillEnd_ 50 pixels above Bottom - 1.
    const int span = channel.Height() - 2;
    fillEnd_ = channel.Bottom - 1 - RoundPixel(span * fraction);
    // At fraction 0 nothing is filled, but fillEnd_ still records the empty end.
    if (fillEnd_ < channel.Bottom - 1)
      canvas.FillRect({channel.Left + 1, fillEnd_, channel.Right - 1, channel.Bottom - 1});
  } else {
    const int span = channel.Width() - 2;
    fillEnd_ = channel.Left + 1 + RoundPixel(span * fraction);
    if (fillEnd_ > channel.Left + 1)
      canvas.FillRect({channel.Left + 1, channel.Top + 1, fillEnd_, channel.Bottom - 1});
  }
}

void ThermometerBar::DrawFace(TCanvas& canvas) {
  TCanvasState saved(canvas);
  canvas.Lock();
  FillBackground(canvas);

  canvas.Font().Assign(&Font());
  canvas.Font().SetColor(tickColor_);
  // A digit's height sets both the half-label inset at a vertical bar's ends and the room under a
  // horizontal bar.
  const int textHeight = canvas.TextHeight(QStringLiteral("0"));
  const int tickLength = 4;
  const std::vector<double> ticks = Scale().MajorTicks(majorStep_);
  int widestLabel = 0;
  for (double tick : ticks)
    widestLabel = std::max(widestLabel, canvas.TextWidth(InstrumentScale::TickLabel(tick)));

  // The channel leaves room for the scale: below a horizontal bar, right of a vertical one. Labels
  // at the ends may stick out half their width (height), so the channel is inset by as much, also
  // without the scale: bars of one column line up whether they show it or not.
  TRect channel;
  if (vertical_) {
    // The right edge stays at 4 or more, so very wide labels cannot collapse or invert the
    // channel.
    const int right = showScale_ ? Width() - widestLabel - tickLength - 4 : Width() - 2;
    channel = {2, textHeight / 2 + 1, std::max(4, right), Height() - textHeight / 2 - 1};
  } else {
    const int bottom = showScale_ ? Height() - textHeight - tickLength - 2 : Height() - 1;
    channel = {widestLabel / 2 + 1, 1, Width() - widestLabel / 2 - 1, std::max(4, bottom)};
  }
  channel_ = channel;

  canvas.Pen().SetStyle(TPenStyle::psSolid);
  canvas.Pen().SetWidth(1);
  canvas.Pen().SetColor(tickColor_);
  canvas.Brush().SetColor(indicatorBackground_);
  canvas.Rectangle(channel.Left, channel.Top, channel.Right, channel.Bottom);

  canvas.Pen().SetStyle(TPenStyle::psSolid);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  if (showScale_) {
    for (double tick : ticks) {
      const QString label = InstrumentScale::TickLabel(tick);
      const double f = Scale().Fraction(tick);
      if (vertical_) {
        // Ticks use the same mapping as the fill, so a fill at a tick's value ends on that tick's
        // line.
        const int y = channel.Bottom - 1 - RoundPixel((channel.Height() - 2) * f);
        canvas.MoveTo(channel.Right, y);
        canvas.LineTo(channel.Right + tickLength, y);
        canvas.TextOut(channel.Right + tickLength + 2, y - textHeight / 2, label);
      } else {
        const int x = channel.Left + 1 + RoundPixel((channel.Width() - 2) * f);
        canvas.MoveTo(x, channel.Bottom);
        canvas.LineTo(x, channel.Bottom + tickLength);
        // Horizontal labels are centred on their tick, hence the half-width inset at the channel's
        // ends.
        canvas.TextOut(x - canvas.TextWidth(label) / 2, channel.Bottom + tickLength + 1, label);
      }
    }
  }
  canvas.Unlock();
}
