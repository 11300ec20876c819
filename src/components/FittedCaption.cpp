/*
 * A centred, word-wrapped plain-text label that paints itself in the largest font, stepping down
 * from its own, whose wrapped text fits its contents box. paintEvent draws the frame, then the
 * text in the font FittedFont works out.
 */
#include "components/FittedCaption.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

FittedCaption::FittedCaption(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
}

QFont FittedCaption::FittedFont() const {
  QFont font = this->font();
  const QRect box = contentsRect();
  const int flags = int(alignment()) | Qt::TextWordWrap;
  const auto fits = [&](const QFont& candidate) {
    const QRect needed = QFontMetrics(candidate).boundingRect(box, flags, text());
    return needed.width() <= box.width() && needed.height() <= box.height();
  };
  // Fonts are given in points or in pixels; shrink in the unit the font has, down to a readable floor.
  const bool inPoints = font.pointSizeF() > 0;
  const qreal step = inPoints ? 0.5 : 1.0;
  const qreal smallest = inPoints ? 5.0 : 7.0;
  qreal size = inPoints ? font.pointSizeF() : font.pixelSize();
  // Example: a 9 pt font tries 8.5, 8.0 and so on down to 5.0. If nothing fits, the smallest size
  // tried is returned, and the text may still be cut off.
  while (!fits(font) && size - step >= smallest) {
    size -= step;
    if (inPoints)
      font.setPointSizeF(size);
    else
      font.setPixelSize(int(size));
  }
  return font;
}

void FittedCaption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  painter.setFont(FittedFont());
  style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextWordWrap, palette(), isEnabled(),
                        text(), foregroundRole());
}
