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
  const int oneLine = metrics.horizontalAdvance(text());
  return {std::min(oneLine, widest_) + margins.left() + margins.right(),
          2 * metrics.lineSpacing() + margins.top() + margins.bottom()};
}
