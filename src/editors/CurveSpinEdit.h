#pragma once
// The curve editor's value box: its up and down buttons (and arrow keys) step the curve's selection
// instead of the box, Left and Right walk the points, and Enter (or a line feed) sets the selection
// to the value typed. A typed value outside the box's range may be entered; the curve clamps it. Text
// that is no finite number ("nan", "inf") is refused.

#include <QDoubleSpinBox>
#include <functional>

class CurveSpinEdit : public QDoubleSpinBox {
  Q_OBJECT

 public:
  explicit CurveSpinEdit(QWidget* parent = nullptr);

  // The number in the box as typed (in the user's locale), or the box's value when it is no finite
  // number.
  double TypedValue() const;
  // Shows `value` without running any handler.
  void ShowValue(double value);

  std::function<void()> OnUpButtonClick;
  std::function<void()> OnDownButtonClick;
  std::function<void()> OnLeftKey;
  std::function<void()> OnRightKey;
  std::function<void()> OnEnterKey;

  void stepBy(int steps) override;

 protected:
  QValidator::State validate(QString& text, int& position) const override;
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;
};
