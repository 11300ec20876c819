/*
 * Converts Qt key events into the program's key codes and shift bitmasks. It also makes Enter
 * click the focused push button of a window.
 */
#include "windowing/KeyCodes.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>

int KeyCodeOf(const QKeyEvent& event) {
  const int key = event.key();
  const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
  // These three ranges rely on Qt's codes being contiguous: Key_F3 maps to kF1 + 2, and Key_C maps
  // to 'C'.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return keys::kF1 + (key - Qt::Key_F1);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return keys::kEnter;
    case Qt::Key_Escape:
      return keys::kEscape;
    // The main keyboard's plus and minus keys, whatever the layout puts on them with Shift.
    case Qt::Key_Plus:
      return keypad ? keys::kKeypadPlus : keys::kPlus;
    case Qt::Key_Equal:
      // On the keypad, Equal has no code.
      return keypad ? keys::kNone : keys::kPlus;
    case Qt::Key_Minus:
      return keypad ? keys::kKeypadMinus : keys::kMinus;
    // Underscore counts as minus whether or not it comes from the keypad.
    case Qt::Key_Underscore:
      return keys::kMinus;
    default:
      return keys::kNone;
  }
}

KeyShift KeyShiftOf(const QKeyEvent& event) {
  // Reads the buttons held at this moment; the two-argument form lets a caller supply them
  // instead.
  return KeyShiftOf(event, QGuiApplication::mouseButtons());
}

KeyShift KeyShiftOf(const QKeyEvent& event, Qt::MouseButtons heldButtons) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  KeyShift shift = 0;
  if (modifiers.testFlag(Qt::ShiftModifier)) shift |= kShiftHeld;
  if (modifiers.testFlag(Qt::ControlModifier)) shift |= kCtrlHeld;
  if (modifiers.testFlag(Qt::AltModifier)) shift |= kAltHeld;
  // Any button held sets the same single flag, whichever button it is.
  if (heldButtons != Qt::NoButton) shift |= kMouseButtonHeld;
  return shift;
}

bool ClickFocusedButton(QWidget& window, const QKeyEvent& event) {
  if (KeyCodeOf(event) != keys::kEnter) return false;
  auto* button = qobject_cast<QPushButton*>(window.focusWidget());
  // A focused button whose top-level window is not `window` is left alone, and so is a disabled
  // one.
  if (!button || !button->isEnabled() || button->window() != &window) return false;
  button->click();
  return true;
}
