#include "editors/SliderIncrement.h"

#include <QSlider>
#include <algorithm>

bool SnapToIncrement(QSlider* slider, int value) {
  const int step = std::max(1, slider->singleStep());
  const int snapped = slider->minimum() + (value - slider->minimum()) / step * step;
  if (snapped == value) return false;
  slider->setValue(snapped);
  return true;
}
