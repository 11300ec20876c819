#include "platform/qt/PaintBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <utility>

namespace plat {

TPaintBox::TPaintBox(QWidget* owner) : QWidget(owner) {
  surface_.ImageCanvas().SetDrawnHook([this](const QRect& bounds) { SurfaceDrawn(bounds); });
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

bool TPaintBox::RepaintDue() const {
  return repaintDue_ || surface_.Width() != width() || surface_.Height() != height();
}

QRect TPaintBox::TakeDrawnBounds() {
  return std::exchange(drawnBounds_, QRect());
}

void TPaintBox::SurfaceDrawn(const QRect& bounds) {
  drawnBounds_ |= bounds;
  // Widening the one scheduled box keeps the window's bookkeeping to a call per growth.
  if (inPaintEvent_ || scheduled_.contains(bounds)) return;
  scheduled_ |= bounds;
  update(scheduled_);
}

void TPaintBox::paintEvent(QPaintEvent* event) {
  scheduled_ = QRect();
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
  // On a scaled screen the screen's pixels at the edge of the region to paint may belong to the
  // picture's pixels just outside it: those are drawn too, the region clipping the rest.
  const QRect part = event->rect().adjusted(-1, -1, 1, 1) & image.rect();
  painter.drawImage(part.topLeft(), image, part);
}

}  // namespace plat
