#pragma once
// The curve editor's walk through the points: a position with a "previous" and a "next" button.
// Every change of the position, from the buttons or from code, runs the change handler; a position
// outside the range is ignored.

#include <QWidget>
#include <functional>

class QToolButton;

class CurveUpDown : public QWidget {
  Q_OBJECT

 public:
  explicit CurveUpDown(QWidget* parent = nullptr);

  int Position() const { return position_; }
  void SetPosition(int position);
  void SetRange(int minimum, int maximum);
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }

  std::function<void()> OnChange;

  QToolButton* Previous;
  QToolButton* Next;

 private:
  int minimum_ = 0;
  int maximum_ = 16;
  int position_ = 0;
};
