/*
 * Gives the two map-record windows their shared dialog behaviour. The constructor names the window
 * and wires, without starting, a 50 ms timer. Each tick sorts the first ECU's link state into one
 * of three virtual hooks. Activation calls FormActivate, and Enter, Return and Esc are swallowed
 * so that only the buttons close the window. Every close through done(), OK and Cancel included,
 * stops the timer before the dialog ends, so no hook runs on a closed window.
 */
#include "editors/MapRecordPage.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "editors/ButtonRow.h"
#include "session/LiveState.h"
#include "session/MainWindowAccess.h"

namespace {

constexpr int kTimerMs = 50;
// Results handed to done() by the OK and Cancel buttons: 1 for OK, 2 for Cancel.
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

}  // namespace

MapRecordPage::MapRecordPage(const char* objectName, const char* caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(objectName);
  setWindowTitle(QString::fromUtf8(caption));
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTimerMs);
  // Only connected here; the timer is started by the window's FormActivate.
  connect(Timer1, &QTimer::timeout, this, &MapRecordPage::Timer1Timer);
}

void MapRecordPage::Timer1Timer() {
  // With no main window there is no session to look at, and the tick does nothing.
  if (!FMain) return;
  const EcuSession& session = FMain->Session;
  const int state = session.LinkState(0);
  // The connecting test must come before the plain on-line test, or a session still connecting
  // would reach LinkOnLine. A state outside these three calls no hook.
  if (state == kLinkStateOffLine || state == kLinkStateInterfaceOnly)
    LinkOffLine();
  else if (state == kLinkStateOnLine && session.IsConnecting())
    LinkConnecting();
  else if (state == kLinkStateOnLine)
    LinkOnLine();
}

QPushButton* MapRecordPage::AddButton(const char* name, const char* caption) {
  return NewRowButton(this, name, caption);
}

void MapRecordPage::AddOkCancel(QBoxLayout* into, std::initializer_list<QPushButton*> ownButtons) {
  SBAceptar = AddButton("SBAceptar", "OK");
  SBCancelar = AddButton("SBCancelar", "Cancel");
  connect(SBAceptar, &QPushButton::clicked, this, [this] { done(kModalOk); });
  connect(SBCancelar, &QPushButton::clicked, this, [this] { done(kModalCancel); });
  // The window's own buttons and OK/Cancel share one row appended at the end of `into`.
  into->addLayout(NewButtonRow(ownButtons, {SBAceptar, SBCancelar}));
}

void MapRecordPage::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // ActivationChange also fires on deactivation; isActiveWindow keeps FormActivate to the moment
  // the window gains activation.
  if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow()) FormActivate();
}

void MapRecordPage::keyPressEvent(QKeyEvent* event) {
  // No key handling: QDialog's own Enter and Esc would close the window.
  const int key = event->key();
  // Accepted and dropped before QDialog sees them, since QDialog's handler would close the window
  // on these keys.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void MapRecordPage::showEvent(QShowEvent* event) {
  // Placement and focus are set before the base show runs, on every show, not only the first.
  placement_.Shown(*this);
  plat::FocusFirstControl(*this);  // each time it opens
  QDialog::showEvent(event);
}

void MapRecordPage::done(int result) {
  // The timer stops before QDialog::done so that no tick reaches a hook after the window closes.
  Timer1->stop();
  QDialog::done(result);
}
