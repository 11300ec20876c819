#pragma once
// The text of a read-only edit that the program keeps changing (a read-out), drawn where and as the
// line edit itself draws it: the same panel, the same place for each alignment, the same pixels.
//
// A line edit shapes its text whenever the text is set and again when it paints (to centre it), and
// keeps its editing state up to date each time; a read-out that changes twenty times a second pays
// for all of that though nobody edits it. The edit leaves such texts here while it is only looked
// at (EditBase.h says when), and paints with Paint. Only what can be drawn exactly is taken, in an
// edit that no style sheet draws: a number that the font's plain glyphs lay out (PlainGlyphs.h), or a
// blank, without shaping; any other text that fits the box, shaped once (the line edit shapes it
// again to measure it as it paints). A number wider than the box shows as a line edit given only
// that text shows it: scrolled to the cursor after its end. SetText declines any other text (a
// shaped text wider than the box, which the line edit scrolls from where it scrolled before, and a
// text with control characters or line breaks, which the line edit shows as spaces), and the edit
// takes it before anything is drawn.

#include <QString>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <functional>
#include <optional>

#include "components/PlainGlyphs.h"

class QLineEdit;
class QPainter;

class ReadoutText {
 public:
  // How the edit describes its frame (QLineEdit::initStyleOption), asked for where the box must be
  // measured.
  using PanelOption = std::function<QStyleOptionFrame()>;

  // Takes `text` to draw in `edit`; false where it cannot be drawn exactly.
  bool SetText(const QString& text, const QLineEdit& edit, const PanelOption& panel);
  // The font, the style or the size of the edit changed: lay out and measure again.
  void Invalidate() {
    kind_ = Kind::None;
    glyphsFound_ = false;
    box_.reset();
  }

  // Paints `edit` (panel and text) onto `painter`, with `panel` as the edit describes its frame;
  // false, with nothing painted, where the edit must paint itself.
  bool Paint(const QLineEdit& edit, const QStyleOptionFrame& panel, QPainter& painter);

 private:
  // How the text is laid out: not yet (or not at all), from the plain glyphs, or shaped.
  enum class Kind { None, Plain, Shaped };
  bool LayOut(const QFont& font);
  bool Shape(const QFont& font);
  // The room the edit gives its text line: its contents less the text margins and its own margins.
  struct Box {
    QRect contents;
    int lineWidth = 0;
    bool styleSheet = false;
  };
  static Box Measure(const QLineEdit& edit, const QStyleOptionFrame& panel);
  // The width of the laid-out text as the edit counts it, and whether it fits the box.
  int WidthUsed() const { return qRound(width_) + 1; }
  bool Fits() const { return WidthUsed() <= box_->lineWidth; }
  // How far left of the line the text starts.
  int Scroll(Qt::Alignment alignment) const;

  QString text_;
  Kind kind_ = Kind::None;
  qreal width_ = 0;                        // the line's natural width
  std::optional<PlainGlyphs::Line> line_;  // a plain text's line
  QTextLayout shaped_;                     // a shaped text, laid out as the line edit lays it out
  int shapedInkHeight_ = -1;               // its height as the line edit measures it; -1 until asked
  const PlainGlyphs* glyphs_ = nullptr;    // the edit's font's table, once looked up
  bool glyphsFound_ = false;
  std::optional<Box> box_;
};
