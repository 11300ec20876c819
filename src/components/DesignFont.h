#pragma once
// Areas whose controls stand where the design put them, at sizes made for the desktop's usual font:
// a larger desktop font would cut their captions, so such an area draws in the desktop's font no
// larger than the size it was designed for (a smaller one is kept). Controls that set a size of their
// own keep it. The area follows later changes of the desktop's font.

class QWidget;

inline constexpr double kDesignPointSize = 9.0;

void KeepDesignFontSize(QWidget& area);
