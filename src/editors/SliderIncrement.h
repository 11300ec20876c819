#pragma once
// Sliders whose words take only multiples of their increment (the slider's single step), counted from
// its minimum: a position between two steps (a drag, a click on the groove) lands on the step below it.

class QSlider;

// The step positions at or below, and at or above, `position`.
int StepBelow(const QSlider& slider, int position);
int StepAbove(const QSlider& slider, int position);

// Moves the slider to its increment; true when it was moved there, in which case the move comes back
// as a change of its own and the caller leaves this one alone.
bool SnapToIncrement(QSlider* slider, int value);
