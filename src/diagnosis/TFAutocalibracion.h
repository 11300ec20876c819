#pragma once
// The auto-calibration wizard: starts the ECU's general wizard or its MAP calibration, follows what
// the ECU reports (instruction, progress, range lights, correction) and ends it. What it shows
// follows the ECU's words alone; while a calibration runs and for a while after it, the ECU's
// configuration is re-read into the session.

#include <array>

#include "diagnosis/CalibrationConfigReread.h"
#include "diagnosis/CalibrationTables.h"
#include "diagnosis/CalibrationWindowFrame.h"
#include "link/LinkTypes.h"

class ImageControl;
class LinearGauge;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TFAutocalibracion : public CalibrationWindowFrame {
  Q_OBJECT

 public:
  TFAutocalibracion();
  ~TFAutocalibracion() override;

  void FormActivate() override;
  void FormShow() override;
  void Timer1Timer() { RefreshWizard(); }
  void RefreshWizard();
  void ResetView();
  void LoadImages();

  void SBStartWizardClick();
  void SBStartMAPClick();
  void SBEndWizardClick();

  int ConfigRereadCountdown() const { return reread_.ConfigRereadCountdown(); }
  CalibrationBanner ShownBanner() const { return banner_; }
  // The range lights as shown: RPM, MAP, petrol injection time.
  RangeLight RpmLight() const { return lights_[kRpm].shown; }
  RangeLight MapLight() const { return lights_[kMap].shown; }
  RangeLight PetrolTimeLight() const { return lights_[kPetrolTime].shown; }

  QLabel* LTextStatus = nullptr;
  QProgressBar* SGAutoProgress = nullptr;
  LinearGauge* LGCorreccion = nullptr;
  QPushButton* SBStartWizard = nullptr;
  QPushButton* SBStartMAP = nullptr;
  QPushButton* SBEndWizard = nullptr;
  QTimer* Timer1 = nullptr;
  // Green, amber, red, dark.
  std::array<ImageControl*, 4> banner{};

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum LightIndex { kRpm, kMap, kPetrolTime };
  struct Light {
    std::array<ImageControl*, 4> images{};  // green, yellow, red, dark
    RangeLight shown = RangeLight::Dark;
  };

  void BuildBanner();
  void BuildLights();
  void BuildGauge();
  void BuildButtons();
  void UpdateCorrectionGauge();
  void ShowRunning();
  void ShowIdle();
  void ShowOutcome();
  void UpdateRangeLights();
  void ShowBanner(CalibrationBanner which);
  void ShowLight(Light& light, RangeLight which);
  void DarkenRangeLights();
  void EnableButtons(bool startButtons, bool endButton);
  // The clear-logs frame, the pause the ECU needs before the start frame, then `startFrame`.
  void ClearLogsThenStart(const EcuCommandFrame& startFrame);

  std::array<Light, 3> lights_{};
  CalibrationBanner banner_ = CalibrationBanner::Dark;
  CalibrationConfigReread reread_;
};
