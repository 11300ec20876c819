#pragma once
// The auto-calibration monitor: the installer's detailed view of the calibration unit 1 runs, with
// the wizard's step or outcome text, six assist read-outs with their gauges and a grid of the ECU's
// further assist values. It sends nothing of its own accord; "Clear Logs" runs the main window's
// clear-logs command. Like the wizard it re-reads the ECU's configuration while a calibration runs
// and for a while after it.

#include <array>

#include "diagnosis/CalibrationConfigReread.h"
#include "diagnosis/CalibrationWindowFrame.h"

class FittedCaption;
class LinearGauge;
class QPushButton;
class QTimer;
class TspSkinGEdit;
namespace plat {
class TSortGrid;
}

class TFDiagnosisAutoCalib : public CalibrationWindowFrame {
  Q_OBJECT

 public:
  static constexpr std::size_t kReadOuts = 6;

  TFDiagnosisAutoCalib();
  ~TFDiagnosisAutoCalib() override;

  void FormActivate() override;
  void Timer1Timer() { RefreshMonitor(); }
  void RefreshMonitor();

  int ConfigRereadCountdown() const { return reread_.ConfigRereadCountdown(); }

  // The step or outcome text, word-wrapped: every instruction reads whole.
  FittedCaption* GEAssistStatus = nullptr;
  QPushButton* SBClearLogs = nullptr;
  // From top to bottom: RPM, MAP, petrol time, gas time, short-term fuel, its second read-out.
  std::array<TspSkinGEdit*, kReadOuts> readOuts{};
  std::array<LinearGauge*, kReadOuts> gauges{};
  plat::TSortGrid* SGAssist = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildReadOuts();
  void BuildGrid();
  void ShowOffLine();
  void ShowReadOuts();
  void ShowGrid();

  CalibrationConfigReread reread_;
};
