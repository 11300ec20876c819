/*
 * Gives an area the application font, capped at kDesignPointSize, and attaches a child object that
 * applies the cap again whenever the area receives an application font change.
 */
#include "components/DesignFont.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

void Apply(QWidget& area) {
  QFont font = QApplication::font();
  // A font set in pixels reports a point size of -1 here, so it is left uncapped.
  if (font.pointSizeF() > kDesignPointSize) font.setPointSizeF(kDesignPointSize);
  area.setFont(font);
}

class DesignFontFollower : public QObject {
 public:
  explicit DesignFontFollower(QWidget& area) : QObject(&area), area_(area) { area.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &area_ && event->type() == QEvent::ApplicationFontChange) Apply(area_);
    return false;
  }

 private:
  QWidget& area_;
};

}  // namespace

void KeepDesignFontSize(QWidget& area) {
  Apply(area);
  new DesignFontFollower(area);
}
