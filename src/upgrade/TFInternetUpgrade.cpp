/*
 * Drives the update dialog. On its first activation it sends the download thread two cancels and a
 * proceed, then polls the thread's status every 50 ms and shows its state and percent. Cancel and
 * every close cancel the download and clear the activation, so a later showing runs the sequence
 * again.
 */
#include "upgrade/TFInternetUpgrade.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "Version.h"
#include "platform/EventLoop.h"
#include "platform/qt/QtMessageText.h"
#include "platform/qt/Translation.h"
#include "upgrade/TInternetDownload.h"

using plat::Text;

// Set by the constructor; the destructor clears it only while it still names that dialog, so an
// older dialog's destruction does not unset a newer one.
TFInternetUpgrade* FInternetUpgrade = nullptr;

TFInternetUpgrade::TFInternetUpgrade(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  FInternetUpgrade = this;
  setObjectName("FInternetUpgrade");
  setWindowTitle(N_("Check for Update"));
  setModal(true);
  setFixedSize(388, 121);

  LState = new QLabel(this);
  LState->setObjectName("LState");
  LState->setAlignment(Qt::AlignCenter);
  LState->setWordWrap(true);
  LState->setGeometry(8, 6, 372, 48);
  GProgress = new QProgressBar(this);
  GProgress->setObjectName("GProgress");
  GProgress->setRange(0, 100);
  GProgress->setTextVisible(false);
  GProgress->setGeometry(8, 58, 372, 18);
  SBAceptar = new QPushButton(N_("Ok"), this);
  SBAceptar->setObjectName("SBAceptar");
  SBAceptar->setGeometry(112, 86, 80, 26);
  SBCancelar = new QPushButton(N_("Cancel"), this);
  SBCancelar->setObjectName("SBCancelar");
  SBCancelar->setGeometry(196, 86, 80, 26);
  for (QPushButton* button : {SBAceptar, SBCancelar}) button->setAutoDefault(false);
  connect(SBAceptar, &QPushButton::clicked, this, &QDialog::accept);
  // Stops the poll and cancels the download before reject() ends the dialog through done().
  connect(SBCancelar, &QPushButton::clicked, this, [this] {
    SBCancelarClick();
    reject();
  });

  Timer1 = new QTimer(this);
  Timer1->setInterval(50);
  connect(Timer1, &QTimer::timeout, this, &TFInternetUpgrade::Timer1Timer);

  plat::TranslateComponent(this);
}

TFInternetUpgrade::~TFInternetUpgrade() {
  if (FInternetUpgrade == this) FInternetUpgrade = nullptr;
}

void TFInternetUpgrade::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // After the window is up: the activation waits, and the window must be seen meanwhile.
  QTimer::singleShot(0, this, [this] {
    // The isVisible check skips activation when the dialog was hidden before the queued call ran.
    if (isVisible()) FormActivate();
  });
}

bool TFInternetUpgrade::event(QEvent* event) {
  // Activation can come both from here and from showEvent; activated_ lets only the first one run.
  if (event->type() == QEvent::WindowActivate && isVisible()) FormActivate();
  return QDialog::event(event);
}

void TFInternetUpgrade::FormActivate() {
  if (activated_) return;
  activated_ = true;
  lastPercent_ = 0;
  LState->setText(Text(4705));
  GProgress->setValue(0);
  SBAceptar->setEnabled(false);
  SBCancelar->setEnabled(false);
  // Two cancels bring a check that is connecting or opening its download through that step to its
  // end; the proceed then starts it afresh as the user's request.
  const QPointer<TFInternetUpgrade> self(this);
  // Each step is followed by 500 ms, so the sequence takes about 1.5 s with both buttons disabled;
  // polling and Cancel start only after it.
  for (const int event : {kUpdateCancel, kUpdateCancel, kUpdateProceed}) {
    if (download_) {
      if (event == kUpdateCancel)
        download_->Cancel();
      else
        download_->Proceed();
    }
    plat::pumpingSleep(plat::Ms(500));  // the dialog stays responsive meanwhile
    // The QPointer turns null if the dialog was destroyed during the pumped sleep; activated_
    // turns false if it was closed, since FormClose clears it.
    if (!self || !activated_) return;   // closed meanwhile: the check is left alone
  }
  Timer1->start();
  SBCancelar->setEnabled(true);
}

void TFInternetUpgrade::Timer1Timer() {
  if (!download_) return;
  const UpdateStatus status = download_->GetStatus();
  lastState_ = status.state;
  lastResult_ = status.result;
  lastPercent_ = status.percent;
  switch (status.state) {
    case kUpdateConnecting:
    case kUpdateReadingInfo:
    case kUpdateOpeningDownload:
      LState->setText(Text(4705));
      break;
    case kUpdateDownloading:
    case kUpdateVerifyingCached:
      LState->setText(Text(4706));
      break;
    case kUpdateWaiting:
      // Without a failure the text is followed by this build's version; otherwise the result code
      // is shown, e.g. "( 3 )". Either way the poll stops and only Ok is enabled.
      if (status.result == kUpdateNoFailure)
        LState->setText(Text(4707) + QStringLiteral(MERVANE_VERSION_TEXT));
      else
        LState->setText(Text(4708) + " ( " + QString::number(status.result) + " ) ");
      Timer1->stop();
      SBAceptar->setEnabled(true);
      SBCancelar->setEnabled(false);
      break;
    case kUpdateDone:
      LState->setText(Text(4709));
      Timer1->stop();
      SBAceptar->setEnabled(true);
      SBCancelar->setEnabled(false);
      break;
  }
  GProgress->setValue(status.percent);
}

void TFInternetUpgrade::SBCancelarClick() {
  Timer1->stop();
  if (download_) download_->Cancel();
}

void TFInternetUpgrade::FormClose() {
  Timer1->stop();
  if (download_) download_->Cancel();
  activated_ = false;
}

// Accepting and rejecting both end here, so FormClose cancels the download and clears activated_
// before the dialog closes.
void TFInternetUpgrade::done(int result) {
  FormClose();
  QDialog::done(result);
}
