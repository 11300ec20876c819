/*
 * Builds the two firmware upgraders and refreshes the upgrade entries and the interface notice on
 * each tick of the 1 s notices timer. It also runs the upgrade dialog for the ECU or the
 * interface. Both menu commands end in RunUpgradeDialog, which stops the session timer while the
 * modal dialog runs and starts it again afterwards; for the ECU it also stops the notices timer.
 * FirmwareUpgradeRunning reports whether the dialog or either upgrader is still at work.
 */
#include <QAction>
#include <QTimer>
#include <filesystem>

#include "app/TFMain.h"
#include "platform/qt/Translation.h"
#include "session/PlatformPredicates.h"
#include "upgrade/TFUpgrade.h"

namespace {

constexpr int kEcuTarget = 0;
constexpr int kInterfaceTarget = 0xFF;

// Fixed texts of the notices, shown as they stand in every language.
const char* const kInterfaceNoticeCaption = "Actualización de Firmware de TRELLIK Importante";
const char* const kInterfaceNoticeText =
    "Es necesario actualizar el firmware del TRELLIK a la última versión.\n"
    "Para proceder, seleccionar el menú \"Configuración\", luego hacer click en \"Actualizacion de "
    "Firmware\", y finalmente seleccionar \"TRELLIK\".";
const char* const kTwoEcuCaption = "ATENCIÓN: Actualizar con un solo DOLVEX Conectado";
const char* const kTwoEcuText =
    "En sistemas con dos DOLVEX, Primero actualice el DOLVEX principal, desconectando el DOLVEX "
    "secundario.\nLuego Coloque el segundo DOLVEX en el conector primario, y proceda con la "
    "actualizacion del mismo.\nUna vez finalizado ambos procesos de actualizacion, puede volver a "
    "instalar los dos DOLVEX";

}  // namespace

// Both upgraders wait the same start delay and read the same firmware folder; they differ only in
// the list file they are given.
void TFMain::CreateUpgraders() {
  constexpr int kStartDelayMs = 500;
  EcuUpgrader = std::make_unique<TFirmwareUpgrade>(kStartDelayMs, Comm.get(), Options.PathFirmware(),
                                                   "DOLVEX.txt", UpgradersRunOn);
  InterfaceUpgrader = std::make_unique<TFirmwareUpgrade>(kStartDelayMs, Comm.get(), Options.PathFirmware(),
                                                         "VARNEL_CONNECT_PANEL.txt", UpgradersRunOn);
}

void TFMain::Timer2Timer() {
  // Without a link the interface version counts as 0, and the ECU's link state below also counts
  // as 0.
  const std::uint16_t interfaceVersion = Comm ? Comm->GetInterfaceVersion() : 0;
  const bool interfaceEnabled = UpgradeEntries::InterfaceEntryEnabled(interfaceVersion);

  // The interface notice is a modal warning, shown only on the ticks where TakeNotice returns true
  // for the session's flag.
  if (UpgradeNotices.TakeNotice(Session.InterfaceUpdateNeeded))
    MessageDialog(kInterfaceNoticeText, kInterfaceNoticeCaption, MessageKind::Warning, MbOk);

  const int ecuState = Comm ? Comm->GetLinkState(0) : 0;
  const bool ecuEnabled = UpgradeNotices.EcuEntryEnabled(ecuState, IsSlowPlatform(Session.PlatformNumber));

  // When OfferProgramUpdate returns false, the upgrade entries keep their captions and states
  // until a later tick.
  if (!OfferProgramUpdate()) return;

  if (EcuUpgrader) {
    QAction* entry = Entry("SM_UPDATE_DOLVEX");
    entry->setEnabled(ecuEnabled);
    entry->setText(QString::fromStdString(UpgradeEntries::EcuCaption(EcuUpgrader->GetFileVersion())));
  }
  if (InterfaceUpgrader) {
    const std::uint16_t version = InterfaceUpgrader->GetFileVersion();
    // The interface entry is rewritten only when InterfaceEntryChanged reports a change against
    // InterfaceEntryShownVersion.
    if (UpgradeNotices.InterfaceEntryChanged(version, interfaceEnabled, InterfaceEntryShownVersion)) {
      QAction* entry = Entry("SM_UPDATE_TRELLIK");
      entry->setEnabled(interfaceEnabled);
      entry->setText(QString::fromStdString(UpgradeEntries::InterfaceCaption(version)));
    }
  }
}

void TFMain::SM_UPDATE_DOLVEXClick() {
  // The two-ECU warning is only advice: the upgrade dialog runs after it either way.
  if (!Comm || Comm->GetLinkState(1) != 1)
    MessageDialog(kTwoEcuText, kTwoEcuCaption, MessageKind::Warning, MbOk);
  RunUpgradeDialog(kEcuTarget, EcuUpgrader.get(), true);
}

void TFMain::FirmwareUpgradeforTrellik1Click() {
  RunUpgradeDialog(kInterfaceTarget, InterfaceUpgrader.get(), false);
}

void TFMain::RunUpgradeDialog(int target, TFirmwareUpgrade* upgrader, bool stopNotices) {
  auto* dialog = windows_.Find<TFUpgrade>("FUpgrade");
  if (!dialog) return;
  // An upgrader whose package version is 0 is not used, and the user picks a .upd file instead.
  // Its folder becomes the firmware path: choosing /fw/new.upd stores /fw. Cancelling returns
  // before any timer stops.
  if (!upgrader || upgrader->GetFileVersion() == 0) {
    upgrader = nullptr;
    FileDialogRequest request;
    request.title = plat::Translate(N_("Open Firmware Upgrade File")).toStdString();
    request.filter = "Dolvex Firmware Upgrade Files (*.upd) |*.upd";
    request.initialFolder = Options.PathFirmware();
    const auto chosen = OpenFileDialog(request);
    if (!chosen) return;
    Options.SetPathFirmware(std::filesystem::path(*chosen).parent_path().string());
    FirmwarePackageFile = *chosen;
  }
  // The session timer stays stopped while the modal dialog runs; the dialog gets the timer itself
  // through SessionTimer.
  Timer1->stop();
  if (stopNotices) {
    Timer2->stop();
    Session.SessionLinkState = 3;  // as if the ECU had last been seen in its boot loader
    SetStatusPanelText(StatusPanel::DolvexVersion, "N.F.");
  }
  dialog->Target = target;
  dialog->Upgrader = upgrader;
  dialog->PackageFile = FirmwarePackageFile;
  dialog->Link = Comm.get();
  dialog->SessionTimer = Timer1;
  dialog->exec();
  // The boot mode set above was for the dialog's sake only. Still standing, it would keep the main
  // timer from showing an ECU that the upgrade left in its boot loader: the next tick takes the
  // link's state afresh.
  if (stopNotices && Session.SessionLinkState == 3) Session.SessionLinkState = 0;
  // The notices timer restarts before the session timer, and only on the ECU path, which is the
  // one that stopped it.
  if (stopNotices) Timer2->start();
  Timer1->start();
}

// A dialog or upgrader that does not exist counts as idle.
bool TFMain::FirmwareUpgradeRunning() const {
  const auto* dialog = windows_.Find<TFUpgrade>("FUpgrade");
  return (dialog && dialog->Busy()) || (EcuUpgrader && EcuUpgrader->Running()) ||
         (InterfaceUpgrader && InterfaceUpgrader->Running());
}
