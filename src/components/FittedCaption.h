#pragma once
// A caption word-wrapped and centred in its box. One that needs more room than the box has (a long
// caption, or its translation) is drawn in a smaller font, the largest at which it fits, so that no
// line is cut off.

#include <QLabel>

class FittedCaption : public QLabel {
 public:
  explicit FittedCaption(const QString& text, QWidget* parent = nullptr);

  // The font the caption is drawn in: the label's own, or a smaller one where that does not fit.
  QFont FittedFont() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
