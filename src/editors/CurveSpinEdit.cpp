#include "editors/CurveSpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <cmath>

CurveSpinEdit::CurveSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
  setDecimals(2);
  setKeyboardTracking(false);
}

namespace {

// A number as the user's locale writes it; "nan" and "inf" are no values a curve point can take.
bool ReadFiniteNumber(const QLocale& locale, const QString& text, double& number) {
  bool ok = false;
  number = locale.toDouble(text, &ok);
  return ok && std::isfinite(number);
}

}  // namespace

double CurveSpinEdit::TypedValue() const {
  double typed = 0;
  return ReadFiniteNumber(locale(), cleanText(), typed) ? typed : value();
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
  double typed = 0;
  return ReadFiniteNumber(locale(), text.trimmed(), typed) ? QValidator::Intermediate : QValidator::Invalid;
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
