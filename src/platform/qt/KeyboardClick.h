#pragma once
// Controls the program paints itself and the user clicks (a lamp's caption, a bar, a picture) taken
// by the keyboard as well: a Tab stop that shows where the focus is, and Space or Enter there is the
// click.

class QWidget;

namespace plat {

// Clicks `control` as the user does: a press and a release of the left button at its middle.
void ClickAtMiddle(QWidget* control);

// Makes `control` a Tab stop framed while it has the focus, where Space and Enter click it.
void TakeKeyboardClicks(QWidget* control);

}  // namespace plat
