// The main window's share of the program update check: the check starts with the window, and the
// Help menu opens the update dialog.
#include <QTimer>

#include "app/TFMain.h"
#include "platform/EventLoop.h"
#include "upgrade/TFInternetUpgrade.h"

void TFMain::StartUpdateCheck() {
  UpdateCheckSettings settings = DefaultUpdateCheckSettings(Options.InsUrl());
  if (adjustUpdateCheck_) adjustUpdateCheck_(settings);
  InternetDownload = std::make_unique<TInternetDownload>(plat::EventLoop::current(), std::move(settings));
}

void TFMain::CheckforUpgrades1Click() {
  auto* dialog = windows_.Find<TFInternetUpgrade>("FInternetUpgrade");
  if (!dialog) return;
  Timer1->stop();
  Timer2->stop();
  dialog->exec();
  Timer1->start();
  Timer2->start();
}
