#include "editors/TwoLineCaption.h"

#include <QFontMetrics>
#include <algorithm>

TwoLineCaption::TwoLineCaption(const QString& text, int widest, QWidget* parent)
    : QLabel(text, parent), widest_(widest) {
  setWordWrap(true);
}

QSize TwoLineCaption::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  const QMargins margins = contentsMargins();
  const int width = std::min(metrics.horizontalAdvance(text()), widest_);
  // Two lines in the usual font; a larger font or a longer translation may take a third.
  const int height =
      std::max(2 * metrics.lineSpacing(),
               metrics.boundingRect(QRect(0, 0, width, 1 << 16), Qt::TextWordWrap, text()).height());
  return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}
