#pragma once
// The injection angle window: for cylinders 1 to 4 of ECU unit 1, the time and the angle of up to
// three petrol injection pulses (P0, P1, P2) and of the gas injection, each as a number and a bar.
// It refreshes from the link's mirror of unit 1 whatever the link state, and sends nothing.

#include <array>

#include "diagnosis/InjectionAngles.h"
#include "diagnosis/ReadoutWindow.h"

class ThermometerBar;
class TspSkinGEdit;

class TFAngulos : public ReadoutWindow {
  Q_OBJECT

 public:
  explicit TFAngulos(QWidget* parent = nullptr);

  void FormActivate() override;
  void Timer1Timer();
  void RefreshAngles();

  // The controls of one pulse: GE_VID2_IN1_P0_T, SG_VID2_IN1_P0_T, GE_VID2_IN1_P0_A, SG_VID2_IN1_P0_A
  // and so on; the gas injection GE_VID2_IG1_T and so on.
  struct PulseControls {
    TspSkinGEdit* time = nullptr;
    ThermometerBar* timeBar = nullptr;
    TspSkinGEdit* angle = nullptr;
    ThermometerBar* angleBar = nullptr;
  };
  // By cylinder (0-3), then pulse (P0, P1, P2, gas).
  std::array<std::array<PulseControls, angles::kPulses>, angles::kCylinders> Pulses{};
};

extern TFAngulos* FAngulos;
