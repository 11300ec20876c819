#pragma once
// The main window's upgrade side: the firmware upgraders of the ECU and of the interface with their
// two entries and commands, the notices timer's tick (the old interface notice, the entries' states,
// the program update offer) and the program update check with its dialog.

#include <QMetaObject>
#include <functional>
#include <memory>
#include <string>

#include "app/UpgradeEntries.h"
#include "upgrade/TFirmwareUpgrade.h"
#include "upgrade/TInternetDownload.h"

class TFMain;

class MainWindowUpgrades {
 public:
  // Tests point the update check at their own server; the adjustment sees the program's settings first.
  using UpdateCheckAdjustment = std::function<void(UpdateCheckSettings&)>;
  // Starts the update check and creates the upgraders on the window's link, which must run already.
  MainWindowUpgrades(TFMain& window, const UpdateCheckAdjustment& adjustUpdateCheck);
  // The update check first, then the upgraders: all before the link they use.
  ~MainWindowUpgrades();
  MainWindowUpgrades(const MainWindowUpgrades&) = delete;
  MainWindowUpgrades& operator=(const MainWindowUpgrades&) = delete;

  // The notices timer's handler.
  void Timer2Timer();
  // Configuration > Firmware Upgrade > DOLVEX and TRELLIK.
  void SM_UPDATE_DOLVEXClick();
  void FirmwareUpgradeforTrellik1Click();
  // Help > Check for Updates: the update dialog, modal, with both timers stopped meanwhile.
  void CheckforUpgrades1Click();
  // The window is closing: the upgraders end and the update check is asked to end.
  void Terminate();
  // The interface entry's caption is set again on the next tick, e.g. in a new language.
  void ShowInterfaceEntryAgain() { interfaceEntryShownVersion_ = -1; }

  // The program update check, running from the window's creation until it closes.
  std::unique_ptr<TInternetDownload> InternetDownload;
  // The upgraders of the ECU ("DOLVEX.txt") and of the interface ("VARNEL_CONNECT_PANEL.txt").
  std::unique_ptr<TFirmwareUpgrade> EcuUpgrader;
  std::unique_ptr<TFirmwareUpgrade> InterfaceUpgrader;
  // Where the upgraders run their jobs: their own threads, or (tests on virtual time) this loop.
  // Takes effect when set before the main window is created.
  static inline TFirmwareUpgrade::RunOn UpgradersRunOn = TFirmwareUpgrade::RunOn::Worker;

 private:
  // The program update prompt of the notices timer; false ends the tick.
  bool OfferProgramUpdate();
  // Shows the upgrade dialog for `target`, with `upgrader` or with the package the user picks.
  void RunUpgradeDialog(int target, TFirmwareUpgrade* upgrader, bool stopNotices);
  // True while a firmware upgrade job runs: the upgrade dialog's, or an upgrader's.
  bool FirmwareUpgradeRunning() const;

  TFMain& window_;
  UpgradeEntries notices_;
  // The firmware version the interface upgrade entry shows; -1: set its caption again.
  int interfaceEntryShownVersion_ = -1;
  // The package the user picked in the firmware dialog, for the upgrade dialog's own path.
  std::string firmwarePackageFile_;
  bool updatePromptOpen_ = false;       // a second prompt never opens over the first
  QMetaObject::Connection menuOpened_;  // the firmware menu's opening reads the descriptors again
};
