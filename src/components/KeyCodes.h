#pragma once
// The key codes and modifier states the key handlers compare (session/MainWindowAccess.h), read from a
// key event of the window system.

#include "session/MainWindowAccess.h"

class QKeyEvent;

// keys::kNone for a key the handlers have no code for.
int KeyCodeOf(const QKeyEvent& event);
KeyShift KeyShiftOf(const QKeyEvent& event);
