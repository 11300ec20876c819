#pragma once
// The glyphs of a font's digits and of the few signs numbers are written with, for drawing such
// texts without shaping them: a read-out's text changes with every refresh, and shaping it each
// time (finding glyphs, kerning, ligatures) costs more than drawing it.
//
// A font's table is made once, by shaping every pair of these characters in one text the way a
// line edit lays its text out, and is only used where that shaping placed each character's own
// glyph at the sum of the advances before it: no kerning, no ligature, no contextual form. For
// such a font a text of these characters is laid out here exactly as shaping would lay it out.

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QStringView>
#include <QTextLayout>
#include <array>
#include <optional>

// Lays `text` out in `layout` as a line edit lays out its own: in `font`, one line, left to
// right, trailing spaces counted, the shaping kept for drawing. Returns the line.
QTextLine LayOutAsLineEdit(QTextLayout& layout, const QString& text, const QFont& font);

// The height of the ink of `characters` together, each drawn on one baseline (a glyph lookup each,
// no shaping).
int InkHeight(const QFontMetrics& metrics, QStringView characters);

class PlainGlyphs {
 public:
  // The characters a table covers.
  static constexpr QStringView kCharacters = u"0123456789.,-+: ";

  // The table of `font`, or nothing where the font shapes these characters by context or draws
  // decorations (underline, overline, strike-out). Made once per font and kept.
  static const PlainGlyphs* For(const QFont& font);

  // The glyph run of `text` placed as in a line laid out at (0, 0), and its advance width; nothing
  // where the text is empty or holds a character the table does not cover.
  struct Line {
    QGlyphRun run;
    qreal width = 0;
  };
  std::optional<Line> LayOut(QStringView text) const;

  // The line's ascent as a line edit's layout gives it for these characters.
  qreal Ascent() const { return ascent_; }
  // The height of the ink of all these characters together.
  int InkHeight() const { return inkHeight_; }

 private:
  static std::optional<PlainGlyphs> Make(const QFont& font);

  QRawFont raw_;
  std::array<quint32, kCharacters.size()> glyphs_{};
  std::array<qreal, kCharacters.size()> advances_{};
  qreal ascent_ = 0;
  qreal baseline_ = 0;  // the glyphs' y in a line laid out at (0, 0)
  int inkHeight_ = 0;
};
