/*
 * Sets the application's style to Fusion where that style can be created, then builds one light
 * palette for every window: a single face colour for windows and buttons with lighter and darker
 * shades derived from it for the bevel roles, white typing fields, a blue selection and greyed
 * disabled roles.
 */
#include "app/ProgramPalette.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

void ApplyProgramPalette(QApplication& application) {
  // When Fusion cannot be created, the current style stays and the palette below is still applied.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) application.setStyle(style);
  QPalette palette;
  const QColor face(226, 229, 233), text(24, 26, 30), highlight(250, 251, 252), shadow(110, 116, 124);
  palette.setColor(QPalette::Window, face);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Button, face);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Light, highlight);
  // Midlight and Mid follow the face colour, so changing face keeps the bevels in proportion.
  palette.setColor(QPalette::Midlight, face.lighter(106));
  palette.setColor(QPalette::Mid, face.darker(130));
  palette.setColor(QPalette::Dark, shadow);
  palette.setColor(QPalette::Shadow, shadow.darker(140));
  palette.setColor(QPalette::Base, QColor(255, 255, 255));
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Highlight, QColor(44, 104, 170));
  palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  palette.setColor(QPalette::ToolTipText, text);
  // A disabled control reads as disabled, as the platform's own style draws it: greyed text, no white
  // field to type in, a grey selection.
  const QColor greyed(132, 137, 144);
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    palette.setColor(QPalette::Disabled, role, greyed);
  palette.setColor(QPalette::Disabled, QPalette::Base, face);
  palette.setColor(QPalette::Disabled, QPalette::Highlight, shadow);
  QApplication::setPalette(palette);
}
