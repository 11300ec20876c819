#include "platform/qt/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace plat {

void CentreOnScreen(QWidget& window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
}

void SizeWithinScreen(QWidget& window, QSize wanted) {
  QSize size = wanted;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // What window managers commonly draw around a window: a title bar and a thin frame.
    constexpr int kFrame = 5;
    constexpr int kTitleBar = 32;
    size = size.boundedTo(screen->availableGeometry().size() - QSize(2 * kFrame, kTitleBar + 2 * kFrame));
  }
  window.resize(size.expandedTo(window.minimumSizeHint()).expandedTo(window.minimumSize()));
}

void FirstShowCentring::Apply(QWidget& window, const std::function<void()>& fit) {
  if (done_) return;
  done_ = true;
  if (fit) fit();
  CentreOnScreen(window);
}

}  // namespace plat
