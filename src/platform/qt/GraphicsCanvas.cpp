#include "platform/qt/GraphicsCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstring>
#include <utility>

namespace plat {

// ---------------------------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas(int pixelsPerInch) {
  font_.SetPixelsPerInch(pixelsPerInch);
}

TCanvas::~TCanvas() = default;

void TCanvas::MoveTo(int x, int y) {
  penPos_ = {x, y};
}

TCanvasState::TCanvasState(TCanvas& canvas) : canvas_(canvas) {
  pen_.Assign(&canvas.Pen());
  brush_.Assign(&canvas.Brush());
  font_.Assign(&canvas.Font());
}

TCanvasState::~TCanvasState() {
  canvas_.Pen().Assign(&pen_);
  canvas_.Brush().Assign(&brush_);
  canvas_.Font().Assign(&font_);
}

// ---------------------------------------------------------------------------------------------
// QtImageCanvas

namespace {

QPen MakePen(const TPen& pen) {
  if (pen.Style() == TPenStyle::psClear) return QPen(Qt::NoPen);
  QPen result(ColorToQColor(pen.Color()));
  if (pen.Width() > 1) {
    result.setWidth(pen.Width());
    result.setCapStyle(Qt::RoundCap);
    result.setJoinStyle(Qt::RoundJoin);
    return result;
  }
  // One pixel; a flat cap leaves out the end pixel of a line.
  result.setWidth(0);
  result.setCapStyle(Qt::FlatCap);
  result.setJoinStyle(Qt::MiterJoin);
  switch (pen.Style()) {
    case TPenStyle::psDash:
      result.setDashPattern({18, 6});
      break;
    case TPenStyle::psDot:
      result.setDashPattern({3, 3});
      break;
    case TPenStyle::psDashDot:
      result.setDashPattern({9, 6, 3, 6});
      break;
    case TPenStyle::psDashDotDot:
      result.setDashPattern({9, 3, 3, 3, 3, 3});
      break;
    default:
      break;
  }
  return result;
}

QBrush MakeBrush(const TBrush& brush) {
  if (brush.Style() == TBrushStyle::bsClear) return QBrush(Qt::NoBrush);
  return QBrush(ColorToQColor(brush.Color()));
}

QFont MakeFont(const TFont& font) {
  QFont result(font.Name());
  result.setPixelSize(font.PixelSize());
  result.setBold(font.Style() & fsBold);
  result.setItalic(font.Style() & fsItalic);
  result.setUnderline(font.Style() & fsUnderline);
  result.setStrikeOut(font.Style() & fsStrikeOut);
  return result;
}

// The shape's box with its corners put in order; false when it is empty.
bool Normalise(int& x1, int& y1, int& x2, int& y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  return x2 > x1 && y2 > y1;
}

}  // namespace

QtImageCanvas::QtImageCanvas(QImage* target, int pixelsPerInch) : TCanvas(pixelsPerInch), target_(target) {}

QtImageCanvas::~QtImageCanvas() {
  Flush();
}

void QtImageCanvas::Flush() {
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
}

QPainter* QtImageCanvas::Begin(bool withPen, bool withBrush) {
  if (!target_ || target_->isNull()) return nullptr;
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(target_)) {
      painter_.reset();
      return nullptr;
    }
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
    if (drawnHook_) drawnHook_();
  }
  painter_->setPen(withPen ? MakePen(Pen()) : QPen(Qt::NoPen));
  painter_->setBrush(withBrush ? MakeBrush(Brush()) : QBrush(Qt::NoBrush));
  return painter_.get();
}

void QtImageCanvas::LineTo(int x, int y) {
  TPoint from = PenPos();
  SetPenPos({x, y});
  if (from == TPoint{x, y}) return;
  if (QPainter* painter = Begin(true, false)) painter->drawLine(from.X, from.Y, x, y);
}

void QtImageCanvas::Polyline(std::span<const TPoint> points) {
  if (points.size() < 2) return;
  QPolygon polygon;
  polygon.reserve(int(points.size()));
  for (const TPoint& point : points) polygon << QPoint(point.X, point.Y);
  if (QPainter* painter = Begin(true, false)) painter->drawPolyline(polygon);
}

void QtImageCanvas::DrawShape(ShapeKind kind, int x1, int y1, int x2, int y2, int cornerWidth,
                              int cornerHeight) {
  if (!Normalise(x1, y1, x2, y2)) return;
  QPainter* painter = Begin(true, true);
  if (!painter) return;
  // With an outline, QPainter strokes one pixel beyond the box, so the box is taken one pixel in;
  // without one it fills the box exactly.
  bool outlined = Pen().Style() != TPenStyle::psClear;
  QRect box = outlined ? QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1) : QRect(x1, y1, x2 - x1, y2 - y1);
  switch (kind) {
    case ShapeKind::Rectangle:
      painter->drawRect(box);
      break;
    case ShapeKind::RoundRect:
      if (cornerWidth <= 0 || cornerHeight <= 0) {
        painter->drawRect(box);
      } else {
        painter->drawRoundedRect(QRectF(box), cornerWidth / 2.0, cornerHeight / 2.0);
      }
      break;
    case ShapeKind::Ellipse:
      painter->drawEllipse(box);
      break;
  }
}

void QtImageCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  DrawShape(ShapeKind::Rectangle, x1, y1, x2, y2, 0, 0);
}

void QtImageCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  DrawShape(ShapeKind::RoundRect, x1, y1, x2, y2, cornerWidth, cornerHeight);
}

void QtImageCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  DrawShape(ShapeKind::Ellipse, x1, y1, x2, y2, 0, 0);
}

void QtImageCanvas::FillRect(const TRect& rect) {
  if (Brush().Style() == TBrushStyle::bsClear) return;
  int x1 = rect.Left, y1 = rect.Top, x2 = rect.Right, y2 = rect.Bottom;
  if (!Normalise(x1, y1, x2, y2)) return;
  if (QPainter* painter = Begin(false, false))
    painter->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), ColorToQColor(Brush().Color()));
}

void QtImageCanvas::TextOut(int x, int y, const QString& text) {
  QFont font = MakeFont(Font());
  QFontMetrics metrics(font);
  int width = metrics.horizontalAdvance(text);
  SetPenPos({x + width, y});
  if (text.isEmpty()) return;
  QPainter* painter = Begin(false, false);
  if (!painter) return;
  if (Brush().Style() != TBrushStyle::bsClear)
    painter->fillRect(QRect(x, y, width, metrics.height()), ColorToQColor(Brush().Color()));
  painter->setFont(font);
  painter->setPen(ColorToQColor(Font().Color()));
  painter->drawText(x, y + metrics.ascent(), text);
}

int QtImageCanvas::TextWidth(const QString& text) {
  return QFontMetrics(MakeFont(Font())).horizontalAdvance(text);
}

int QtImageCanvas::TextHeight(const QString&) {
  return QFontMetrics(MakeFont(Font())).height();
}

void QtImageCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  if (dest.Width() <= 0 || dest.Height() <= 0 || sourceRect.Width() <= 0 || sourceRect.Height() <= 0) return;
  QImage* sourceImage = source.Image();
  if (!sourceImage) return;
  if (CopyWholeImage(dest, *sourceImage, sourceRect)) return;
  // A canvas copying onto itself reads from a snapshot, so overlapping areas come out right.
  QImage snapshot;
  if (&source == this) snapshot = sourceImage->copy();
  QPainter* painter = Begin(false, false);
  if (!painter) return;
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  painter->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()),
                     &source == this ? snapshot : *sourceImage,
                     QRect(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height()));
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool QtImageCanvas::CopyWholeImage(const TRect& dest, const QImage& source, const TRect& sourceRect) {
  // Only where the painter's copy is a plain copy of the pixels: one premultiplied (or opaque)
  // format, the same size, all of it.
  if (!target_ || &source == target_ || source.format() != target_->format() ||
      source.size() != target_->size() || source.bytesPerLine() != target_->bytesPerLine())
    return false;
  const QImage::Format format = source.format();
  if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) return false;
  const TRect all{0, 0, source.width(), source.height()};
  if (!(dest == all) || !(sourceRect == all)) return false;
  Flush();
  if (drawnHook_) drawnHook_();
  std::memcpy(target_->bits(), source.constBits(), std::size_t(source.sizeInBytes()));
  return true;
}

TColor QtImageCanvas::GetPixel(int x, int y) {
  Flush();
  if (!target_ || !target_->valid(x, y)) return kNoPixel;
  return ColorFromQColor(target_->pixelColor(x, y));
}

void QtImageCanvas::SetPixel(int x, int y, TColor color) {
  Flush();
  if (!target_ || !target_->valid(x, y)) return;
  target_->setPixelColor(x, y, ColorToQColor(color));
  if (drawnHook_) drawnHook_();
}

QImage* QtImageCanvas::Image() {
  Flush();
  if (!target_ || target_->isNull()) return nullptr;
  // Whoever asks for the pixels this way may draw into them.
  if (drawnHook_) drawnHook_();
  return target_;
}

// ---------------------------------------------------------------------------------------------
// TBitmap

TBitmap::TBitmap() : canvas_(&image_) {}

TBitmap::~TBitmap() {
  canvas_.Flush();
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == image_.width() && height == image_.height()) return;
  canvas_.Flush();
  if (width == 0 || height == 0) {
    image_ = QImage();
    return;
  }
  image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  if (!image_.isNull()) image_.fill(Qt::transparent);
}

const QImage& TBitmap::Image() {
  canvas_.Flush();
  return image_;
}

}  // namespace plat
