#pragma once
// Where the program's windows open: centred on the primary screen's working area.

#include <QWidget>
#include <functional>

namespace plat {

// Moves the window so that it is centred on the primary screen's working area (left alone without a
// screen).
void CentreOnScreen(QWidget& window);

// Gives the window the `wanted` size, but no larger than the primary screen's working area leaves
// inside a window manager's title bar and frame; never below the window's own minimum.
void SizeWithinScreen(QWidget& window, QSize wanted);

// A window centres itself when it is first shown only, so that where the user moved it since is kept
// when it is shown again.
class FirstShowCentring {
 public:
  // The first call runs `fit` (which sizes the window to its contents, where it needs to) and then
  // centres the window; later calls do nothing.
  void Apply(QWidget& window, const std::function<void()>& fit = {});

 private:
  bool done_ = false;
};

}  // namespace plat
