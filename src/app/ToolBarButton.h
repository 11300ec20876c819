#pragma once
// A button of the main window's tool bar. One that opens a menu runs the menu, and whatever the
// chosen entry asks in a dialog, inside its click; while they hold the pointer the window system
// tells the main window nothing of the pointer leaving the button, so afterwards the button would
// stay raised until the pointer passed over it again. It looks where the pointer is once they are
// done.

#include <QToolButton>

class ToolBarButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};
