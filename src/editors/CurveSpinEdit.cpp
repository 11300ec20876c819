#include "editors/CurveSpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

CurveSpinEdit::CurveSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
  setDecimals(2);
  setKeyboardTracking(false);
}

double CurveSpinEdit::TypedValue() const {
  bool ok = false;
  const double typed = locale().toDouble(cleanText(), &ok);
  return ok ? typed : value();
}

void CurveSpinEdit::ShowValue(double value) {
  const QSignalBlocker quiet(this);
  setValue(value);
}

void CurveSpinEdit::stepBy(int steps) {
  // The buttons step the curve; the curve's mean comes back into the box.
  if (steps > 0 && OnUpButtonClick) OnUpButtonClick();
  if (steps < 0 && OnDownButtonClick) OnDownButtonClick();
}

QValidator::State CurveSpinEdit::validate(QString& text, int& position) const {
  const QValidator::State state = QDoubleSpinBox::validate(text, position);
  if (state != QValidator::Invalid) return state;
  // A number beyond the range can still be typed: the curve brings it into range.
  bool ok = false;
  locale().toDouble(text.trimmed(), &ok);
  return ok ? QValidator::Intermediate : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled CurveSpinEdit::stepEnabled() const {
  return isEnabled() ? (StepUpEnabled | StepDownEnabled) : StepNone;
}

void CurveSpinEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      if (OnLeftKey) OnLeftKey();
      event->accept();
      return;
    case Qt::Key_Right:
      if (OnRightKey) OnRightKey();
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (OnEnterKey) OnEnterKey();
      event->accept();
      return;
    default:
      break;
  }
  if (event->text() == QStringLiteral("\n")) {
    if (OnEnterKey) OnEnterKey();
    event->accept();
    return;
  }
  QDoubleSpinBox::keyPressEvent(event);
}
