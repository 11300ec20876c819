#include <QTimer>

#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "platform/MessageText.h"

// The notices tick's prompt to install a program version the update check has downloaded and
// verified. Yes leaves the installer to be started after the program has ended and asks the window
// to close; No, or the box closed otherwise, forgets both the offer and the installer, and the
// notices go on. While a firmware upgrade runs nothing is offered, since Yes ends the program; the
// offer stands for a later tick. Returns false when the tick ends here.
bool TFMain::OfferProgramUpdate() {
  if (!InternetDownload || !InternetDownload->UpdateReady() || updatePromptOpen_) return true;
  if (FirmwareUpgradeRunning()) return true;
  const QString caption = WindowTexts[0] + " " + QString::fromStdString(InternetDownload->NewVersionText());
  Timer2->stop();
  updatePromptOpen_ = true;
  const int answer =
      MessageDialog(LoadMessageText(4704), caption.toStdString(), MessageKind::Warning, MbYes | MbNo);
  updatePromptOpen_ = false;
  if (answer == MrYes) {
    RunAfterExit = QString::fromStdString(InternetDownload->InstallerFile());
    // A close the save prompt refuses keeps the program running: the prompt comes again a tick
    // later, since the offer still stands.
    if (!close()) Timer2->start();
    return true;
  }
  InternetDownload->ClearUpdateReady();
  RunAfterExit.clear();
  Timer2->start();
  return false;
}
