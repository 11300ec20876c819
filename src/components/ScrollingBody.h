#pragma once
// The body of a window whose controls may need more room than a small screen, a large desktop font
// or a scaled screen leaves: it asks for the whole of its contents, and scrolls them when the window
// is given less, while what lies outside it (a page's OK and Cancel) stays in sight. It is no Tab stop
// of its own: the keys reach its controls, and the one that takes the focus is scrolled into sight.

#include <QScrollArea>

class QVBoxLayout;

class ScrollingBody : public QScrollArea {
 public:
  explicit ScrollingBody(QWidget* parent);

  // The layout the controls go into.
  QVBoxLayout* Contents() const { return contents_; }

  // The whole of the contents, with no scroll bar: QScrollArea would cap it at a few dozen lines.
  QSize sizeHint() const override;

  // The size a window holding the body asks for when it wants `wanted`: where the screen leaves it
  // less than that height, also the room of the vertical scroll bar that then shows beside the
  // contents, so that they do not scroll sideways as well; where it leaves less than that width, the
  // room of the horizontal scroll bar under them.
  QSize WindowSizeFor(QSize wanted) const;

 private:
  QVBoxLayout* contents_;
};
