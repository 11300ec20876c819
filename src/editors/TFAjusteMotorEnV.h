#pragma once
// The V-engine page: an additional injection time for chosen injectors of a V engine (CNF 37-44,
// one word per injector; 0 = not chosen). All chosen injectors carry one common value. Modeless,
// from the main window or the basic page's engine type; never translated. It has no timer; Enter
// keeps its edits and Esc cancels them; it reloads when the whole working configuration is replaced. What a
// click writes follows from the session's words, never from what the boxes show, and no click writes during a
// connect.

#include <array>

#include "editors/ConfigPage.h"

class QGroupBox;
class TspSkinGEdit;

class TFAjusteMotorEnV : public ConfigPage {
  Q_OBJECT

 public:
  explicit TFAjusteMotorEnV(QWidget* parent = nullptr);
  ~TFAjusteMotorEnV() override;

  void SyncInjectorWords(int clicked);  // box `clicked` (0-7) clicked
  void RaiseCorrection();               // "+ 0.1 mS"
  void LowerCorrection();               // "- 0.1 mS"

  QGroupBox* PanelCorreccionAdicional;
  std::array<QCheckBox*, 8> InjectorBoxes{};  // RBIG1 to RBIG8
  TspSkinGEdit* GEADICIONAL;
  QPushButton* spSkinButton7;  // "- 0.1 mS"
  QPushButton* spSkinButton8;  // "+ 0.1 mS"

 protected:
  void LoadControls() override;

 private:
  void StepCorrection(int step);
  // During a connect the working copy becomes the next ECU's, and may be it already: a click writes
  // nothing then, and the controls show the session's words again. True when it was dropped.
  bool DropsClick();
  void ShowCommonValue(int microseconds);
  int InjectorWord(int k) const;
};

extern TFAjusteMotorEnV* FAjusteMotorEnV;
