#pragma once
// A caption too long for one line of its column: it wraps onto lines of at most a given width and
// keeps the height of two lines (of more where a large font or a translation needs them), so that the
// window's height never depends on its width.

#include <QLabel>

class TwoLineCaption : public QLabel {
 public:
  TwoLineCaption(const QString& text, int widest, QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return false; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  int widest_;
};
