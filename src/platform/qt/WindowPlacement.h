#pragma once
// Where the program's windows open, how large and on which control: wholly inside the working area of
// a screen (the screen less the desktop's panels), with room for the frame the window manager draws
// around a window. A window opens first on the main window's screen; once the user has put it on
// another, it opens there.

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>

namespace plat {

// Where windows go on a desktop of several screens, from the working areas of the screens (the first
// one the primary) and a window's frame rectangle alone.

// The working area that holds the frame: the one its centre lies in, else the one it overlaps most,
// else the first; an empty rectangle when there is none.
QRect AreaHolding(const QList<QRect>& areas, const QRect& frame);
// Where the frame's top left corner goes for it to lie wholly inside `area`, moved no further than it
// takes (a frame larger than the area keeps its top left corner in sight).
QPoint MovedWithin(const QRect& frame, const QRect& area);
// Where the top left corner of a frame of `size` goes for it to be centred on `area`, with the same
// rule for a frame larger than the area.
QPoint CentredIn(QSize size, const QRect& area);

// The window beside which the other windows first open: on its screen. None (the primary screen)
// until one is named; forgotten when it is destroyed.
void SetMainWindow(QWidget* window);

// The frame the window manager draws around the window: measured, once the window has one; before,
// the last one measured around any window; before any, a common title bar and frame.
QMargins FrameOf(const QWidget& window);

// The largest client area the window can have inside the working area of the screen that holds it,
// with its frame; an empty size without a screen.
QSize LargestClientSize(const QWidget& window);

// Moves the window so that it and its frame are centred on the working area of the main window's
// screen (the primary one before there is a main window), wholly inside it (where it is larger than the area,
// its top left corner is kept in sight); left alone without a screen.
void CentreOnScreen(QWidget& window);

// Moves the window no further than it takes for it and its frame to lie wholly inside the working
// area of the screen that holds it, with the same rule for a window larger than the area.
void KeepOnScreen(QWidget& window);

// Gives the window the `wanted` size, but no larger than LargestClientSize; never below the window's
// own minimum.
void SizeWithinScreen(QWidget& window, QSize wanted);

// Calls `framed` once, as soon as the window manager has drawn its frame around the shown window (at
// once when it already has): a window sized before its frame was known can then be fitted again.
// Nothing happens when the window never gets a frame.
void WhenFramed(QWidget& window, std::function<void()> framed);

// Gives the focus to the window's first control in its Tab order that the user can reach (shown and
// enabled); nothing when it has none.
void FocusFirstControl(QWidget& window);

// A window is placed each time it has taken its size: centred on the main window's screen at its first
// show, after it has been fitted there; at a later show, or when the program gives it a new size,
// centred again until the user has moved it, and from then on kept where the user put it, on the
// screen the user put it on, as far as it lies wholly on that screen.
class WindowPlacement {
 public:
  // From the window's show event: `fit` (which sizes the window to its contents, where it needs to),
  // then the window is placed.
  void Shown(QWidget& window, const std::function<void()>& fit = {});
  // After the program gave a window placed before a new size; does nothing before its first show.
  void Resized(QWidget& window);

 private:
  void Place(QWidget& window);
  // Whether the user has moved the window since it was last placed.
  void NoteUsersPlace(const QWidget& window);

  bool placed_ = false;
  bool usersPlace_ = false;
  QPoint placedAt_;
};

}  // namespace plat
