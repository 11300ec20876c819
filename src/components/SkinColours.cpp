/*
 * Reads the four button colours from the application's current palette into a SkinColours, in its
 * field order.
 */
#include "components/SkinColours.h"

#include <QApplication>
#include <QPalette>

SkinColours CurrentSkinColours() {
  const QPalette palette = QApplication::palette();
  return {palette.color(QPalette::Button), palette.color(QPalette::ButtonText),
          palette.color(QPalette::Light), palette.color(QPalette::Shadow)};
}
