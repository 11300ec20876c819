/*
 * Draws by the canvas rules with one QPainter that stays open on the target image from one drawing
 * call to the next. Each call goes through Begin, which opens the painter on first use, reports
 * the call's padded box to the drawn hook (clipped to the image) and applies the canvas pen and
 * brush. Flush ends the painter. GetPixel, SetPixel, Image and the byte copy in CopySamePlace
 * flush before they touch the pixels. TBitmap also flushes before it reallocates its image or
 * hands it out. TCanvasState copies the tools in and assigns them back when it is destroyed.
 */
#include "platform/qt/GraphicsCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace plat {

// ---------------------------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas(int pixelsPerInch) {
  // The resolution is stored in the canvas font, and PixelsPerInch reads it back from there.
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
  // Wide pens return before the style switch, so dash styles never reach them; a width of 3
  // strokes three pixels with round ends.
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
      // Qt measures dash patterns in pen widths, and a width-0 cosmetic pen counts as one pixel,
      // so psDash is 18 pixels on and 6 off.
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
  // Example: (10, 5)-(2, 8) becomes (2, 5)-(10, 8); a zero width or height, such as x1 == x2,
  // returns false and the caller draws nothing.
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
  // Ending the painter puts its drawing into the image; the next Begin opens a fresh painter.
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
}

void QtImageCanvas::Drawn(const QRect& bounds) {
  if (drawnHook_ && target_) {
    // The hook sees only the part inside the image, so a box wholly outside it reports nothing.
    const QRect changed = bounds & target_->rect();
    if (!changed.isEmpty()) drawnHook_(changed);
  }
}

int QtImageCanvas::PenReach() const {
  // Half the width rounded down, plus one: width 1 gives 1 and width 5 gives 3, so a round cap
  // centred on an end point stays inside the padded box.
  return std::max(Pen().Width(), 1) / 2 + 1;
}

QPainter* QtImageCanvas::Begin(bool withPen, bool withBrush, const QRect& bounds) {
  // Callers skip drawing when this returns nullptr, so every drawing call on a missing or null
  // image does nothing.
  if (!target_ || target_->isNull()) return nullptr;
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    // If begin fails, the painter is dropped and the next call tries again.
    if (!painter_->begin(target_)) {
      painter_.reset();
      return nullptr;
    }
    // Lines and shapes are drawn without antialiasing; only text antialiasing is turned on.
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
  }
  Drawn(bounds);
  // Pen and brush are set again on every call because the tools may have changed since the painter
  // opened.
  painter_->setPen(withPen ? MakePen(Pen()) : QPen(Qt::NoPen));
  painter_->setBrush(withBrush ? MakeBrush(Brush()) : QBrush(Qt::NoBrush));
  return painter_.get();
}

void QtImageCanvas::LineTo(int x, int y) {
  TPoint from = PenPos();
  // The pen position moves even when the line is empty or there is nothing to draw into.
  SetPenPos({x, y});
  if (from == TPoint{x, y}) return;
  const int reach = PenReach();
  const QRect bounds = QRect(QPoint(std::min(from.X, x), std::min(from.Y, y)),
                             QPoint(std::max(from.X, x), std::max(from.Y, y)))
                           .adjusted(-reach, -reach, reach, reach);
  if (QPainter* painter = Begin(true, false, bounds)) painter->drawLine(from.X, from.Y, x, y);
}

void QtImageCanvas::Polyline(std::span<const TPoint> points) {
  // A single point draws nothing, and PenPos is left alone either way.
  if (points.size() < 2) return;
  QPolygon polygon;
  polygon.reserve(int(points.size()));
  for (const TPoint& point : points) polygon << QPoint(point.X, point.Y);
  const int reach = PenReach();
  if (QPainter* painter = Begin(true, false, polygon.boundingRect().adjusted(-reach, -reach, reach, reach)))
    painter->drawPolyline(polygon);
}

void QtImageCanvas::DrawShape(ShapeKind kind, int x1, int y1, int x2, int y2, int cornerWidth,
                              int cornerHeight) {
  if (!Normalise(x1, y1, x2, y2)) return;
  const int reach = PenReach();
  QPainter* painter =
      Begin(true, true, QRect(x1, y1, x2 - x1, y2 - y1).adjusted(-reach, -reach, reach, reach));
  if (!painter) return;
  // With an outline, QPainter strokes one pixel beyond the box, so the box is taken one pixel in;
  // without one it fills the box exactly.
  bool outlined = Pen().Style() != TPenStyle::psClear;
  // Example: (0,0)-(10,10) with a pen gives QRect(0,0,9,9), whose outline covers pixels 0..9,
  // which is x1..x2-1; with a clear pen the 10x10 fill covers the same pixels.
  QRect box = outlined ? QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1) : QRect(x1, y1, x2 - x1, y2 - y1);
  switch (kind) {
    case ShapeKind::Rectangle:
      painter->drawRect(box);
      break;
    case ShapeKind::RoundRect:
      // A zero or negative corner size falls back to square corners.
      if (cornerWidth <= 0 || cornerHeight <= 0) {
        painter->drawRect(box);
      } else {
        // Qt takes corner radii while the canvas takes the corner ellipse's size, so each is
        // halved: 20 x 10 gives radii 10 and 5.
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
  // A clear brush returns before Begin, so nothing is reported as drawn.
  if (Brush().Style() == TBrushStyle::bsClear) return;
  int x1 = rect.Left, y1 = rect.Top, x2 = rect.Right, y2 = rect.Bottom;
  if (!Normalise(x1, y1, x2, y2)) return;
  const QRect box(x1, y1, x2 - x1, y2 - y1);
  // fillRect is given the brush colour directly, so Begin is asked for neither pen nor brush.
  if (QPainter* painter = Begin(false, false, box)) painter->fillRect(box, ColorToQColor(Brush().Color()));
}

void QtImageCanvas::TextOut(int x, int y, const QString& text) {
  QFont font = MakeFont(Font());
  QFontMetrics metrics(font);
  // The width is measured before the empty check so the pen position always moves; empty text has
  // width 0 and leaves it at (x, y).
  int width = metrics.horizontalAdvance(text);
  SetPenPos({x + width, y});
  if (text.isEmpty()) return;
  // Glyphs may reach beyond their advance (italics, overhangs), so the ink's box counts too.
  const QRect box(x, y, width, metrics.height());
  // boundingRect is relative to the baseline, so it is shifted down by the ascent to match the
  // top-left placement.
  const QRect ink = metrics.boundingRect(text).translated(x, y + metrics.ascent());
  QPainter* painter = Begin(false, false, (box | ink).adjusted(-1, -1, 1, 1));
  if (!painter) return;
  // The background covers the advance width and the line height, not the ink box.
  if (Brush().Style() != TBrushStyle::bsClear)
    painter->fillRect(QRect(x, y, width, metrics.height()), ColorToQColor(Brush().Color()));
  painter->setFont(font);
  // QPainter draws text with the pen, so the font colour replaces the cleared pen Begin set.
  painter->setPen(ColorToQColor(Font().Color()));
  painter->drawText(x, y + metrics.ascent(), text);
}

int QtImageCanvas::TextWidth(const QString& text) {
  return QFontMetrics(MakeFont(Font())).horizontalAdvance(text);
}

// The height is the font's line height, whatever the text.
int QtImageCanvas::TextHeight(const QString&) {
  return QFontMetrics(MakeFont(Font())).height();
}

void QtImageCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  // An empty or inverted rectangle on either side copies nothing.
  if (dest.Width() <= 0 || dest.Height() <= 0 || sourceRect.Width() <= 0 || sourceRect.Height() <= 0) return;
  QImage* sourceImage = source.Image();
  if (!sourceImage) return;
  if (CopySamePlace(dest, *sourceImage, sourceRect)) return;
  // A canvas copying onto itself reads from a snapshot, so overlapping areas come out right.
  QImage snapshot;
  // Image() on this canvas has already flushed, so the snapshot holds every earlier drawing.
  if (&source == this) snapshot = sourceImage->copy();
  QPainter* painter = Begin(false, false, QRect(dest.Left, dest.Top, dest.Width(), dest.Height()));
  if (!painter) return;
  // Source mode replaces the destination pixels, alpha included, instead of blending over them;
  // the mode is reset afterwards because the painter stays open for later calls.
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  painter->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()),
                     &source == this ? snapshot : *sourceImage,
                     QRect(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height()));
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool QtImageCanvas::CopySamePlace(const TRect& dest, const QImage& source, const TRect& sourceRect) {
  // Only where the painter's copy is a plain copy of the pixels: one premultiplied (or opaque)
  // format, the same size, the same place inside both images.
  if (!target_ || &source == target_ || source.format() != target_->format() ||
      source.size() != target_->size() || source.bytesPerLine() != target_->bytesPerLine())
    return false;
  const QImage::Format format = source.format();
  if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) return false;
  const QRect place(dest.Left, dest.Top, dest.Width(), dest.Height());
  if (!(dest == sourceRect) || !source.rect().contains(place)) return false;
  // The painter is ended before the bytes are written, so its pending drawing lands first and
  // later painting starts from the copied pixels.
  Flush();
  Drawn(place);
  const qsizetype line = source.bytesPerLine();
  // Both images have the same bytesPerLine, so one offset addresses the same pixel in each; both
  // accepted formats use four bytes per pixel.
  const qsizetype offset = place.top() * line + place.left() * qsizetype(sizeof(std::uint32_t));
  const std::size_t bytes = std::size_t(place.width()) * sizeof(std::uint32_t);
  // When the copied width fills a whole row, the rows are contiguous and one memcpy covers the
  // block; otherwise each row is copied and the pointers step by the row length.
  if (qsizetype(bytes) == line) {
    std::memcpy(target_->bits() + offset, source.constBits() + offset, bytes * std::size_t(place.height()));
  } else {
    uchar* to = target_->bits() + offset;
    const uchar* from = source.constBits() + offset;
    for (int row = 0; row < place.height(); ++row, to += line, from += line) std::memcpy(to, from, bytes);
  }
  return true;
}

TColor QtImageCanvas::GetPixel(int x, int y) {
  Flush();
  // valid rejects coordinates outside the image, which then gives kNoPixel.
  if (!target_ || !target_->valid(x, y)) return kNoPixel;
  return ColorFromQColor(target_->pixelColor(x, y));
}

void QtImageCanvas::SetPixel(int x, int y, TColor color) {
  Flush();
  if (!target_ || !target_->valid(x, y)) return;
  target_->setPixelColor(x, y, ColorToQColor(color));
  Drawn(QRect(x, y, 1, 1));
}

QImage* QtImageCanvas::Image() {
  Flush();
  if (!target_ || target_->isNull()) return nullptr;
  // Whoever asks for the pixels this way may draw into them.
  Drawn(target_->rect());
  return target_;
}

// ---------------------------------------------------------------------------------------------
// TBitmap

TBitmap::TBitmap() : canvas_(&image_) {}

TBitmap::~TBitmap() {
  canvas_.Flush();
}

void TBitmap::SetSize(int width, int height) {
  // Negative sizes are clamped to 0, which gives an empty image.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == image_.width() && height == image_.height()) return;
  // The painter may be open on the old image, so it is ended before image_ is replaced.
  canvas_.Flush();
  if (width == 0 || height == 0) {
    image_ = QImage();
    return;
  }
  image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  // A very large size can give a null image; only a real image is filled.
  if (!image_.isNull()) image_.fill(Qt::transparent);
}

const QImage& TBitmap::Image() {
  // Flushing puts the painter's pending drawing into the returned image.
  canvas_.Flush();
  return image_;
}

}  // namespace plat
