#pragma once
// The V-engine page: an additional injection time for chosen injectors of a V engine (CNF 37-44,
// one word per injector; 0 = not chosen). All chosen injectors carry one common value. Modeless,
// from the main window or the basic page's engine type; never translated. It has no timer and no key
// handler; it reloads when the whole working configuration is replaced, so that a click never writes
// a stale view over the ECU's words.

#include <array>

#include "editors/ConfigPage.h"

class QGroupBox;
class TspSkinGEdit;

class TFAjusteMotorEnV : public ConfigPage {
  Q_OBJECT

 public:
  explicit TFAjusteMotorEnV(QWidget* parent = nullptr);
  ~TFAjusteMotorEnV() override;

  void SyncInjectorWords();  // any box clicked
  void RaiseCorrection();    // "+ 0.1 mS"
  void LowerCorrection();    // "- 0.1 mS"

  QGroupBox* PanelCorreccionAdicional;
  std::array<QCheckBox*, 8> InjectorBoxes{};  // RBIG1 to RBIG8
  TspSkinGEdit* GEADICIONAL;
  QPushButton* spSkinButton7;  // "- 0.1 mS"
  QPushButton* spSkinButton8;  // "+ 0.1 mS"

 protected:
  void LoadControls() override;

 private:
  void StepCorrection(int step);
  void ShowCommonValue(int microseconds);
  int InjectorWord(int k) const;
};

extern TFAjusteMotorEnV* FAjusteMotorEnV;
