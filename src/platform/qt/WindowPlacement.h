#pragma once
// Where the program's windows open, how large and on which control: wholly inside the working area of
// the primary screen (the screen less the desktop's panels), with room for what a window manager draws
// around a window.

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <functional>

namespace plat {

// The largest client area a window can have inside the working area, its title bar and frame; an
// empty size without a screen.
QSize LargestClientSize();

// Moves the window so that it and its frame are centred on the working area, wholly inside it (where
// it is larger than the area, its top left corner is kept in sight); left alone without a screen.
void CentreOnScreen(QWidget& window);

// Moves the window no further than it takes for it and its frame to lie wholly inside the working
// area, with the same rule for a window larger than the area.
void KeepOnScreen(QWidget& window);

// Gives the window the `wanted` size, but no larger than LargestClientSize; never below the window's
// own minimum.
void SizeWithinScreen(QWidget& window, QSize wanted);

// Gives the focus to the window's first control in its Tab order that the user can reach (shown and
// enabled); nothing when it has none.
void FocusFirstControl(QWidget& window);

// A window is placed each time it has taken its size: centred at its first show, after it has been
// fitted; at a later show, or when the program gives it a new size, centred again until the user has
// moved it, and from then on kept where the user put it, as far as it lies wholly on the screen.
class WindowPlacement {
 public:
  // From the window's show event: `fit` (which sizes the window to its contents, where it needs to),
  // then the window is placed.
  void Shown(QWidget& window, const std::function<void()>& fit = {});
  // After the program gave a window placed before a new size; does nothing before its first show.
  void Resized(QWidget& window);

 private:
  void Place(QWidget& window);

  bool placed_ = false;
  bool usersPlace_ = false;
  QPoint placedAt_;
};

}  // namespace plat
