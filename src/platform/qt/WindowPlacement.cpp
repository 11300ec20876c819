/*
 * Computes where top-level windows go and how large they may be, from the screens' working areas
 * and the frame the window manager draws. Frame sizes are measured from visible windows and
 * remembered in device pixels, so a window not yet framed can borrow the last measurement, scaled
 * to its own pixel ratio. AreaHolding, MovedWithin and CentredIn are pure geometry; the free
 * functions on QWidget build on them. WindowPlacement keeps per-window state: whether the window
 * has been placed, where it was put, and whether the user has since moved it. FrameWatch delays a
 * callback until the first event that shows a frame.
 */
#include "platform/qt/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace plat {

namespace {

// What window managers commonly draw around a window, in the screen's own pixels, until a frame has
// been measured.
constexpr int kFrame = 5;
// The fallback frame is a 5-pixel border on every side, with the title bar added to the top: 5,
// 37, 5, 5.
constexpr int kTitleBar = 32;

QPointer<QWidget>& MainWindow() {
  // A QPointer, so a destroyed main window reads as null and CentreOnScreen falls back to the
  // primary screen.
  static QPointer<QWidget> window;
  return window;
}

// The frame last measured around a window, in the screen's own pixels: window managers draw one
// frame around every window of a program.
std::optional<QMargins>& MeasuredFrame() {
  // Kept in device pixels so one measurement fits windows on screens of any scale. Example: 4
  // window pixels at ratio 1.5 are stored as 6, which a window at ratio 2 reads back as ceil(6/2)
  // = 3.
  static std::optional<QMargins> frame;
  return frame;
}

bool HasFrame(const QWidget& window) {
  // A hidden window, or one the window manager has not framed yet, reports a frame geometry equal
  // to its client geometry.
  return window.isVisible() && window.frameGeometry() != window.geometry();
}

int InScreenPixels(int pixels, double ratio) {
  return int(std::lround(pixels * ratio));
}

int InWindowPixels(int pixels, double ratio) {
  // Rounds up, so a frame converted back to window pixels is never smaller than the stored one.
  return int(std::ceil(pixels / ratio));
}

// The working areas of the screens, the primary one first.
QList<QRect> WorkingAreas() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
  return areas;
}

// The window with its frame, where it stands.
QRect FrameRect(const QWidget& window) {
  // A top-level widget's pos() is its frame's top-left corner, so the client size grown by the
  // frame gives the whole outer rectangle.
  return {window.pos(), window.size().grownBy(FrameOf(window))};
}

// The working area of the screen that holds the window.
QRect AreaOf(const QWidget& window) {
  return AreaHolding(WorkingAreas(), FrameRect(window));
}

class FrameWatch : public QObject {
 public:
  FrameWatch(QWidget& window, std::function<void()> framed)
      : QObject(&window), window_(window), framed_(std::move(framed)) {}

 protected:
  // Returns false for every event, so the window still handles each event itself.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == &window_ && framed_ &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Expose ||
         type == QEvent::UpdateRequest || type == QEvent::WindowStateChange) &&
        HasFrame(window_)) {
      // The callback is moved out and cleared before it runs, so events that arrive while it runs
      // cannot call it a second time. deleteLater lets this filter finish before it is destroyed.
      const std::function<void()> framed = std::move(framed_);
      framed_ = nullptr;
      window_.removeEventFilter(this);
      deleteLater();
      framed();
    }
    return false;
  }

 private:
  QWidget& window_;
  std::function<void()> framed_;
};

}  // namespace

QRect AreaHolding(const QList<QRect>& areas, const QRect& frame) {
  if (areas.isEmpty()) return {};
  for (const QRect& area : areas)
    if (area.contains(frame.center())) return area;
  // When no area holds the centre and nothing overlaps, the first area, the primary one, wins.
  QRect most = areas.first();
  qint64 mostOverlap = 0;
  for (const QRect& area : areas) {
    const QRect common = area.intersected(frame);
    const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
    if (overlap > mostOverlap) {
      most = area;
      mostOverlap = overlap;
    }
  }
  return most;
}

QPoint MovedWithin(const QRect& frame, const QRect& area) {
  // A QRect's right() is left + width - 1, hence the +1. Example: area x 0–1919 and an 800-wide
  // frame at 1500 give min(1500, 1120) = 1120. A 2000-wide frame gives max(0, -80) = 0, so the
  // left edge stays in sight.
  const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
  const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
  return {x, y};
}

QPoint CentredIn(QSize size, const QRect& area) {
  // Integer halves may leave the frame one pixel off centre; MovedWithin then keeps it inside the
  // area.
  const QPoint centred(area.left() + (area.width() - size.width()) / 2,
                       area.top() + (area.height() - size.height()) / 2);
  return MovedWithin(QRect(centred, size), area);
}

void SetMainWindow(QWidget* window) {
  MainWindow() = window;
}

QMargins FrameOf(const QWidget& window) {
  const double ratio = window.devicePixelRatioF();
  if (HasFrame(window)) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    const QMargins measured(client.left() - frame.left(), client.top() - frame.top(),
                            frame.right() - client.right(), frame.bottom() - client.bottom());
    MeasuredFrame() =
        QMargins(InScreenPixels(measured.left(), ratio), InScreenPixels(measured.top(), ratio),
                 InScreenPixels(measured.right(), ratio), InScreenPixels(measured.bottom(), ratio));
    return measured;
  }
  const QMargins frame = MeasuredFrame().value_or(QMargins(kFrame, kTitleBar + kFrame, kFrame, kFrame));
  return {InWindowPixels(frame.left(), ratio), InWindowPixels(frame.top(), ratio),
          InWindowPixels(frame.right(), ratio), InWindowPixels(frame.bottom(), ratio)};
}

QSize LargestClientSize(const QWidget& window) {
  const QRect area = AreaOf(window);
  if (area.isEmpty()) return {};
  return area.size().shrunkBy(FrameOf(window));
}

void CentreOnScreen(QWidget& window) {
  const QWidget* main = MainWindow();
  const QList<QRect> areas = WorkingAreas();
  if (areas.isEmpty()) return;
  // The main window itself, and any window before a main window exists, centres on the primary
  // screen's area.
  const QRect area = main && main != &window ? AreaOf(*main) : areas.first();
  window.move(CentredIn(window.size().grownBy(FrameOf(window)), area));
}

void KeepOnScreen(QWidget& window) {
  if (const QRect area = AreaOf(window); !area.isEmpty()) window.move(MovedWithin(FrameRect(window), area));
}

void WhenFramed(QWidget& window, std::function<void()> framed) {
  if (HasFrame(window)) {
    framed();
    return;
  }
  window.installEventFilter(new FrameWatch(window, std::move(framed)));
}

void SizeWithinScreen(QWidget& window, QSize wanted) {
  QSize size = wanted;
  if (const QSize largest = LargestClientSize(window); largest.isValid()) size = size.boundedTo(largest);
  // Minimum sizes are applied last, so they win over the screen limit when the two conflict.
  window.resize(size.expandedTo(window.minimumSizeHint()).expandedTo(window.minimumSize()));
}

void FocusFirstControl(QWidget& window) {
  // The focus chain is circular, so the walk stops on returning to the window. Widgets of other
  // windows, widgets whose focus is redirected to a proxy, and hidden or disabled widgets are
  // passed over.
  for (QWidget* control = window.nextInFocusChain(); control != &window;
       control = control->nextInFocusChain()) {
    if (control->window() == &window && (control->focusPolicy() & Qt::TabFocus) && !control->focusProxy() &&
        control->isVisibleTo(&window) && control->isEnabled()) {
      control->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void WindowPlacement::Shown(QWidget& window, const std::function<void()>& fit) {
  NoteUsersPlace(window);
  // Until the user puts it elsewhere, a window takes its size on the screen it opens on.
  if (!usersPlace_) {
    CentreOnScreen(window);
    placedAt_ = window.pos();
  }
  if (fit) fit();
  Place(window);
}

void WindowPlacement::Resized(QWidget& window) {
  if (placed_) Place(window);
}

void WindowPlacement::Place(QWidget& window) {
  NoteUsersPlace(window);
  if (usersPlace_)
    KeepOnScreen(window);
  else
    CentreOnScreen(window);
  placed_ = true;
  placedAt_ = window.pos();
}

// Once the user has moved the window, it is theirs to place.
void WindowPlacement::NoteUsersPlace(const QWidget& window) {
  // Before the first placement no position was recorded, so nothing can count as a user move.
  if (placed_ && window.pos() != placedAt_) usersPlace_ = true;
}

}  // namespace plat
