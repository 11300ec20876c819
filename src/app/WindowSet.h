#pragma once
// The program's windows besides the main window: created once, in the order of their rows, found by
// name, and destroyed in reverse order.

#include <QWidget>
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

  // The window of that name, or none when it does not exist (yet).
  QWidget* Find(std::string_view name) const;
  template <class Window>
  Window* Find(std::string_view name) const {
    return qobject_cast<Window*>(Find(name));
  }
  // The windows the language switch retranslates, in its order.
  std::vector<QWidget*> RetranslationOrder() const;
  // The windows whose lists the language switch refills, in its order.
  std::vector<QWidget*> ListRefillOrder() const;

 private:
  struct Created {
    std::string name;
    int retranslation;
    int listRefill;
    std::unique_ptr<QWidget> window;
  };
  // The windows with a place > 0 in `place`, by place.
  std::vector<QWidget*> InOrderOf(int Created::*place) const;
  std::vector<Created> windows_;
};
