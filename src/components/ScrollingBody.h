#pragma once
// The body of a window whose controls may need more room than a small screen, a large desktop font
// or a scaled screen leaves: it asks for the whole of its contents, and scrolls them when the window
// is given less, while what lies outside it (a page's OK and Cancel) stays in sight.

#include <QScrollArea>

class QVBoxLayout;

class ScrollingBody : public QScrollArea {
 public:
  explicit ScrollingBody(QWidget* parent);

  // The layout the controls go into.
  QVBoxLayout* Contents() const { return contents_; }

  // The whole of the contents, with no scroll bar: QScrollArea would cap it at a few dozen lines.
  QSize sizeHint() const override;

 private:
  QVBoxLayout* contents_;
};
