/*
 * Keeps a read-out's text laid out once and paints it exactly as the line edit would, panel
 * included. SetText stores the text, lays it out from the font's plain glyph table or else by
 * shaping, measures the box once, and accepts only where no style sheet draws the edit and a
 * shaped text fits. Paint lays out again after Invalidate, measures the box afresh, places the
 * line vertically by the alignment and horizontally by Scroll, then draws the panel and the text
 * clipped to the contents. Fits and Scroll read box_, so they run only after SetText or Paint has
 * measured it.
 */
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
  // LayOut fails only for a text with control characters or line breaks, which the line edit shows
  // differently.
  if (!LayOut(edit.font())) return false;
  // The box is measured only the first time or after Invalidate, so `panel` is called only then.
  if (!box_) box_ = Measure(edit, panel());
  // A plain text is accepted even when it is wider than the box, because Scroll reproduces the
  // line edit's scroll to the cursor; a shaped text must fit.
  return !box_->styleSheet && (kind_ == Kind::Plain || Fits());
}

bool ReadoutText::LayOut(const QFont& font) {
  // The table is looked up once per font: glyphsFound_ tells a lookup that found nothing (nullptr)
  // from no lookup yet.
  if (!glyphsFound_) {
    glyphs_ = PlainGlyphs::For(font);
    glyphsFound_ = true;
  }
  // A table that yields no line for the text, or no table with a non-empty text, leaves line_
  // empty and sends the text to shaping; an empty text counts as plain even without a table.
  if (glyphs_)
    line_ = glyphs_->LayOut(text_);
  else if (text_.isEmpty())
    line_ = PlainGlyphs::Line{};
  else
    line_.reset();
  if (line_) {
    kind_ = Kind::Plain;
    width_ = line_->width;
    return true;
  }
  return Shape(font);
}

bool ReadoutText::Shape(const QFont& font) {
  kind_ = Kind::None;
  const bool shownOtherwise = std::any_of(text_.cbegin(), text_.cend(), [](QChar c) {
    return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
  });
  // kind_ stays None, so Paint tries LayOut again and declines too.
  if (shownOtherwise) return false;
  width_ = LayOutAsLineEdit(shaped_, text_, font).naturalTextWidth();
  // The ink height belongs to the previous text; Paint measures it again for this one.
  shapedInkHeight_ = -1;
  kind_ = Kind::Shaped;
  return true;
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
  // After Invalidate the text is laid out again with the edit's current font.
  if (kind_ == Kind::None && !LayOut(edit.font())) return false;
  box_ = Measure(edit, panel);
  if (box_->styleSheet || (kind_ == Kind::Shaped && !Fits())) return false;

  const QStyle& style = *edit.style();
  const QRect& contents = box_->contents;
  const QFontMetrics metrics = edit.fontMetrics();
  const bool shaped = kind_ == Kind::Shaped;
  // Measured once per shaped text, on its first paint.
  if (shaped && shapedInkHeight_ < 0) shapedInkHeight_ = metrics.boundingRect(text_).height();
  const int lineHeight = std::max(shaped ? shapedInkHeight_ : line_->inkHeight, metrics.height());
  // The line edit aligns a text by the direction of the text.
  const Qt::Alignment alignment =
      QStyle::visualAlignment(text_.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, edit.alignment());
  int top = 0;
  switch (alignment & Qt::AlignVertical_Mask) {
    case Qt::AlignBottom:
      top = contents.y() + contents.height() - lineHeight - kVerticalMargin;
      break;
    case Qt::AlignTop:
      top = contents.y() + kVerticalMargin;
      break;
    default:
      // Centred, with an odd difference rounded down the page: contents at y 0 and 21 high with a
      // 16-pixel line give a top of (21 - 16 + 1) / 2 = 3.
      top = contents.y() + (contents.height() - lineHeight + 1) / 2;
      break;
  }
  const int scroll = Scroll(alignment);

  style.drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, &edit);
  // A blank plain text shows the panel only.
  if (!shaped && line_->run.isEmpty()) return true;
  const qreal ascent = shaped ? shaped_.lineAt(0).ascent() : glyphs_->Ascent();
  // The origin moves up by as much as the layout's rounded ascent exceeds the font metrics'
  // ascent, and down where it falls short.
  const QPoint origin(contents.x() + kHorizontalMargin - scroll, top - (qRound(ascent) - metrics.ascent()));
  // A scrolled or wide text stays within the contents.
  painter.setClipRect(contents);
  painter.setPen(edit.palette().text().color());
  if (shaped)
    shaped_.draw(&painter, origin, {}, contents);
  else
    painter.drawGlyphRun(origin, line_->run);
  return true;
}

int ReadoutText::Scroll(Qt::Alignment alignment) const {
  const int lineWidth = box_->lineWidth;
  if (!Fits()) {
    // A line edit given only this text has its cursor after the end and scrolls that into view.
    const int cursorX = qRound(line_->end);
    return cursorX >= lineWidth ? cursorX - lineWidth + 1 : 0;
  }
  switch (alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
    case Qt::AlignRight:
      // A negative scroll moves the text right: a width of 50 uses 51 pixels, so a 96-pixel line
      // gives 51 - 96 + 1 = -44.
      return WidthUsed() - lineWidth + 1;
    case Qt::AlignHCenter:
      // The same text centred gives (51 - 96) / 2 = -22, the division truncating toward zero.
      return (WidthUsed() - lineWidth) / 2;
    default:
      return 0;
  }
}
