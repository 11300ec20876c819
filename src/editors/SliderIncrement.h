#pragma once
// Sliders whose words take only multiples of their increment: a position between two steps (a drag,
// a click on the groove) lands on the step below it, counted from the minimum.

class QSlider;

// Moves the slider to its increment; true when it was moved there, in which case the move comes back
// as a change of its own and the caller leaves this one alone.
bool SnapToIncrement(QSlider* slider, int value);
