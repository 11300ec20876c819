// The main window's side of the session: the main timer's tick, and the commands that hand frames
// to the first ECU through the link.
#include <QTimer>
#include <ctime>

#include "app/Dashboard.h"
#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "diagnosis/TFErrores.h"
#include "editors/TFConfigKeyInput.h"
#include "platform/MessageText.h"
#include "session/ConfigRead.h"
#include "session/EcuCommands.h"
#include "session/FactoryDefaults.h"
#include "session/MapPageRecords.h"

namespace {

EcuFrameSender LinkSender(TFMain& window) {
  return [&window](int channel, const EcuCommandFrame& frame) { window.Link().SendEcuFrame(channel, frame); };
}

}  // namespace

void TFMain::StartMainTimer() {
  MainTick = std::make_unique<MainTimer>(Session, *Comm);
  Session.MainTimerEnabled = [this] { return Timer1->isActive(); };
  Session.MainTimerHandler = [this] { Timer1Timer(); };
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TFMain::Timer1Timer() {
  if (MainTick) MainTick->Timer1Timer();
  // A close put off for a send that was running comes back once nothing waits any more.
  if (closeAgreed_ && !Session.TimerBusy() && !Session.SendInProgress() && !Session.RereadInProgress())
    close();
}

void TFMain::RestablecerConfiguracindeFbrica1Click() {
  ConfirmFactoryDefaults(Session, Link());
}

void TFMain::EnterKeytoEnableConfig1Click() {
  auto* dialog = windows_.Find<TFConfigKeyInput>("FConfigKeyInput");
  if (!dialog) return;
  // The key is for the ECU on line as the dialog opens: never for one that came while it was open.
  const ShownEcu shown(Link(), Session.DataConnection());
  bool refused = false;
  RunConfigKeyEntry(
      *dialog,
      [this, shown, &refused](int channel, const EcuCommandFrame& frame) {
        if (shown.StillAnswers(Link(), Session.DataConnection()))
          Link().SendEcuFrameFor(shown.Tie(), channel, frame);
        else
          refused = true;
      },
      *this);
  if (refused) MessageDialog(LoadMessageText(1069), WindowTitleText(), MessageKind::Warning, MbOk);
}

void TFMain::SBEndWizardClick() {
  EndCalibrationWizard(LinkSender(*this));
}

void TFMain::SBClearLogsClick() {
  ClearEcuLogs(LinkSender(*this), 0x3FFC, 20);
}

const obd::Record& TFMain::ObdStatus() const {
  return board_->Obd().ObdStatus;
}

std::string TFMain::AppDir() const {
  return ::AppDir.toStdString();
}

void TFMain::SetLink(LinkView* link) {
  link_ = link ? link : &NoLink();
  Files.SetLink(*link_);
  if (board_) board_->SetLink(link_);
}

bool TFMain::ReadConfiguration() {
  return Comm && ReadConfigurationFromEcu(Session, *Comm);
}

bool TFMain::ClearEcuMapPage(int page) {
  if (!Comm) return false;
  ClearMapPage(Session, *Comm, page);
  return true;
}

void TFMain::iLedErrorClick() {
  auto* errors = windows_.Find<TFErrores>("FErrores");
  if (!errors) return;
  constexpr int kModalOk = 1;
  constexpr std::uint8_t kClearErrorsCode = 0x02;
  EcuCommandFrame clearErrors{};
  clearErrors[0] = kClearErrorsCode;
  // The clear goes to the ECU whose errors the list showed. When another one answers by then, the
  // list comes again with that one's errors, so the user sees what a clear would wipe.
  while (errors->exec() == kModalOk) {
    if (errors->Shown.StillAnswers(Link(), Session.DataConnection())) {
      Link().SendEcuFrameFor(errors->Shown.Tie(), 0, clearErrors);
      return;
    }
    MessageDialog(LoadMessageText(1067), WindowTitleText(), MessageKind::Warning, MbOk);
    if (Session.DataConnection() == kNoConnection) return;
  }
}

void TFMain::SBSyncTimeClick() {
  if (Comm) Comm->SyncTime(static_cast<std::uint32_t>(std::time(nullptr)));
}
