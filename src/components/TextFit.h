#pragma once
// How wide a control must be for every text it may show, from its font's metrics, so that no text
// is cut off and nothing beside it moves when its text changes.

#include <QString>
#include <QStringList>

class QFontMetrics;
class QLineEdit;

// `text` with each decimal digit replaced by the font's widest digit: the widest text a number of
// that shape can have.
QString WithWidestDigits(const QFontMetrics& metrics, QString text);

// The width of the widest of `texts`.
int WidestTextWidth(const QFontMetrics& metrics, const QStringList& texts);

// The width `edit` needs to show a text `textWidth` wide whole, inside its frame and margins.
int LineEditWidthFor(const QLineEdit& edit, int textWidth);

// The width a window needs for its title bar to show `title` whole: the text in a bold title font
// beside the window's icon and its buttons, as window managers draw them.
int TitleBarWidthFor(const QString& title);
