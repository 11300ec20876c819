#include "platform/qt/PaintBox.h"

#include <QPainter>

namespace plat {

TPaintBox::TPaintBox(QWidget* owner) : QWidget(owner) {
  surface_.ImageCanvas().SetDrawnHook([this] { SurfaceDrawn(); });
  font_.OnChange = [this](TObject*) { Invalidate(); };
}

TPaintBox::~TPaintBox() {
  surface_.ImageCanvas().SetDrawnHook(nullptr);
}

void TPaintBox::SetWidth(int width) {
  if (width == this->width()) return;
  resize(width, height());
  Invalidate();
}

void TPaintBox::SetHeight(int height) {
  if (height == this->height()) return;
  resize(width(), height);
  Invalidate();
}

void TPaintBox::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Invalidate();
}

void TPaintBox::SetVisible(bool visible) {
  visible_ = visible;
  // A control without a parent window is only hidden here, never shown as a window of its own.
  if (parentWidget() || !visible) setVisible(visible);
}

bool TPaintBox::FitSurface() {
  if (surface_.Width() == width() && surface_.Height() == height()) return false;
  surface_.SetSize(width(), height());
  repaintDue_ = true;
  return true;
}

TCanvas& TPaintBox::Canvas() {
  FitSurface();
  return surface_.Canvas();
}

const QImage& TPaintBox::Surface() {
  FitSurface();
  return surface_.Image();
}

void TPaintBox::Invalidate() {
  ++invalidateCount_;
  if (inPaintEvent_) return;
  repaintDue_ = true;
  update();
}

void TPaintBox::SurfaceDrawn() {
  if (!inPaintEvent_) update();
}

void TPaintBox::paintEvent(QPaintEvent*) {
  FitSurface();
  if (repaintDue_) {
    repaintDue_ = false;
    inPaintEvent_ = true;
    Paint();
    inPaintEvent_ = false;
  }
  const QImage& image = surface_.Image();
  if (image.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

}  // namespace plat
