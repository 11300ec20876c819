#include "components/PlainGlyphs.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <map>
#include <memory>

namespace {

// Where a character stands in the table; -1 when it is not covered.
int IndexOf(QChar c) {
  return int(PlainGlyphs::kCharacters.indexOf(c));
}

}  // namespace

QTextLine LayOutAsLineEdit(QTextLayout& layout, const QString& text, const QFont& font) {
  layout.setText(text);
  layout.setFont(font);
  layout.setCacheEnabled(true);
  QTextOption option = layout.textOption();
  option.setTextDirection(Qt::LeftToRight);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  return line;
}

int InkHeight(const QFontMetrics& metrics, QStringView characters) {
  int top = 0, bottom = 0;
  for (QChar c : characters) {
    const QRect ink = metrics.boundingRect(c);
    if (ink.isEmpty()) continue;
    top = std::min(top, ink.top());
    bottom = std::max(bottom, ink.bottom() + 1);
  }
  return bottom - top;
}

const PlainGlyphs* PlainGlyphs::For(const QFont& font) {
  // A handful of fonts are in use; a font without a table is remembered too.
  static std::map<QString, std::unique_ptr<PlainGlyphs>> tables;
  const QString key = font.key();
  auto found = tables.find(key);
  if (found == tables.end()) {
    std::optional<PlainGlyphs> made = Make(font);
    found = tables.emplace(key, made ? std::make_unique<PlainGlyphs>(std::move(*made)) : nullptr).first;
  }
  return found->second.get();
}

std::optional<PlainGlyphs> PlainGlyphs::Make(const QFont& font) {
  if (font.underline() || font.overline() || font.strikeOut()) return std::nullopt;

  // Every ordered pair of the characters, each pair once, in one text.
  QString pairs;
  for (QChar first : kCharacters)
    for (QChar second : kCharacters) pairs.append(first).append(second);

  QTextLayout layout;
  const QTextLine line = LayOutAsLineEdit(layout, pairs, font);
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1) return std::nullopt;  // more than one font, or more than one item
  const QGlyphRun& run = runs.front();
  const QList<quint32> glyphs = run.glyphIndexes();
  const QList<QPointF> positions = run.positions();
  if (glyphs.size() != pairs.size() || positions.size() != pairs.size()) return std::nullopt;

  PlainGlyphs table;
  table.raw_ = run.rawFont();
  std::array<bool, kCharacters.size()> seen{};
  for (qsizetype i = 0; i < pairs.size(); ++i) {
    const int at = IndexOf(pairs[i]);
    const qreal next = i + 1 < pairs.size() ? positions[i + 1].x() : line.naturalTextWidth();
    const qreal advance = next - positions[i].x();
    if (positions[i].y() != positions.front().y()) return std::nullopt;
    if (!seen[at]) {
      seen[at] = true;
      table.glyphs_[at] = glyphs[i];
      table.advances_[at] = advance;
    } else if (table.glyphs_[at] != glyphs[i] || table.advances_[at] != advance) {
      return std::nullopt;  // the character's glyph or advance depends on its neighbours
    }
  }
  table.ascent_ = line.ascent();
  table.baseline_ = positions.front().y();

  table.inkHeight_ = ::InkHeight(QFontMetrics(font), kCharacters);
  return table;
}

std::optional<PlainGlyphs::Line> PlainGlyphs::LayOut(QStringView text) const {
  if (text.isEmpty()) return std::nullopt;
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(text.size());
  positions.reserve(text.size());
  qreal x = 0;
  for (QChar c : text) {
    const int at = IndexOf(c);
    if (at < 0) return std::nullopt;
    glyphs.append(glyphs_[at]);
    positions.append(QPointF(x, baseline_));
    x += advances_[at];
  }
  Line line;
  line.run.setRawFont(raw_);
  line.run.setGlyphIndexes(glyphs);
  line.run.setPositions(positions);
  line.width = x;
  return line;
}
