#pragma once
// The glyphs of a font's digits and of the few signs numbers are written with, for drawing such
// texts without shaping them: a read-out's text changes with every refresh, and shaping it each
// time (finding glyphs, kerning, ligatures) costs more than drawing it.
//
// A font's table is made once by shaping these characters the way a line edit lays its text out,
// and is used only where that shaping is plain, checked on every pair of the characters: each
// character has its own glyph and advance wherever it stands, a line is as wide as its advances
// and what its last glyph reaches past its own advance (an italic 7 does), and the ink of a text is
// the union of its characters' ink. For a font that has a table, a text of these characters is laid
// out here exactly as shaping would lay it out, and measured as the line edit measures it.

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QStringView>
#include <QTextLayout>
#include <array>
#include <optional>

// Lays `text` out in `layout` as a line edit lays out its own: in `font`, one line, in the
// direction of the text, trailing spaces counted, the shaping kept for drawing. Returns the line.
QTextLine LayOutAsLineEdit(QTextLayout& layout, const QString& text, const QFont& font);

class PlainGlyphs {
 public:
  // The characters a table covers.
  static constexpr QStringView kCharacters = u"0123456789.,-+: ";

  // The table of `font`, or nothing where the font shapes these characters otherwise or draws
  // decorations (underline, overline, strike-out). Made once per font and kept; fonts that differ
  // in any property (hinting and kerning too) have tables of their own.
  static const PlainGlyphs* For(const QFont& font);

  struct Line {
    QGlyphRun run;      // the glyphs placed as in a line laid out at (0, 0)
    qreal width = 0;    // the line's natural width (QTextLine::naturalTextWidth)
    qreal end = 0;      // where a cursor after the last character stands (QTextLine::cursorToX)
    int inkHeight = 0;  // the height of the text's bounding rectangle (QFontMetrics::boundingRect)
  };
  // The line of `text`; nothing where it holds a character the table does not cover. An empty text
  // has no glyphs.
  std::optional<Line> LayOut(QStringView text) const;

  // The line's ascent as a line edit's layout gives it for these characters.
  qreal Ascent() const { return ascent_; }

 private:
  static std::optional<PlainGlyphs> Make(const QFont& font);
  bool LaysOutPairsAsShaping(const QFont& font) const;

  template <typename T>
  using PerCharacter = std::array<T, kCharacters.size()>;

  QRawFont raw_;
  PerCharacter<quint32> glyphs_{};
  PerCharacter<qreal> advances_{};
  PerCharacter<qreal> overhangs_{};  // how far the glyph ending a line widens it past its advance
  PerCharacter<qreal> inkTops_{};
  PerCharacter<qreal> inkBottoms_{};
  qreal ascent_ = 0;
  qreal baseline_ = 0;  // the glyphs' y in a line laid out at (0, 0)
};
