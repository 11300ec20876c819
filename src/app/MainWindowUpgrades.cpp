/*
 * Creates the program update check and the two firmware upgraders on the window's link, and
 * reloads their descriptors whenever the firmware menu opens. On each notices tick it shows the
 * interface notice, offers a downloaded program version, and sets the two firmware entries' states
 * and captions. Both firmware commands go through RunUpgradeDialog, which uses an upgrader that
 * has a descriptor or else asks for a package file. It then stops the timers, hands the session
 * tick over for an ECU upgrade, runs the modal dialog and restores everything in reverse order.
 */
#include "app/MainWindowUpgrades.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <filesystem>

#include "app/TFMain.h"
#include "link/usb/UsbRequests.h"
#include "platform/EventLoop.h"
#include "platform/MessageText.h"
#include "platform/qt/Translation.h"
#include "session/PlatformPredicates.h"
#include "upgrade/TFUpgrade.h"

namespace {

// The values given to the upgrade dialog's Target: one for the ECU, the other for the interface.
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

MainWindowUpgrades::MainWindowUpgrades(TFMain& window, const UpdateCheckAdjustment& adjustUpdateCheck)
    : window_(window) {
  // The adjustment, when given, edits these settings before the download object is built, so the
  // object only ever sees the adjusted settings.
  UpdateCheckSettings settings = DefaultUpdateCheckSettings(window.Options.InsUrl());
  if (adjustUpdateCheck) adjustUpdateCheck(settings);
  InternetDownload = std::make_unique<TInternetDownload>(plat::EventLoop::current(), std::move(settings));

  constexpr int kStartDelayMs = 500;
  // Both upgraders share the window's link and firmware folder, and each reads its own descriptor
  // file. UpgradersRunOn is read here only, so changing it later does not affect these two.
  TQzComm* link = window.Comm.get();
  const std::string folder = window.Options.PathFirmware();
  EcuUpgrader = std::make_unique<TFirmwareUpgrade>(kStartDelayMs, link, folder, "DOLVEX.txt", UpgradersRunOn);
  InterfaceUpgrader = std::make_unique<TFirmwareUpgrade>(kStartDelayMs, link, folder,
                                                         "VARNEL_CONNECT_PANEL.txt", UpgradersRunOn);
  // The entries show what the firmware folder holds when the menu opens, not what it held when the
  // program started: the upgraders read their descriptors again, and the next ticks show them.
  if (QMenu* menu = window.Menu("SMFirmwareUpgrade"))
    menuOpened_ = QObject::connect(menu, &QMenu::aboutToShow, [this] {
      // The folder is read when the menu opens, so a folder picked in RunUpgradeDialog since
      // startup is the one reloaded.
      const std::string folder = window_.Options.PathFirmware();
      for (TFirmwareUpgrade* upgrader : {EcuUpgrader.get(), InterfaceUpgrader.get()})
        if (upgrader) upgrader->Reload(folder);
    });
}

MainWindowUpgrades::~MainWindowUpgrades() {
  // The menu lambda captures this and uses the upgraders, so it is cut off before they are
  // released.
  QObject::disconnect(menuOpened_);
  InternetDownload.reset();
  EcuUpgrader.reset();
  InterfaceUpgrader.reset();
}

void MainWindowUpgrades::Terminate() {
  // Either upgrader or the update check may be null; each existing one is asked to end.
  for (TFirmwareUpgrade* upgrader : {EcuUpgrader.get(), InterfaceUpgrader.get()})
    if (upgrader) upgrader->Terminate();
  if (InternetDownload) InternetDownload->Terminate();
}

void MainWindowUpgrades::Timer2Timer() {
  const std::unique_ptr<TQzComm>& comm = window_.Comm;
  EcuSession& session = window_.Session;
  // Without a link the version reads 0, which InterfaceEntryEnabled judges like any other version.
  const std::uint16_t interfaceVersion = comm ? comm->GetInterfaceVersion() : 0;
  const bool interfaceEnabled = UpgradeEntries::InterfaceEntryEnabled(interfaceVersion);

  // Nothing opens over a modal window such as the upgrade dialog, whose text would be hidden: the
  // notice and the update offer wait until it has closed.
  const bool modalOpen = QApplication::activeModalWidget() != nullptr;
  bool interfaceUpdateNeeded = session.InterfaceUpdateNeeded();
  // When TakeNotice accepts, the session is marked as noticed before the modal box opens.
  if (!modalOpen && notices_.TakeNotice(interfaceUpdateNeeded)) {
    session.InterfaceUpdateNoticed();
    // An interface in its boot loader gets a translated message and caption; any other version
    // gets the fixed notice.
    if (interfaceVersion == usb::kVersionBootLoader)
      window_.MessageDialog(LoadMessageText(4403), plat::Translate(N_("Firmware Upgrade")).toStdString(),
                            MessageKind::Warning, MbOk);
    else
      window_.MessageDialog(kInterfaceNoticeText, kInterfaceNoticeCaption, MessageKind::Warning, MbOk);
  }

  // Link 0's state, read as off-line when there is no link, decides together with the platform's
  // speed whether the ECU entry is enabled.
  const int ecuState = comm ? comm->GetLinkState(0) : kLinkStateOffLine;
  const bool ecuEnabled = notices_.EcuEntryEnabled(ecuState, IsSlowPlatform(session.PlatformNumber()));

  // While a modal window is open the offer is skipped rather than refused. A No answer ends the
  // tick before the entries are updated.
  if (!modalOpen && !OfferProgramUpdate()) return;

  // The ECU entry's state and caption are set on every tick. The interface entry's are set only
  // when InterfaceEntryChanged, given the version last shown, reports a change.
  if (EcuUpgrader) {
    QAction* entry = window_.Entry("SM_UPDATE_DOLVEX");
    entry->setEnabled(ecuEnabled);
    entry->setText(QString::fromStdString(UpgradeEntries::EcuCaption(EcuUpgrader->GetFileVersion())));
  }
  if (InterfaceUpgrader) {
    const std::uint16_t version = InterfaceUpgrader->GetFileVersion();
    if (notices_.InterfaceEntryChanged(version, interfaceEnabled, interfaceEntryShownVersion_)) {
      QAction* entry = window_.Entry("SM_UPDATE_TRELLIK");
      entry->setEnabled(interfaceEnabled);
      entry->setText(QString::fromStdString(UpgradeEntries::InterfaceCaption(version)));
    }
  }
}

void MainWindowUpgrades::SM_UPDATE_DOLVEXClick() {
  // This warns whenever link 1 is not interface-only, including when there is no link at all; the
  // dialog still opens afterwards.
  if (!window_.Comm || window_.Comm->GetLinkState(1) != kLinkStateInterfaceOnly)
    window_.MessageDialog(kTwoEcuText, kTwoEcuCaption, MessageKind::Warning, MbOk);
  RunUpgradeDialog(kEcuTarget, EcuUpgrader.get(), true);
}

void MainWindowUpgrades::FirmwareUpgradeforTrellik1Click() {
  // The interface upgrade leaves the notices timer and the session tick running.
  RunUpgradeDialog(kInterfaceTarget, InterfaceUpgrader.get(), false);
}

void MainWindowUpgrades::RunUpgradeDialog(int target, TFirmwareUpgrade* upgrader, bool stopNotices) {
  auto* dialog = qobject_cast<TFUpgrade*>(window_.Window("FUpgrade"));
  if (!dialog) return;
  // With no upgrader, or one whose descriptor gave version 0, the user picks a package and the
  // dialog gets a null Upgrader. A cancel returns before any timer is stopped.
  if (!upgrader || upgrader->GetFileVersion() == 0) {
    upgrader = nullptr;
    FileDialogRequest request;
    request.title = plat::Translate(N_("Open Firmware Upgrade File")).toStdString();
    request.filter = "Dolvex Firmware Upgrade Files (*.upd) |*.upd";
    request.initialFolder = window_.Options.PathFirmware();
    const auto chosen = window_.OpenFileDialog(request);
    if (!chosen) return;
    // The picked file's folder becomes the firmware folder. It is where the next file dialog
    // starts and what the next menu opening reloads from.
    window_.Options.SetPathFirmware(std::filesystem::path(*chosen).parent_path().string());
    // Kept across calls, so every later run passes the last picked file as PackageFile, even a run
    // that uses an upgrader.
    firmwarePackageFile_ = *chosen;
  }
  QTimer* sessionTimer = window_.SessionTimer();
  QTimer* noticesTimer = window_.NoticesTimer();
  // The session timer always stops. The notices timer, the session tick and the ECU version panel
  // are only touched for the ECU upgrade.
  sessionTimer->stop();
  if (stopNotices) {
    noticesTimer->stop();
    if (MainTimer* tick = window_.SessionTick()) tick->HandOverToFirmwareUpgrade();
    window_.SetStatusPanelText(StatusPanel::DolvexVersion, "N.F.");
  }
  dialog->Target = target;
  dialog->Upgrader = upgrader;
  dialog->PackageFile = firmwarePackageFile_;
  dialog->Link = window_.Comm.get();
  dialog->SessionTimer = sessionTimer;
  // Modal, so the fields set above must all be in place before this call.
  dialog->exec();
  // The boot mode taken above was for the dialog's sake only. Still standing, it would keep the main
  // timer from showing an ECU that the upgrade left in its boot loader.
  if (MainTimer* tick = window_.SessionTick(); stopNotices && tick) tick->TakeBackFromFirmwareUpgrade();
  // The notices timer restarts only if it was stopped above, and the session timer starts last.
  if (stopNotices) noticesTimer->start();
  sessionTimer->start();
}

// OfferProgramUpdate holds the update offer while this is true.
bool MainWindowUpgrades::FirmwareUpgradeRunning() const {
  const auto* dialog = qobject_cast<const TFUpgrade*>(window_.Window("FUpgrade"));
  return (dialog && dialog->Busy()) || (EcuUpgrader && EcuUpgrader->Running()) ||
         (InterfaceUpgrader && InterfaceUpgrader->Running());
}
