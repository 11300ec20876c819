/*
 * A paint-box control that draws a filled rectangle, or a rounded one, with an optional border.
 * Each setter stores its style value and repaints through Paint, which draws onto the control's
 * own canvas through Imprimir. Imprimir can also draw onto another canvas at a given pen scale,
 * and in black and white when monochrome is set.
 */
#include "components/GBase.h"

#include <algorithm>

#include "platform/IntConvert.h"

using namespace plat;

TGBase::TGBase(QWidget* owner) : TPaintBox(owner) {
  Font().SetColor(clBlack);
  SetColor(clWhite);
  SetHeight(16);
  SetWidth(81);
}

// Copies only from another TGBase. Any other source is ignored and leaves this one unchanged.
void TGBase::Assign(const TPersistent* source) {
  auto other = dynamic_cast<const TGBase*>(source);
  if (!other) return;
  borderColor_ = other->borderColor_;
  borderEnabled_ = other->borderEnabled_;
  borderWidth_ = other->borderWidth_;
  transparent_ = other->transparent_;
  cornerWidth_ = other->cornerWidth_;
  SetColor(other->Color());
  SetEnabled(other->Enabled());
  SetHeight(other->Height());
  SetWidth(other->Width());
  SetTransparent(other->Transparent());
  SetVisible(other->Visible());
  Font().Assign(&other->Font());
  Paint();
}

void TGBase::Paint() {
  Imprimir(Canvas(), TRect{0, 0, Width(), Height()}, false, 1.0, 1.0);
}

void TGBase::Imprimir(TCanvas& canvas, const TRect& rect, bool monochrome, double, double penScale) {
  resolution_ = canvas.Font().PixelsPerInch();
  TCanvasState saved(canvas);
  // The frame is drawn whenever it is enabled, on a transparent control too.
  canvas.Pen().SetStyle(borderEnabled_ ? TPenStyle::psSolid : TPenStyle::psClear);
  // Example: a border width of 3 at penScale 1.5 gives Trunc(4.5) = 4.
  canvas.Pen().SetWidth(Trunc(borderWidth_ * penScale));
  canvas.Pen().SetColor(monochrome ? clBlack : borderColor_);
  canvas.Brush().SetColor(monochrome ? clWhite : Color());
  canvas.Brush().SetStyle(transparent_ ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
  const int right = rect.Left + rect.Width();
  const int bottom = rect.Top + rect.Height();
  if (cornerWidth_ != 0) {
    const int corner = Trunc(cornerWidth_ * penScale);
    canvas.RoundRect(rect.Left, rect.Top, right, bottom, corner, corner);
  } else {
    canvas.Rectangle(rect.Left, rect.Top, right, bottom);
  }
}

void TGBase::SetBorderColor(TColor color) {
  if (color == borderColor_) return;
  borderColor_ = color;
  Paint();
}

void TGBase::SetBorderEnabled(bool enabled) {
  if (enabled == borderEnabled_) return;
  borderEnabled_ = enabled;
  Paint();
}

void TGBase::SetBorderWidth(int width) {
  // Widths outside 1..4 are ignored and the old width is kept.
  if (width < 1 || width > 4 || width == borderWidth_) return;
  borderWidth_ = width;
  Paint();
}

void TGBase::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  Paint();
}

void TGBase::SetCornerWidth(int width) {
  // Clamped to 0..20, where 0 draws square corners. Unlike the other setters, it repaints even
  // when the value is unchanged.
  cornerWidth_ = std::clamp(width, 0, 20);
  Paint();
}
