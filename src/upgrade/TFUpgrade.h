#pragma once
// The modal "Firmware Upgrade" window. With an upgrader it starts that upgrader's job and follows it
// (the automatic path); without one it reads the package the user picked into images of its own and
// runs its own job on them (the manual path), so that the upgraders' images stay as they were. Both
// jobs run on their threads; the window only polls the one its showing started, and cannot be closed
// until that job has ended.

#include <QDialog>
#include <memory>
#include <string>

#include "link/TQzComm.h"
#include "upgrade/TFirmwareUpgrade.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TFUpgrade : public QDialog {
  Q_OBJECT

 public:
  explicit TFUpgrade(QWidget* parent = nullptr);
  ~TFUpgrade() override;

  // Set before the window is shown.
  int Target = 0;                        // 0 the ECU, 0xFF the interface device
  TFirmwareUpgrade* Upgrader = nullptr;  // not owned; null: the manual path
  std::string PackageFile;               // the manual path's package
  TQzComm* Link = nullptr;
  QTimer* SessionTimer = nullptr;  // the main window's 50 ms timer, stopped meanwhile
  // Where the manual job runs (tests on virtual time run it on their loop).
  TFirmwareUpgrade::RunOn ManualRunOn = TFirmwareUpgrade::RunOn::Worker;

  QLabel* LPlatform = nullptr;
  QLabel* LStatus = nullptr;
  QProgressBar* GProgress = nullptr;
  QPushButton* SBAceptar = nullptr;
  QPushButton* SBCancelar = nullptr;
  QTimer* Timer1 = nullptr;  // polls the job

  void FormActivate();
  void Timer1Timer();
  void SBCancelarClick();
  void SBAceptarClick();
  bool FormCloseQuery() const;
  void FormClose();
  // True while a job this window runs or follows has not ended.
  bool Busy() const { return busy_; }
  // The manual path's job, from its start until the window closes.
  const TFirmwareUpgrade* ManualUpgrader() const { return manualUpgrader_.get(); }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Esc
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr int kStatusLeastHeight = 50;  // three lines at the default font

  void FitStatusToEndings();
  void RunAutomatic();
  void RunManual();
  void Follow(TFirmwareUpgrade& upgrader, bool manual);
  void Ended(const std::string& text);
  void SetSessionTimer(bool running);

  bool activated_ = false;
  bool busy_ = false;
  TFirmwareUpgrade* followed_ = nullptr;  // the job this showing started, until it has ended
  std::unique_ptr<TFirmwareUpgrade> manualUpgrader_;
};

extern TFUpgrade* FUpgrade;
