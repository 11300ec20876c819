/*
 * Widens a window to fit its title. It adds a spacer to the window's layout and attaches a
 * TitleRoom, a QObject child of the window. The TitleRoom sizes the spacer to TitleBarWidthFor the
 * title, once at the start and again on each title change.
 */
#include "components/TitleRoom.h"

#include <QEvent>
#include <QLayout>
#include <QSpacerItem>
#include <QWidget>

#include "components/TextFit.h"

namespace {

class TitleRoom : public QObject {
 public:
  TitleRoom(QWidget& window, QSpacerItem* spacer) : QObject(&window), window_(window), spacer_(spacer) {
    Follow();
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::WindowTitleChange) Follow();
    // Returning false lets the window still handle every event.
    return false;
  }

 private:
  void Follow() {
    spacer_->changeSize(TitleBarWidthFor(window_.windowTitle()), 0, QSizePolicy::Minimum,
                        QSizePolicy::Minimum);
    window_.layout()->invalidate();
  }

  QWidget& window_;
  QSpacerItem* spacer_;  // owned by the window's layout
};

}  // namespace

void KeepTitleWhole(QWidget& window) {
  QLayout* layout = window.layout();
  if (!layout) return;
  auto* spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
  layout->addItem(spacer);
  new TitleRoom(window, spacer);
}
