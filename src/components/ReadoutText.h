#pragma once
// The text of a read-only edit that the program keeps changing (a read-out), laid out once per text
// and font and drawn where and as the line edit itself draws it: the same panel, the same place
// for each alignment, the same pixels.
//
// A line edit lays its text out whenever the text is set, again when it paints (to centre it), and
// keeps its editing state up to date each time; a read-out that changes twenty times a second pays
// for all of that though nobody edits it. The edit hands the text over here instead while it is only
// looked at (EditBase.h says when), and paints with Paint. A number in a font that needs no shaping
// for it is laid out from the font's plain glyphs (PlainGlyphs.h), any other text by shaping it.
//
// Paint declines, and the edit paints itself, where its own drawing depends on more than the text
// and the box: a text wider than the box (the edit scrolls it by its cursor), right-to-left text or
// layout, characters the edit shows as spaces, a script taller than the font, a style sheet.

#include <QString>
#include <QTextLayout>

#include "components/PlainGlyphs.h"

class QLineEdit;
class QPainter;
class QStyleOptionFrame;

class ReadoutText {
 public:
  void SetText(const QString& text);
  // The font or the layout direction changed: lay the text out again at the next paint.
  void Invalidate() {
    laidOut_ = false;
    glyphsFound_ = false;
  }

  // Paints `edit` (panel and text) onto `painter`, with `panel` as the edit describes its frame;
  // false, with nothing painted, where the edit must paint itself.
  bool Paint(const QLineEdit& edit, const QStyleOptionFrame& panel, QPainter& painter);

 private:
  void LayOut(const QLineEdit& edit);

  QString text_;
  QTextLayout layout_;
  // A number's glyphs, where the font needs no shaping for them (else layout_ holds the text).
  std::optional<PlainGlyphs::Line> plain_;
  const PlainGlyphs* glyphs_ = nullptr;  // the edit's font's table, once looked up
  bool glyphsFound_ = false;
  bool laidOut_ = false;
  bool drawable_ = false;  // the laid-out text is one the edit would draw as it stands
  int lineHeight_ = 0;     // the height the edit centres: the font's, or the text's where taller
  int ascent_ = 0;         // the laid-out line's, rounded as the edit rounds it
  int widthUsed_ = 0;      // the laid-out line's natural width as the edit counts it
};
