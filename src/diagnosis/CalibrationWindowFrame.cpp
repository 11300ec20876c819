/*
 * Sets up the fixed-size calibration window and turns Qt's activation and show events into
 * FormActivate and FormShow calls for the derived windows.
 */
#include "diagnosis/CalibrationWindowFrame.h"

#include <QEvent>

#include "components/DesignFont.h"

CalibrationWindowFrame::CalibrationWindowFrame(const char* objectName, const char* caption, QSize size)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(objectName);
  setWindowTitle(caption);
  setFixedSize(size);
  KeepDesignFontSize(*this);  // its controls stand where its design put them
}

void CalibrationWindowFrame::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // ActivationChange arrives both on gaining and on losing activation. Only a visible window that
  // is now active counts.
  if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow()) FormActivate();
}

void CalibrationWindowFrame::showEvent(QShowEvent* event) {
  placement_.Shown(*this);
  FormShow();
  QWidget::showEvent(event);
}
