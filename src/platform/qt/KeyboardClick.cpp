/*
 * Lets a widget be clicked from the keyboard. TakeKeyboardClicks attaches a filter object parented
 * to the widget, which gives the widget strong focus. The filter turns an unmodified Space, Return
 * or Enter press into a left press and release at the widget's centre through ClickAtMiddle. It
 * repaints on focus changes, so a two-line frame is drawn over the widget while it has focus.
 */
#include "platform/qt/KeyboardClick.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace plat {

namespace {

class KeyboardClicks : public QObject {
 public:
  explicit KeyboardClicks(QWidget* control) : QObject(control), control_(control) {
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != control_) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
        // Other keys and auto-repeats pass on to the widget; a click key is consumed, so the
        // widget never sees it.
        if (!IsClickKey(*static_cast<QKeyEvent*>(event))) return false;
        event->accept();
        ClickAtMiddle(control_);
        return true;
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        control_->update();
        return false;
      case QEvent::Paint: {
        // Without focus the normal paint runs unfiltered; with focus the filter runs it itself,
        // draws the frame and returns true, so the widget is not painted twice.
        if (!control_->hasFocus()) return false;
        // The control paints itself first; the frame goes over it.
        static_cast<QObject*>(control_)->event(event);
        // Two lines, so that it shows on a light face and on a picture of any colour alike.
        QPainter painter(control_);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(control_->palette().color(QPalette::Highlight), 2));
        painter.drawRect(QRectF(control_->rect()).adjusted(1, 1, -1, -1));
        painter.setPen(QPen(control_->palette().color(QPalette::HighlightedText), 1));
        // The 2-pixel highlight line sits one pixel in, and the 1-pixel line at 2.5 is centred on
        // whole pixels just inside it.
        painter.drawRect(QRectF(control_->rect()).adjusted(2.5, 2.5, -2.5, -2.5));
        return true;
      }
      default:
        return false;
    }
  }

 private:
  static bool IsClickKey(const QKeyEvent& key) {
    if (key.isAutoRepeat()) return false;
    // Keypad Enter carries KeypadModifier, so that bit is masked out; any other modifier rules the
    // key out.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) return false;
    return key.key() == Qt::Key_Space || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
  }

  QWidget* control_;
};

}  // namespace

void ClickAtMiddle(QWidget* control) {
  const QPointF middle = QRectF(control->rect()).center();
  const QPointF global = control->mapToGlobal(middle);
  QMouseEvent press(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  // The press handler may delete the widget; the QPointer then becomes null and the release is
  // skipped.
  QPointer<QWidget> alive(control);
  QCoreApplication::sendEvent(control, &press);
  if (alive) QCoreApplication::sendEvent(control, &release);
}

void TakeKeyboardClicks(QWidget* control) {
  // The filter is parented to the widget, so it is deleted along with the widget.
  new KeyboardClicks(control);
}

}  // namespace plat
