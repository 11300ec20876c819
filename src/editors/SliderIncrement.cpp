/*
 * Snaps slider positions onto the grid of multiples of the single step counted from the minimum,
 * rounding down, with a matching round-up. SnapToIncrement applies the snap and reports whether it
 * moved the slider.
 */
#include "editors/SliderIncrement.h"

#include <QSlider>
#include <algorithm>

int StepBelow(const QSlider& slider, int position) {
  // A single step of zero or less is treated as 1.
  const int step = std::max(1, slider.singleStep());
  const int offset = position - slider.minimum();
  // Floor division for negative offsets. With minimum −10, step 4 and position −13, the offset is
  // −3, steps is −1 and the result is −14. With minimum 0 and position 5, the result is 4.
  const int steps = offset >= 0 ? offset / step : -((-offset + step - 1) / step);
  return slider.minimum() + steps * step;
}

int StepAbove(const QSlider& slider, int position) {
  const int below = StepBelow(slider, position);
  return below < position ? below + std::max(1, slider.singleStep()) : below;
}

bool SnapToIncrement(QSlider* slider, int value) {
  const int snapped = StepBelow(*slider, value);
  // A position already on the grid leaves the slider untouched and returns false.
  if (snapped == value) return false;
  slider->setValue(snapped);
  return true;
}
