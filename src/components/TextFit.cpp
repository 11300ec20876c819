#include "components/TextFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace {

// What a line edit keeps free beside its text on each side, and the cursor's width after it.
constexpr int kLineEditSideMargin = 2;
constexpr int kCursorWidth = 1;
// A title bar's icon, its minimize, maximize and close buttons and the gaps between them.
constexpr int kTitleBarIconWidth = 24;
constexpr int kTitleBarButtonWidth = 28;
constexpr int kTitleBarButtons = 3;
constexpr int kTitleBarGaps = 24;

}  // namespace

QString WithWidestDigits(const QFontMetrics& metrics, QString text) {
  QChar widest = u'0';
  for (char16_t digit = u'1'; digit <= u'9'; ++digit)
    if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest)) widest = digit;
  for (QChar& c : text)
    if (c >= u'0' && c <= u'9') c = widest;
  return text;
}

int WidestTextWidth(const QFontMetrics& metrics, const QStringList& texts) {
  int widest = 0;
  for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
  return widest;
}

int LineEditWidthFor(const QLineEdit& edit, int textWidth) {
  // As the line edit lays its text out: glyphs that overhang either end, and the cursor's pixel.
  const QFontMetrics metrics = edit.fontMetrics();
  const int overhang = std::max(0, -metrics.minLeftBearing()) + std::max(0, -metrics.minRightBearing());
  const QMargins margins = edit.textMargins();
  const QSize contents(
      textWidth + overhang + kCursorWidth + 2 * kLineEditSideMargin + margins.left() + margins.right(),
      metrics.height());
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.rect = QRect(QPoint(), contents);
  option.lineWidth =
      edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  if (edit.isReadOnly()) option.state |= QStyle::State_ReadOnly;
  option.features = QStyleOptionFrame::None;
  return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, &edit).width();
}

int TitleBarWidthFor(const QString& title) {
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + kTitleBarIconWidth +
         kTitleBarButtons * kTitleBarButtonWidth + kTitleBarGaps;
}
