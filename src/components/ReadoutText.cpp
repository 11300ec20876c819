#include "components/ReadoutText.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {

// The line edit keeps its text this far from the sides and, aligned to top or bottom, from the
// top or bottom of its contents.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

}  // namespace

bool ReadoutText::SetText(const QString& text, const QLineEdit& edit, const PanelOption& panel) {
  text_ = text;
  if (!LayOut(edit.font())) return false;
  if (!box_) box_ = Measure(edit, panel());
  return Fits();
}

bool ReadoutText::LayOut(const QFont& font) {
  if (!glyphsFound_) {
    glyphs_ = PlainGlyphs::For(font);
    glyphsFound_ = true;
  }
  if (glyphs_)
    line_ = glyphs_->LayOut(text_);
  else if (text_.isEmpty())
    line_ = PlainGlyphs::Line{};
  else
    line_.reset();
  return line_.has_value();
}

ReadoutText::Box ReadoutText::Measure(const QLineEdit& edit, const QStyleOptionFrame& panel) {
  Box box;
  box.contents = edit.style()
                     ->subElementRect(QStyle::SE_LineEditContents, &panel, &edit)
                     .marginsRemoved(edit.textMargins());
  box.lineWidth = box.contents.width() - 2 * kHorizontalMargin;
  box.styleSheet = edit.style()->inherits("QStyleSheetStyle");
  return box;
}

bool ReadoutText::Paint(const QLineEdit& edit, const QStyleOptionFrame& panel, QPainter& painter) {
  if (!line_ && !LayOut(edit.font())) return false;
  box_ = Measure(edit, panel);
  if (!Fits()) return false;  // the edit scrolls such a text by its cursor

  const QStyle& style = *edit.style();
  const QRect& contents = box_->contents;
  const QFontMetrics metrics = edit.fontMetrics();
  const int lineHeight = std::max(line_->inkHeight, metrics.height());
  const Qt::Alignment alignment = QStyle::visualAlignment(Qt::LeftToRight, edit.alignment());
  int top = 0;
  switch (alignment & Qt::AlignVertical_Mask) {
    case Qt::AlignBottom:
      top = contents.y() + contents.height() - lineHeight - kVerticalMargin;
      break;
    case Qt::AlignTop:
      top = contents.y() + kVerticalMargin;
      break;
    default:
      top = contents.y() + (contents.height() - lineHeight + 1) / 2;
      break;
  }
  const int widthUsed = WidthUsed();
  int scroll = 0;  // how far left of the line the text starts
  switch (alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
    case Qt::AlignRight:
      scroll = widthUsed - box_->lineWidth + 1;
      break;
    case Qt::AlignHCenter:
      scroll = (widthUsed - box_->lineWidth) / 2;
      break;
    default:
      break;
  }

  style.drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, &edit);
  if (line_->run.isEmpty()) return true;
  const QPoint origin(contents.x() + kHorizontalMargin - scroll,
                      top - (qRound(glyphs_->Ascent()) - metrics.ascent()));
  painter.setClipRect(contents);
  painter.setPen(edit.palette().text().color());
  painter.drawGlyphRun(origin, line_->run);
  return true;
}
