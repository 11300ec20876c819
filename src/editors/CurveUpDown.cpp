/*
 * Puts two arrow buttons side by side with no margins or spacing; each click asks SetPosition for
 * the position one below or above the current one. SetPosition checks the request against the
 * range and runs OnChange only when the position really changes, while SetRange pulls the position
 * into the new range without running OnChange.
 */
#include "editors/CurveUpDown.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

CurveUpDown::CurveUpDown(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Previous = new QToolButton(this);
  Previous->setObjectName("Previous");
  Previous->setArrowType(Qt::LeftArrow);
  Previous->setAccessibleName(QStringLiteral("Previous"));
  Next = new QToolButton(this);
  Next->setObjectName("Next");
  Next->setArrowType(Qt::RightArrow);
  Next->setAccessibleName(QStringLiteral("Next"));
  for (QToolButton* button : {Previous, Next}) {
    button->setFixedSize(30, 32);
    // NoFocus keeps the buttons from taking keyboard focus when clicked.
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(button);
  }
  connect(Previous, &QToolButton::clicked, this, [this] { SetPosition(position_ - 1); });
  connect(Next, &QToolButton::clicked, this, [this] { SetPosition(position_ + 1); });
}

void CurveUpDown::SetPosition(int position) {
  // With the default range 0..16 at position 16, Next asks for 17, which is dropped, and OnChange
  // does not run; asking for the current position is dropped the same way.
  if (position < minimum_ || position > maximum_ || position == position_) return;
  position_ = position;
  if (OnChange) OnChange();
}

void CurveUpDown::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  // std::clamp needs minimum no greater than maximum, so callers must pass them in that order.
  position_ = std::clamp(position_, minimum_, maximum_);
}
