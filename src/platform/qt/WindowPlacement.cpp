#include "platform/qt/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace plat {

namespace {

// What window managers commonly draw around a window: a title bar and a thin frame.
constexpr int kFrame = 5;
constexpr int kTitleBar = 32;

// The frame around the window: the one the platform reports, or before the window has one (it is not
// yet on the screen, or the platform draws none), the common one.
QMargins FrameOf(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  if (frame != client)
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
  return {kFrame, kTitleBar + kFrame, kFrame, kFrame};
}

// Moves the window's frame to `frameAt`, but within `area` (its top left corner first); the window's
// position is that of its frame.
void MoveFrameWithin(QWidget& window, QPoint frameAt, const QRect& area) {
  const QSize frame = window.size().grownBy(FrameOf(window));
  const int x = std::max(area.left(), std::min(frameAt.x(), area.right() + 1 - frame.width()));
  const int y = std::max(area.top(), std::min(frameAt.y(), area.bottom() + 1 - frame.height()));
  window.move(x, y);
}

}  // namespace

QSize LargestClientSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  return screen->availableGeometry().size() - QSize(2 * kFrame, kTitleBar + 2 * kFrame);
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize frame = window.size().grownBy(FrameOf(window));
  const QPoint centred(area.left() + (area.width() - frame.width()) / 2,
                       area.top() + (area.height() - frame.height()) / 2);
  MoveFrameWithin(window, centred, area);
}

void KeepOnScreen(QWidget& window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    MoveFrameWithin(window, window.pos(), screen->availableGeometry());
}

void SizeWithinScreen(QWidget& window, QSize wanted) {
  QSize size = wanted;
  if (const QSize largest = LargestClientSize(); largest.isValid()) size = size.boundedTo(largest);
  window.resize(size.expandedTo(window.minimumSizeHint()).expandedTo(window.minimumSize()));
}

void FocusFirstControl(QWidget& window) {
  for (QWidget* control = window.nextInFocusChain(); control != &window;
       control = control->nextInFocusChain()) {
    if (control->window() == &window && (control->focusPolicy() & Qt::TabFocus) && !control->focusProxy() &&
        control->isVisibleTo(&window) && control->isEnabled()) {
      control->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void WindowPlacement::Shown(QWidget& window, const std::function<void()>& fit) {
  if (fit) fit();
  Place(window);
}

void WindowPlacement::Resized(QWidget& window) {
  if (placed_) Place(window);
}

void WindowPlacement::Place(QWidget& window) {
  // Once the user has moved the window, it is theirs to place.
  if (placed_ && window.pos() != placedAt_) usersPlace_ = true;
  if (usersPlace_)
    KeepOnScreen(window);
  else
    CentreOnScreen(window);
  placed_ = true;
  placedAt_ = window.pos();
}

}  // namespace plat
