#pragma once
// A palette whose shadow is dark grey and whose button text is near-black: the colours under which
// selected grid cells once read at about 2.3:1.

#include <QColor>
#include <QPalette>

inline QPalette WithDarkShadow(QPalette palette) {
  palette.setColor(QPalette::ButtonText, QColor(24, 26, 30));
  palette.setColor(QPalette::Text, QColor(24, 26, 30));
  palette.setColor(QPalette::Shadow, QColor(79, 83, 89));
  palette.setColor(QPalette::Light, QColor(250, 251, 252));
  palette.setColor(QPalette::Base, Qt::white);
  return palette;
}
