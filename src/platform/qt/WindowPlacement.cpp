#include "platform/qt/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace plat {

void CentreOnScreen(QWidget& window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
}

void FirstShowCentring::Apply(QWidget& window, const std::function<void()>& fit) {
  if (done_) return;
  done_ = true;
  if (fit) fit();
  CentreOnScreen(window);
}

}  // namespace plat
