/*
 * Wraps the page's controls in a frameless scroll area that takes no focus, holding one resizable
 * widget with a margin-free vertical layout. sizeHint reports the whole contents plus any frame,
 * so a window sized from it shows everything. WindowSizeFor compares the wanted size with the
 * largest client area the window's screen allows and adds the room of whichever scroll bars would
 * then show.
 */
#include "components/ScrollingBody.h"

#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/qt/WindowPlacement.h"

ScrollingBody::ScrollingBody(QWidget* parent) : QScrollArea(parent) {
  setObjectName("ScrollingBody");
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  // The body then stretches to fill the area wherever the area is larger than the contents.
  setWidgetResizable(true);
  auto* body = new QWidget;
  body->setObjectName("ScrollingContents");
  contents_ = new QVBoxLayout(body);
  contents_->setContentsMargins(0, 0, 0, 0);
  setWidget(body);
}

QSize ScrollingBody::sizeHint() const {
  const int frame = 2 * frameWidth();
  // A hint of 300×200 with a minimum of 320×180 gives 320×200, plus the frame on both sides.
  return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(frame, frame);
}

QSize ScrollingBody::WindowSizeFor(QSize wanted) const {
  const QSize largest = plat::LargestClientSize(*window());
  // Without a known largest size nothing is added.
  if (!largest.isValid()) return wanted;
  // The styles that frame only the contents leave this spacing between the contents and each bar.
  const int spacing = style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)
                          ? style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this)
                          : 0;
  const int barWidth = verticalScrollBar()->sizeHint().width() + spacing;
  const int barHeight = horizontalScrollBar()->sizeHint().height() + spacing;
  // A bar the screen calls for takes room the other way, which may call for the other bar in turn.
  bool vertical = false;
  bool horizontal = false;
  // Two passes settle the interplay: wanting 590×700 where 600×600 fits, the first pass calls for
  // the vertical bar, which widens the window to 610 and so calls for the horizontal bar in the
  // second; the result is 610×720.
  for (int pass = 0; pass < 2; ++pass) {
    const QSize with = wanted + QSize(vertical ? barWidth : 0, horizontal ? barHeight : 0);
    vertical = with.height() > largest.height();
    horizontal = with.width() > largest.width();
  }
  return wanted + QSize(vertical ? barWidth : 0, horizontal ? barHeight : 0);
}
