/*
 * Holds a position and a range for the instrument controls and paints them in two layers: the face
 * picture, redrawn only when stale, and the moving part over it. A position change that shows on
 * screen is drawn at once where the control is visible and no repaint is pending, copying back
 * only the face under the moving part's last box.
 */
#include "components/ScaledInstrument.h"

using namespace plat;

ScaledInstrument::ScaledInstrument(QWidget* owner) : TPaintBox(owner) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  scale_.SetRange(0, 100);
  SetColor(clBtnFace);
}

void ScaledInstrument::SetRange(double min, double max) {
  if (scale_.SetRange(min, max)) FaceChanged();
}

void ScaledInstrument::SetPosition(double position) {
  if (position == position_) return;
  // Both are compared clamped: in a range of 0 to 100, moving from 120 to 150 changes nothing
  // drawn, though the new value is still kept.
  const bool moves = scale_.Clamp(position) != scale_.Clamp(position_);
  position_ = position;
  if (!moves) return;
  // With a repaint already due, or the control hidden, the paint event draws the whole face
  // instead.
  if (RepaintDue() || !isVisible()) {
    Invalidate();
  } else {
    Draw(false);
  }
}

void ScaledInstrument::Paint() {
  Draw(true);
}

void ScaledInstrument::Draw(bool wholeFace) {
  TCanvas& canvas = Canvas();
  if (face_.Stale(*this)) {
    DrawFace(face_.Canvas());
    wholeFace = true;
  }
  if (wholeFace) {
    face_.CopyTo(canvas);
  } else {
    face_.CopyTo(canvas, moving_);
  }
  // Bounds gathered while copying the face are taken and dropped, so those taken after DrawMoving
  // hold only the moving part.
  TakeDrawnBounds();
  TCanvasState saved(canvas);
  DrawMoving(canvas);
  moving_ = TakeDrawnBounds();
}

void ScaledInstrument::FillBackground(TCanvas& canvas) {
  canvas.Pen().SetStyle(TPenStyle::psClear);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(Color());
  canvas.Rectangle(0, 0, Width() + 1, Height() + 1);
}
