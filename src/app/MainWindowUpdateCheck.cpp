// The program update check's share of the main window: the Help menu's update dialog, and the notices
// tick's offer of a downloaded version.
#include <QTimer>

#include "app/MainWindowUpgrades.h"
#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "platform/MessageText.h"
#include "upgrade/TFInternetUpgrade.h"

void MainWindowUpgrades::CheckforUpgrades1Click() {
  auto* dialog = qobject_cast<TFInternetUpgrade*>(window_.Window("FInternetUpgrade"));
  if (!dialog) return;
  window_.SessionTimer()->stop();
  window_.NoticesTimer()->stop();
  dialog->exec();
  window_.SessionTimer()->start();
  window_.NoticesTimer()->start();
}

// The notices tick's prompt to install a program version the update check has downloaded and
// verified. Yes leaves the installer to be started after the program has ended and asks the window
// to close; No, or the box closed otherwise, forgets both the offer and the installer, and the
// notices go on. While a firmware upgrade runs nothing is offered, since Yes ends the program; the
// offer stands for a later tick. Returns false when the tick ends here.
bool MainWindowUpgrades::OfferProgramUpdate() {
  if (!InternetDownload || !InternetDownload->UpdateReady() || updatePromptOpen_) return true;
  if (FirmwareUpgradeRunning()) return true;
  const std::string caption = window_.WindowTitleText() + " " + InternetDownload->NewVersionText();
  QTimer* noticesTimer = window_.NoticesTimer();
  noticesTimer->stop();
  updatePromptOpen_ = true;
  const int answer =
      window_.MessageDialog(LoadMessageText(4704), caption, MessageKind::Warning, MbYes | MbNo);
  updatePromptOpen_ = false;
  if (answer == MrYes) {
    RunAfterExit = QString::fromStdString(InternetDownload->InstallerFile());
    // A close the save prompt refuses keeps the program running: the prompt comes again a tick
    // later, since the offer still stands.
    if (!window_.close()) noticesTimer->start();
    return true;
  }
  InternetDownload->ClearUpdateReady();
  RunAfterExit.clear();
  noticesTimer->start();
  return false;
}
