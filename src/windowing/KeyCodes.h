#pragma once
// The key codes and modifier states the key handlers compare (session/MainWindowAccess.h), read from a
// key event of the window system.

#include <Qt>

#include "session/MainWindowAccess.h"

class QKeyEvent;
class QWidget;

// keys::kNone for a key the handlers have no code for.
int KeyCodeOf(const QKeyEvent& event);
// The modifiers of the key and the mouse buttons held now, which count as modifiers too.
KeyShift KeyShiftOf(const QKeyEvent& event);
KeyShift KeyShiftOf(const QKeyEvent& event, Qt::MouseButtons heldButtons);

// Enter on the focused, enabled push button of `window` is that button's click, in every window of
// the program: Enter on Cancel cancels. True when it was.
bool ClickFocusedButton(QWidget& window, const QKeyEvent& event);
