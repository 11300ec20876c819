#pragma once
// The internal diagnosis window: the measurements ECU unit 1 reports in its live groups (sensor
// voltages, supplies, core temperature, injection type, pulse count, consumption, running times)
// and three readings for each of up to eight gas injectors, which may be spread over two units. Its
// one command, "Reset", asks the ECU to reset its diagnosis. Modeless; it changes no configuration.

#include <array>

#include "diagnosis/ReadoutWindow.h"

class QPushButton;
class TspSkinGEdit;

class TFDiagnosis : public ReadoutWindow {
  Q_OBJECT

 public:
  explicit TFDiagnosis(QWidget* parent = nullptr);

  void FormActivate() override;
  void FormShow() override;
  void Timer1Timer();
  void BlankReadouts();
  void RefreshReadouts();
  void spSkinButton1Click();  // "Reset"

  // True while the read-outs show live values.
  bool ReadoutsLive = true;

  TspSkinGEdit* GEVTEMP1;
  TspSkinGEdit* GEVTEMP2;
  TspSkinGEdit* GEVMAP1;
  TspSkinGEdit* GEVLAMBDA1;
  TspSkinGEdit* GEVLAMBDA2;
  TspSkinGEdit* GEVMAP2;
  TspSkinGEdit* GEVMANOMETRO;
  TspSkinGEdit* GETMPA;
  TspSkinGEdit* GETipoInyeccion;
  TspSkinGEdit* GE12VPOSINY;
  TspSkinGEdit* GE_I_12VPOSINY;
  TspSkinGEdit* GE12VELECTRO;
  TspSkinGEdit* GE_I_12VELECTRO;
  TspSkinGEdit* GEPulseCount;
  TspSkinGEdit* GEAverageConsumption;
  TspSkinGEdit* GEConsumption;
  TspSkinGEdit* GERunningTimePetrol;
  TspSkinGEdit* GERunningTimeGas;
  // Per injector 1 to 8: "Off", "On", "Liberation" (GEVIGn_OFF, GEVIGn_ON, GEVIGn_FREE).
  std::array<std::array<TspSkinGEdit*, 3>, 8> InjectorReadouts{};
  QPushButton* spSkinButton1;

  // Every read-out, the injector table included.
  std::array<TspSkinGEdit*, 42> Readouts() const;

 private:
  // The ECU whose readings the read-outs show (none while none). "Reset" goes to that ECU only.
  ShownEcu shown_;
};

extern TFDiagnosis* FDiagnosis;
