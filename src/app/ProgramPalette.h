#pragma once
// The program's one colour set. Windows take the colours of their painted instruments from it: button
// face, button text, button highlight and button shadow.

#include <QColor>

class QApplication;

struct SkinColours {
  QColor btnFace;
  QColor btnText;
  QColor btnHighlight;
  QColor btnShadow;
};

// The style and palette of every window of the program.
void ApplyProgramPalette(QApplication& application);
// The colour set as the application's palette holds it now.
SkinColours CurrentSkinColours();
