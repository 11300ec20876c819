/*
 * Paints a caption centred on transparent pixels, first in the shadow colour one pixel right and
 * down, then in the font's colour over it. The caption and shadow setters repaint only on a real
 * change, and a left-button release inside the label is reported through OnClick.
 */
#include "components/ShadowLabel.h"

#include <QImage>
#include <QMouseEvent>

using namespace plat;

ShadowLabel::ShadowLabel(QWidget* owner) : TPaintBox(owner) {
  // By default the caption is white and bold over the black shadow.
  Font().SetColor(clWhite);
  Font().SetStyle(fsBold);
}

void ShadowLabel::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Invalidate();
}

void ShadowLabel::SetShadowColor(TColor color) {
  if (color == shadowColor_) return;
  shadowColor_ = color;
  Invalidate();
}

void ShadowLabel::mouseReleaseEvent(QMouseEvent* event) {
  TPaintBox::mouseReleaseEvent(event);
  // Only a release inside the label counts, so pressing and then dragging out before releasing
  // reports no click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
    OnClick(this);
}

void ShadowLabel::Paint() {
  TCanvas& canvas = Canvas();
  // What lies under the label shows through: start from clear pixels.
  if (QImage* pixels = canvas.Image()) pixels->fill(Qt::transparent);
  if (caption_.isEmpty()) return;
  TCanvasState saved(canvas);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.Font().Assign(&Font());
  // A 61-pixel caption in a 100-pixel label starts at x = (100 - 61) / 2 = 19.
  const int x = (Width() - canvas.TextWidth(caption_)) / 2;
  const int y = (Height() - canvas.TextHeight(caption_)) / 2;
  canvas.Font().SetColor(shadowColor_);
  canvas.TextOut(x + 1, y + 1, caption_);
  // The canvas font took the shadow colour, so the label's own font colour is set back for the
  // caption itself.
  canvas.Font().SetColor(Font().Color());
  canvas.TextOut(x, y, caption_);
}
