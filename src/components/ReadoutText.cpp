#include "components/ReadoutText.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

namespace {

// The line edit keeps its text this far from the sides and, aligned to top or bottom, from the
// top or bottom of its contents.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// Characters the edit would show as spaces (they have no glyph in most fonts).
bool ShownAsSpace(QChar c) {
  return (c.unicode() < 0x20 && c.unicode() != 0x09) || c == QChar::LineSeparator ||
         c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter;
}

// The height the edit centres the text in: the font's, unless the text's own ink is taller. The
// ink of each character is a glyph lookup; the ink of the whole text takes a shaping of it, so it
// is asked for only where the characters' ink comes near the font's height.
int LineHeight(const QFontMetrics& metrics, const QString& text, int knownInk = -1) {
  const int ink = knownInk >= 0 ? knownInk : InkHeight(metrics, text);
  // Rounding the whole text's box may add a pixel at each edge.
  if (ink + 2 < metrics.height()) return metrics.height();
  return std::max(metrics.boundingRect(text).height(), metrics.height());
}

}  // namespace

void ReadoutText::SetText(const QString& text) {
  text_ = text;
  laidOut_ = false;
}

void ReadoutText::LayOut(const QLineEdit& edit) {
  laidOut_ = true;
  plain_.reset();
  drawable_ = edit.layoutDirection() == Qt::LeftToRight && !text_.isRightToLeft() &&
              std::none_of(text_.begin(), text_.end(), ShownAsSpace);
  if (!drawable_) return;
  if (!glyphsFound_) {
    glyphs_ = PlainGlyphs::For(edit.font());
    glyphsFound_ = true;
  }
  if (glyphs_) {
    plain_ = glyphs_->LayOut(text_);
    if (plain_) {
      ascent_ = qRound(glyphs_->Ascent());
      widthUsed_ = qRound(plain_->width) + 1;
      lineHeight_ = LineHeight(edit.fontMetrics(), text_, glyphs_->InkHeight());
      return;
    }
  }
  const QTextLine line = LayOutAsLineEdit(layout_, text_, edit.font());
  ascent_ = qRound(line.ascent());
  widthUsed_ = qRound(line.naturalTextWidth()) + 1;
  lineHeight_ = LineHeight(edit.fontMetrics(), text_);
}

bool ReadoutText::Paint(const QLineEdit& edit, const QStyleOptionFrame& panel, QPainter& painter) {
  if (!laidOut_) LayOut(edit);
  if (!drawable_ || edit.style()->inherits("QStyleSheetStyle")) return false;

  const QStyle& style = *edit.style();
  const QRect contents =
      style.subElementRect(QStyle::SE_LineEditContents, &panel, &edit).marginsRemoved(edit.textMargins());
  const Qt::Alignment alignment = QStyle::visualAlignment(Qt::LeftToRight, edit.alignment());
  int top = 0;
  switch (alignment & Qt::AlignVertical_Mask) {
    case Qt::AlignBottom:
      top = contents.y() + contents.height() - lineHeight_ - kVerticalMargin;
      break;
    case Qt::AlignTop:
      top = contents.y() + kVerticalMargin;
      break;
    default:
      top = contents.y() + (contents.height() - lineHeight_ + 1) / 2;
      break;
  }
  const QRect line(contents.x() + kHorizontalMargin, top, contents.width() - 2 * kHorizontalMargin,
                   lineHeight_);
  if (widthUsed_ > line.width()) return false;  // the edit scrolls such a text by its cursor

  int scroll = 0;  // how far left of the line the text starts
  switch (alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
    case Qt::AlignRight:
      scroll = widthUsed_ - line.width() + 1;
      break;
    case Qt::AlignHCenter:
      scroll = (widthUsed_ - line.width()) / 2;
      break;
    default:
      break;
  }
  const QPoint origin = line.topLeft() - QPoint(scroll, ascent_ - edit.fontMetrics().ascent());

  style.drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, &edit);
  painter.setClipRect(contents);
  painter.setPen(edit.palette().text().color());
  if (plain_)
    painter.drawGlyphRun(origin, plain_->run);
  else
    layout_.draw(&painter, origin, {}, contents);
  return true;
}
