#pragma once
// The map editor's configuration words outside the map: the rows of gas injection time limits by
// engine speed and on deceleration, the petrol add-on switch and the three transition corrections
// (deceleration, acceleration, cut-off), gated by the firmware of the ECU on line. Its groups sit
// above and beside the map grid; its sliders and switch are rows of the editor, which loads them.

#include <array>
#include <initializer_list>

#include "editors/ConfigPage.h"
#include "platform/qt/TSortGrid.h"

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QSlider;
class TFMapeo;
class TspSkinGEdit;

class MapLimitPanel : public PagePanel {
  Q_OBJECT

 public:
  // The limit groups go into `limitsInto`, the transition corrections into `correctionsInto`.
  MapLimitPanel(TFMapeo& editor, QBoxLayout* limitsInto, QBoxLayout* correctionsInto);

  void BuildRpmLimitGrid();
  void FillRpmLimitGrid();
  void RefreshRpmLimitGrid();
  void StepRpmLimits(int step);
  void DisableRpmLimits();
  void BuildDecelLimitGrid();
  void FillDecelLimitGrid();
  void RefreshDecelLimitGrid();
  void StepDecelLimits(int step);
  void DisableDecelLimits();
  // Both rows repainted: the live engine-speed column moved or changed its colour.
  void RefreshLiveColumn();
  // The skin's fixed colour on both rows.
  void SetFixedColor(const QColor& colour);
  // After a language switch: the texts the panel writes itself.
  void FillTexts();

  // The corrections and the switch from the words, through the editor's rows.
  void UpdateCorrectionControls();
  // The editor's load hook, after the rows: the firmware gates. False when the ECU on line has no
  // transition corrections, which ends the load there.
  bool LoadControls();

  QGroupBox* GBLimits;
  plat::TSortGrid* SGLimRPM;
  QPushButton* spSkinButton4;  // "+ 0.5 ms"
  QPushButton* spSkinButton3;  // "- 0.5 ms"
  QPushButton* spSkinButton1;  // "Disable Limits"
  QCheckBox* RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas;
  QGroupBox* GBLimitsOff;
  plat::TSortGrid* SGLimDes;
  QPushButton* spSkinButton6;  // "+ 0.5 ms"
  QPushButton* spSkinButton5;  // "- 0.5 ms"
  QPushButton* spSkinButton2;  // "Disable Limits"

  QGroupBox* SGAdditionalCorrection;
  QSlider* SS_CNF_CORR_DESACELERACION;
  QSlider* SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO;
  QSlider* SS_CNF2_CORRECCION_EN_CUTOFF;
  TspSkinGEdit* GE_CNF_CORR_DESACELERACION;
  TspSkinGEdit* GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO;
  TspSkinGEdit* GE_CNF2_CORRECCION_EN_CUTOFF;
  QPushButton* SB_CNF_CORR_DESACELERACION;
  QPushButton* SB_CNF2_CORRECCION_TRANSITORIO_POSITIVO;
  QPushButton* SB_CNF2_CORRECCION_EN_CUTOFF;

 signals:
  // A row's cells grew wider (a new language, a longer limit): the window may have to grow.
  void rowsWidened();

 private:
  struct LimitGroup {
    QGroupBox* group = nullptr;
    class QGridLayout* layout = nullptr;
    plat::TSortGrid* grid = nullptr;
    QPushButton* raise = nullptr;
    QPushButton* lower = nullptr;
    QPushButton* disable = nullptr;
  };
  // A limit group in `into` with its row over the words from `firstWord` and its three buttons at
  // work; the caller places the row and the buttons in the group's layout.
  LimitGroup AddLimitGroup(QBoxLayout* into, const char* name, const char* caption, const char* gridName,
                           int firstWord, int points, std::array<const char*, 3> buttonNames);
  void BuildLimitGroups(QBoxLayout* into);
  void BuildTransitionGroup(QBoxLayout* into);
  void BindControls();
  void BuildLimitGrid(plat::TSortGrid* grid);
  void FillLimitGrid(plat::TSortGrid* grid, int firstWord);
  void StepLimits(plat::TSortGrid* grid, int firstWord, int step);
  void DisableLimits(plat::TSortGrid* grid, int firstWord);
  plat::TCellFormat LimitGridCellFormat(int col, int row, plat::TGridDrawState state) const;
  // A reset button: its words to 0, then the slider, whose move writes the rest.
  void ResetCorrection(std::initializer_list<WordRef> words, QSlider* slider, TspSkinGEdit* readOut);
  void ShowAdditionalCorrectionCaption();

  TFMapeo& editor_;
  // The transition group has been disabled once (below firmware 0x132): its caption is the string
  // table's from then on.
  bool correctionCaptionFromTable_ = false;
  bool correctionUnavailable_ = false;
};
