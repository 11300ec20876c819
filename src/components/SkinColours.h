#pragma once
// The program's one colour set, as the application's palette holds it. Windows take the colours of their
// painted instruments from it: button face, button text, button highlight and button shadow.

#include <QColor>

struct SkinColours {
  QColor btnFace;
  QColor btnText;
  QColor btnHighlight;
  QColor btnShadow;
};

// The colour set as the application's palette holds it now.
SkinColours CurrentSkinColours();
