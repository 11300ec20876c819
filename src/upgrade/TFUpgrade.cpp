#include "upgrade/TFUpgrade.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "platform/EventLoop.h"
#include "platform/MessageText.h"
#include "platform/qt/QtMessageText.h"
#include "platform/qt/Translation.h"
#include "upgrade/UpgradeTexts.h"

using plat::Text;

TFUpgrade* FUpgrade = nullptr;

TFUpgrade::TFUpgrade(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  FUpgrade = this;
  setObjectName("FUpgrade");
  setWindowTitle(N_("Firmware Upgrade"));
  setModal(true);
  setFixedSize(392, 137);

  LPlatform = new QLabel(this);
  LPlatform->setObjectName("LPlatform");
  LPlatform->setGeometry(8, 4, 376, 18);
  LStatus = new QLabel(this);
  LStatus->setObjectName("LStatus");
  // As high as the longest ending needs (FitStatusToEndings).
  LStatus->setGeometry(8, 24, 376, kStatusLeastHeight);
  LStatus->setWordWrap(true);
  for (QLabel* label : {LPlatform, LStatus}) {
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    plat::ExcludeFromTranslation(label);
  }
  GProgress = new QProgressBar(this);
  GProgress->setObjectName("GProgress");
  GProgress->setGeometry(8, 78, 376, 16);
  GProgress->setTextVisible(false);
  SBAceptar = new QPushButton(N_("Ok"), this);
  SBAceptar->setObjectName("SBAceptar");
  SBAceptar->setGeometry(104, 102, 88, 28);
  SBCancelar = new QPushButton(N_("Cancel"), this);
  SBCancelar->setObjectName("SBCancelar");
  SBCancelar->setGeometry(200, 102, 88, 28);
  for (QPushButton* button : {SBAceptar, SBCancelar}) button->setAutoDefault(false);
  SBAceptar->installEventFilter(this);  // Return on it
  connect(SBAceptar, &QPushButton::clicked, this, [this] { SBAceptarClick(); });
  connect(SBCancelar, &QPushButton::clicked, this, [this] { SBCancelarClick(); });

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  plat::TranslateComponent(this);
  FitStatusToEndings();
}

TFUpgrade::~TFUpgrade() {
  manualUpgrader_.reset();
  if (FUpgrade == this) FUpgrade = nullptr;
}

// The status line holds every ending whole, in the language and font in use: the window grows
// below it as far as the longest ending needs.
void TFUpgrade::FitStatusToEndings() {
  const QFontMetrics metrics(LStatus->font());
  const QRect room(0, 0, LStatus->width(), 10 * kStatusLeastHeight);
  int height = kStatusLeastHeight;
  for (const std::string& text : EveryEndingText())
    height = std::max(
        height,
        metrics.boundingRect(room, int(LStatus->alignment()) | Qt::TextWordWrap, QString::fromStdString(text))
            .height());
  LStatus->resize(LStatus->width(), height);
  const int below = LStatus->geometry().bottom() + 1;
  GProgress->move(GProgress->x(), below + 4);
  SBAceptar->move(SBAceptar->x(), below + 28);
  SBCancelar->move(SBCancelar->x(), below + 28);
  setFixedSize(392, below + 63);
}

void TFUpgrade::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::FontChange && SBCancelar) FitStatusToEndings();
}

void TFUpgrade::showEvent(QShowEvent* event) {
  // The language may have changed since the last showing.
  FitStatusToEndings();
  QDialog::showEvent(event);
  // The path runs once the window is up, from the loop, as an activation handler would.
  QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TFUpgrade::FormActivate() {
  if (activated_ || !isVisible()) return;
  activated_ = true;
  busy_ = true;
  LPlatform->clear();
  GProgress->setRange(0, 100);
  GProgress->setValue(0);
  SBAceptar->setEnabled(false);
  SBCancelar->setEnabled(true);
  SetSessionTimer(false);
  if (Upgrader && Upgrader->GetFileVersion() != 0)
    RunAutomatic();
  else
    RunManual();
}

void TFUpgrade::RunAutomatic() {
  LStatus->setText(Text(4397));
  // An upgrader still in its start delay becomes idle within 500 ms.
  for (int i = 0; i < 100 && Upgrader->GetStatus().state != kUpgradeIdle; ++i)
    plat::pumpingSleep(plat::Ms(50));
  if (!Upgrader->Start(Target)) {
    // This showing started nothing, so it follows nothing: neither a job that runs elsewhere nor
    // an earlier job's result.
    const bool otherJob = Upgrader->Running() || Upgrader->Job().End() == JobEnd::LinkBusy;
    Ended(LoadMessageText(otherJob ? plat::MessageId(4398) : plat::MessageId(4391)));
    return;
  }
  followed_ = Upgrader;
  Timer1->setInterval(1000);
  Timer1->start();
}

void TFUpgrade::RunManual() {
  LStatus->setText(Text(4396));
  std::shared_ptr<PlatformEntries> images = CopyPlatformEntries(PlatformTable);
  const int loaded = LoadFirmwarePackage(PackageFile, *images);
  if (loaded != kFileOk) {
    Ended(LoadMessageText(PackageResultText(loaded)));
    return;
  }
  manualUpgrader_ = std::make_unique<TFirmwareUpgrade>(Link, std::move(images), ManualRunOn);
  if (!manualUpgrader_->Start(Target)) {
    Ended(LoadMessageText(4398));
    return;
  }
  followed_ = manualUpgrader_.get();
  LStatus->setText(Text(4397));
  Timer1->setInterval(100);
  Timer1->start();
}

void TFUpgrade::Timer1Timer() {
  TFirmwareUpgrade* upgrader = followed_;
  if (!upgrader) return;
  const bool manual = upgrader == manualUpgrader_.get();
  if (Timer1->interval() != 100) Timer1->setInterval(100);
  const UpgradeStatus status = upgrader->GetStatus();
  const FirmwareUpgradeJob& job = upgrader->Job();
  const int platform = upgrader->GetPlatform();
  if (platform >= 1 && platform <= 255)
    LPlatform->setText(QString::fromUtf8(PlatformTable[static_cast<std::size_t>(platform)].DisplayNameUpTo4));
  if (manual) {
    GProgress->setRange(0, std::max(1, job.LastRecord()));
    GProgress->setValue(std::min(job.RecordsTaken(), GProgress->maximum()));
  } else {
    GProgress->setValue(std::clamp(status.progress, 0, 100));
  }
  if (upgrader->Running()) {
    LStatus->setText(manual ? QString::fromStdString(JobProgressText(job)) : Text(4390));
    return;
  }
  Ended(JobEndText(job));
}

void TFUpgrade::Ended(const std::string& text) {
  Timer1->stop();
  followed_ = nullptr;
  LStatus->setText(QString::fromStdString(text));
  // The session stays stopped until the window has closed: it would see a target left in its boot
  // loader and raise a notice over this window, which still shows why.
  SBAceptar->setEnabled(true);
  SBCancelar->setEnabled(false);
  busy_ = false;
}

void TFUpgrade::SBAceptarClick() {
  if (!FormCloseQuery()) return;
  FormClose();
  accept();
}

// Ok stays disabled until the cancelled job has ended: it may still be driving the boot loader.
void TFUpgrade::SBCancelarClick() {
  SBCancelar->setEnabled(false);
  if (followed_) followed_->Abort();
}

bool TFUpgrade::FormCloseQuery() const {
  // The main window's timers restart once the window has closed, so it stays while its job runs.
  return !busy_;
}

void TFUpgrade::FormClose() {
  Timer1->stop();
  activated_ = false;
  followed_ = nullptr;
  if (manualUpgrader_ && !manualUpgrader_->Running()) manualUpgrader_.reset();
  SetSessionTimer(true);
}

void TFUpgrade::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  QDialog::closeEvent(event);
}

// Return or Enter on the focused Ok closes the window, as Space does.
bool TFUpgrade::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SBAceptar && event->type() == QEvent::KeyPress && SBAceptar->isEnabled()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      SBAceptar->click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFUpgrade::reject() {
  if (!FormCloseQuery()) return;
  FormClose();
  QDialog::reject();
}

void TFUpgrade::SetSessionTimer(bool running) {
  if (!SessionTimer) return;
  if (running)
    SessionTimer->start();
  else
    SessionTimer->stop();
}
