#pragma once
// The main window's entries and windows, listed once. The main window builds its menus, tool bar,
// start states and shortcut keys from the entries, and creates, owns, shows and retranslates the
// windows of the window rows. A new window is one window row with its factory, and the entries that
// show it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/MainWindowAccess.h"

class QWidget;
class TFMain;

// One key of the key table: the key, the modifier states it needs and those it must not have.
struct KeyBinding {
  int key;
  KeyShift required;
  KeyShift forbidden;
  // A disabled entry takes the key and does nothing.
  bool onlyWhenEnabled = false;

  bool Matches(int pressed, KeyShift shift) const {
    return pressed == key && (shift & required) == required && (shift & forbidden) == 0;
  }
};

// The three groups of the key table: no modifier at all (a held mouse button counts as one), Ctrl and
// Shift with anything else, Ctrl without Shift.
constexpr KeyBinding PlainKey(int key) {
  return {key, 0, kShiftHeld | kCtrlHeld | kAltHeld | kMouseButtonHeld};
}
constexpr KeyBinding CtrlShiftKey(int key) {
  return {key, kShiftHeld | kCtrlHeld, 0};
}
constexpr KeyBinding CtrlKey(int key, bool onlyWhenEnabled = false) {
  return {key, kCtrlHeld, kShiftHeld, onlyWhenEnabled};
}

enum class EntryKind {
  Menu,    // a popup menu: top level without a place, else a submenu of its place
  Action,  // a menu entry
  Button,  // a tool-bar button
  Keys,    // keys only, no control
};

enum class StartState { Shown, Disabled, Hidden, HiddenDisabled };

struct MainWindowEntry {
  EntryKind kind = EntryKind::Action;
  std::string name{};             // the control's object name, by which the entry is found
  const char* caption = nullptr;  // marked N_: translated with the window
  const char* label = nullptr;    // shortcut label shown after the caption; it acts only as a key row
  std::string place{};            // the menu that holds it; empty for top-level menus, buttons, keys
  bool separatorBefore = false;
  StartState start = StartState::Shown;
  std::string popup{};            // a button: the menu its click opens
  std::string rightClickPopup{};  // a button: the menu its right click opens, when the click does not
  std::string window{};           // the window it shows (when it exists)
  std::function<void(TFMain&)> command{};  // or the command it runs
  std::vector<KeyBinding> keys{};          // first matching key of the whole table wins
};

struct WindowRow {
  std::string name{};  // the window's object name, also its global pointer's name
  // Builds the window; empty until the window is written.
  std::function<std::unique_ptr<QWidget>()> factory{};
  // Place in the language switch's retranslation, after the main window (1 first); 0: never.
  int retranslation = 0;
  // Refills the window's lists whose items come from the string table, after every window is
  // retranslated; called in the order of refillOrder (1 first).
  std::function<void(QWidget&)> refill{};
  int refillOrder = 0;
};

struct MainWindowTable {
  std::vector<MainWindowEntry> entries;  // in the order of their menus and of the tool bar
  std::vector<WindowRow> windows;        // in creation order, after the main window
};

// The program's own table, and its entries alone.
MainWindowTable ProgramTable();
std::vector<MainWindowEntry> ProgramEntries();
