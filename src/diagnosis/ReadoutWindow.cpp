/*
 * Implements the read-out window base. The constructor sets the window flags, creates a stopped 50
 * ms timer and, for key-forwarding windows, filters every application event. Showing sizes and
 * places the window and then calls FormShow, becoming active calls FormActivate, and hiding stops
 * the timer through FormClose. Keys reach FormKeyDown only through the filter, which swallows
 * those it acts on.
 */
#include "diagnosis/ReadoutWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "components/spSkinGEdit.h"
#include "platform/qt/Translation.h"
#include "windowing/KeyCodes.h"

ReadoutWindow::ReadoutWindow(const char* objectName, const char* caption, bool forwardsKeys, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      forwardsKeys_(forwardsKeys) {
  setObjectName(objectName);
  setWindowTitle(caption);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTimerMs);
  // The filter is application-wide, so keys reach the preview even when a child control has focus.
  // The destructor removes it again.
  if (forwardsKeys_) QApplication::instance()->installEventFilter(this);
}

ReadoutWindow::~ReadoutWindow() {
  if (forwardsKeys_ && QApplication::instance()) QApplication::instance()->removeEventFilter(this);
}

void ReadoutWindow::FormCreate() {
  plat::TranslateComponent(this);
}

TspSkinGEdit* ReadoutWindow::NewReadout(QWidget* parent, const char* name) {
  auto* readout = new TspSkinGEdit(parent);
  readout->setObjectName(name);
  readout->SetReadOnly(true);
  readout->setFocusPolicy(Qt::NoFocus);
  readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  readout->SetFormato(plat::ffFixed);
  readout->SetPrecision(4);
  readout->SetDigitos(2);
  readout->SetText("E");
  return readout;
}

void ReadoutWindow::FormClose() {
  Timer1->stop();
}

void ReadoutWindow::FormKeyDown(int& key, KeyShift shift) {
  // Enter, line feed and Esc are consumed without any action. Any other key still set goes to the
  // main window's handler, and what that handler leaves in key decides whether the filter swallows
  // it.
  if (key == keys::kEnter || key == keys::kLineFeed || key == keys::kEscape) {
    key = keys::kNone;
    return;
  }
  if (key != keys::kNone && FMain) FMain->FormKeyDown(key, shift);
}

void ReadoutWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow()) FormActivate();
}

void ReadoutWindow::showEvent(QShowEvent* event) {
  placement_.Shown(*this, [this] {
    adjustSize();
    setFixedSize(size());
  });
  FormShow();
  QWidget::showEvent(event);
}

void ReadoutWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The base handler runs first. FormClose then stops the timer, whether the window was closed or
  // merely hidden.
  FormClose();
}

void ReadoutWindow::keyPressEvent(QKeyEvent* event) {
  // Keys the window does not forward go nowhere: a plain window has no Esc of its own.
  event->ignore();
}

bool ReadoutWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
    return QWidget::eventFilter(watched, event);
  // Once per key, where it first arrives: the focused control of this window, or the window.
  auto* widget = static_cast<QWidget*>(watched);
  // A key travels from the focused control up through its parents, and each delivery passes the
  // filter. Matching only the first receiver handles the key once.
  QWidget* firstReceiver = focusWidget() ? focusWidget() : this;
  if (widget != firstReceiver || widget->window() != this) return QWidget::eventFilter(watched, event);
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  int key = KeyCodeOf(*keyEvent);
  if (key == keys::kNone) return false;
  FormKeyDown(key, KeyShiftOf(*keyEvent));
  // A key still set was not acted on and goes on as usual. A cleared key is accepted and stopped
  // here.
  if (key != keys::kNone) return false;
  keyEvent->accept();
  return true;
}
