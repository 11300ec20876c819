#pragma once
// The frame of the calibration windows: a fixed-size tool window with only a close button, centred
// on the screen the first time it is shown, with no key handling of its own (Esc closes nothing). An
// open one never keeps the program running after the main window has closed.

#include <QWidget>

#include "platform/qt/WindowPlacement.h"

class CalibrationWindowFrame : public QWidget {
  Q_OBJECT

 public:
  CalibrationWindowFrame(const char* objectName, const char* caption, QSize size);

 protected:
  // Each time the window becomes the active one. What it does there must leave the controls as they
  // are: the click that brings the window forward is pressed before and released after it.
  virtual void FormActivate() = 0;
  // Each time the window is shown, before anything in it can be clicked.
  virtual void FormShow() {}

  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  plat::WindowPlacement placement_;
};
