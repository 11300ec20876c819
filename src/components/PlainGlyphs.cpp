#include "components/PlainGlyphs.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <memory>
#include <vector>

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
  option.setTextDirection(Qt::LayoutDirectionAuto);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  return line;
}

const PlainGlyphs* PlainGlyphs::For(const QFont& font) {
  // A handful of fonts are in use; a font without a table is remembered too. Fonts are told apart
  // by every property (QFont::key leaves some out that change the drawing).
  static std::vector<std::pair<QFont, std::unique_ptr<PlainGlyphs>>> tables;
  auto found =
      std::find_if(tables.begin(), tables.end(), [&](const auto& entry) { return entry.first == font; });
  if (found == tables.end()) {
    std::optional<PlainGlyphs> made = Make(font);
    tables.emplace_back(font, made ? std::make_unique<PlainGlyphs>(std::move(*made)) : nullptr);
    found = std::prev(tables.end());
  }
  return found->second.get();
}

std::optional<PlainGlyphs> PlainGlyphs::Make(const QFont& font) {
  if (font.underline() || font.overline() || font.strikeOut()) return std::nullopt;

  // Every ordered pair of the characters, each pair once, in one text: each character's glyph and
  // advance, the same wherever it stands.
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
  PerCharacter<bool> seen{};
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

  // Each character alone: how far it widens a line it ends, and its ink.
  const QFontMetricsF metrics(font);
  for (qsizetype at = 0; at < kCharacters.size(); ++at) {
    const QString alone(kCharacters[at]);
    QTextLayout single;
    table.overhangs_[at] = LayOutAsLineEdit(single, alone, font).naturalTextWidth() - table.advances_[at];
    const QRectF ink = metrics.boundingRect(alone);
    table.inkTops_[at] = ink.top();
    table.inkBottoms_[at] = ink.bottom();
  }
  if (!table.LaysOutPairsAsShaping(font)) return std::nullopt;
  return table;
}

// Whether every pair of the characters, laid out alone, is as wide and as high as the table makes it.
bool PlainGlyphs::LaysOutPairsAsShaping(const QFont& font) const {
  const QFontMetrics metrics(font);
  for (QChar first : kCharacters)
    for (QChar second : kCharacters) {
      const QString pair = QString(first) + second;
      QTextLayout layout;
      const QTextLine shaped = LayOutAsLineEdit(layout, pair, font);
      const std::optional<Line> plain = LayOut(pair);
      if (shaped.naturalTextWidth() != plain->width ||
          metrics.boundingRect(pair).height() != plain->inkHeight)
        return false;
    }
  return true;
}

std::optional<PlainGlyphs::Line> PlainGlyphs::LayOut(QStringView text) const {
  Line line;
  if (text.isEmpty()) return line;
  if (std::any_of(text.begin(), text.end(), [](QChar c) { return IndexOf(c) < 0; })) return std::nullopt;
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(text.size());
  positions.reserve(text.size());
  qreal x = 0;
  qreal inkTop = 0, inkBottom = 0;
  int last = -1;
  for (QChar c : text) {
    const int at = IndexOf(c);
    glyphs.append(glyphs_[at]);
    positions.append(QPointF(x, baseline_));
    x += advances_[at];
    inkTop = last < 0 ? inkTops_[at] : std::min(inkTop, inkTops_[at]);
    inkBottom = last < 0 ? inkBottoms_[at] : std::max(inkBottom, inkBottoms_[at]);
    last = at;
  }
  line.run.setRawFont(raw_);
  line.run.setGlyphIndexes(glyphs);
  line.run.setPositions(positions);
  line.end = x;
  line.width = x + overhangs_[last];
  line.inkHeight = qRound(inkBottom - inkTop);
  return line;
}
