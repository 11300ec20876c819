#pragma once
// The program's windows besides the main window: created once, in the order of their rows, found by
// name, and destroyed in reverse order. None of them keeps the program running: it ends when the
// main window has closed, and they close with it. Each names its controls after their labels when
// it is shown.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/MainWindowEntries.h"

class WindowSet {
 public:
  WindowSet() = default;
  WindowSet(const WindowSet&) = delete;
  WindowSet& operator=(const WindowSet&) = delete;
  ~WindowSet() { DestroyAll(); }

  // Creates the window of every row that has a factory; the others stay missing.
  void Create(const std::vector<WindowRow>& rows);
  void DestroyAll();
  // The main window has closed: every window goes from the screen, whatever it was doing.
  void HideAll() const;

  // The window of that name, or none when it does not exist (yet).
  QWidget* Find(std::string_view name) const;
  template <class Window>
  Window* Find(std::string_view name) const {
    return qobject_cast<Window*>(Find(name));
  }
  // The windows the language switch retranslates, in its order.
  std::vector<QWidget*> RetranslationOrder() const;
  // Refills the windows' lists of string-table texts, in the order of their rows' refills.
  void RefillLists() const;
  // Names the controls of the windows on the screen again, after their labels changed language.
  void RenameShownControls() const;

 private:
  struct Created {
    std::string name;
    int retranslation;
    std::function<void(QWidget&)> refill;
    int refillOrder;
    std::unique_ptr<QWidget> window;
  };
  std::vector<Created> windows_;
};
