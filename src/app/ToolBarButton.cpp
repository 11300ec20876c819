#include "app/ToolBarButton.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>

void ToolBarButton::mousePressEvent(QMouseEvent* event) {
  const QPointer<ToolBarButton> self(this);
  QToolButton::mousePressEvent(event);
  if (!self || !underMouse() || rect().contains(mapFromGlobal(QCursor::pos()))) return;
  // The pointer left while the menu or a dialog held it: the button lets go of it now.
  setAttribute(Qt::WA_UnderMouse, false);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(this, &leave);
  update();
}
