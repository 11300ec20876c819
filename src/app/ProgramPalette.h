#pragma once
// The program's style and palette, set once at start; the colour set windows read from it is in
// components/SkinColours.h.

#include "components/SkinColours.h"

class QApplication;

// The style and palette of every window of the program.
void ApplyProgramPalette(QApplication& application);
