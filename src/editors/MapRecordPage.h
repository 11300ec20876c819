#pragma once
// The base of the two windows that edit records of map page 1 rather than configuration words (the
// substitution curves and the closed-loop learning settings): modeless, never translated, no keys
// of their own, no snapshot restored on close. Activation loads the window and starts its 50 ms
// timer; each tick sorts the link of the first ECU into off line, connecting or on line for the
// window to act on. OK and Cancel both stop the timer and close.

#include <QDialog>
#include <initializer_list>

#include "platform/qt/WindowPlacement.h"

class QBoxLayout;
class QPushButton;
class QTimer;

class MapRecordPage : public QDialog {
  Q_OBJECT

 public:
  MapRecordPage(const char* objectName, const char* caption, QWidget* parent = nullptr);

  // The window became the active one: load it, then the timer on.
  virtual void FormActivate() = 0;
  void Timer1Timer();

  QPushButton* SBAceptar = nullptr;
  QPushButton* SBCancelar = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  // Link states 0 and 1.
  virtual void LinkOffLine() {}
  // On line while the main window's connect sequence runs.
  virtual void LinkConnecting() {}
  // On line with the connect sequence done.
  virtual void LinkOnLine() {}

  QPushButton* AddButton(const char* name, const char* caption);
  // The window's own buttons at the left, then OK and Cancel at the right, at the end of `into`.
  void AddOkCancel(QBoxLayout* into, std::initializer_list<QPushButton*> ownButtons = {});

  // After the window has taken a new size: placed again, wholly on its screen.
  void PlaceAfterResize() { placement_.Resized(*this); }

  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 public:
  void done(int result) override;

 private:
  plat::WindowPlacement placement_;
};
