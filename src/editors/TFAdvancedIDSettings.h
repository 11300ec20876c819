#pragma once
// The advanced ID and diesel page: where the ECU takes the petrol injection time it emulates, the
// enabled injectors, the gas injection advance angle, working limits, the emulated TPS, MAP and rail
// pressure signals with their gas compensation, the reference adjustments and the reduction of
// substitution on transitions and at TPS cut-off. CNF2 only. Modeless, from the main window's key.
//
// Most edits reload the page at once, so a slider shows what its packed byte can hold; the snapshot
// for Cancel is therefore taken only when the page opens. The page also reloads when
// unit 1 goes into gas or leaves it.

#include "editors/ConfigPage.h"

class QLabel;
class TspSkinGEdit;

class TFAdvancedIDSettings : public ConfigPage {
  Q_OBJECT

 public:
  explicit TFAdvancedIDSettings(QWidget* parent = nullptr);
  ~TFAdvancedIDSettings() override;

  void FillCombos() override;
  // On every timer tick while on line: a reload when unit 1 enters or leaves gas.
  void FollowFuelMode();

  // CNF2 word 42 takes only these values.
  static const std::vector<int>& GasAdvanceAngleTable();

  QComboBox* CB_CNF2_REFERENCE;
  QComboBox* SG_CNF2_INYECTORES_Y_PULSOS;
  QComboBox* SG_CNF2_ANGULO_AVANCE_PIG_VS_PIN;
  QComboBox* SG_CNF2_QMAX_PULSOS_POR_CICLO_A_SUTITUIR;
  QComboBox* CB_CNF2_COMPENSACION_EMU_TPS;
  QComboBox* CB_CNF2_COMPENSACION_EMU_MAP;
  QComboBox* CB_CNF2_COMPENSACION_EMU_PRAIL;

  // Working limits
  QSlider* SS_CNF2_TEMP_ESCAPE_MAXIMA;
  QSlider* SS_CNF2_PRESION_DIESEL_ENTRADA_MINIMA;
  QSlider* SS_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA;
  QSlider* SS_CNF2_POSICION_TPS_MIN_MAX_MIN;
  QSlider* SS_CNF2_POSICION_TPS_MIN_MAX_MAX;
  // TPS emulation
  QSlider* SS_CNF2_REDUCCION_EMU_TPS;
  QSlider* SS_CNF2_COMPENSACION_EMU_TPS;
  QSlider* SS_CNF2_EMU_TPS_RANGE_MIN;
  QSlider* SS_CNF2_EMU_TPS_RANGE_MAX;
  // MAP emulation
  QSlider* SS_CNF2_REDUCCION_EMU_TPS1;
  QSlider* SS_CNF2_COMPENSACION_EMU_MAP;
  QSlider* SS_CNF2_EMU_MAP_RANGE_MIN;
  QSlider* SS_CNF2_EMU_MAP_RANGE_MAX;
  // Rail pressure emulation
  QSlider* SS_CNF2_REDUCCION_EMU_PRES_DIESEL_PORCENTAJE;
  QSlider* SS_CNF2_COMPENSACION_EMU_PRAIL;
  QSlider* SS_CNF2_EMU_PRAIL_RANGE_MIN;
  QSlider* SS_CNF2_EMU_PRAIL_RANGE_MAX;
  // Reference adjustments
  QSlider* SS_CNF2_RELACION_TIN_TPS;
  QSlider* SS_CNF2_RELACION_TIN_PDE;
  QSlider* SS_CNF2_TINYECCION_NAFTA_INICIAL;
  // Substitution reduction
  QSlider* SS_CNF2_REDUCCION_SUSTITITUCION_AUMENTO_CARGA;
  QSlider* SS_CNF2_REDUCCION_SUSTITITUCION_AUMENTO_TPS;
  QSlider* SS_CNF2_REDUCCION_SUSTITUCION_CUTOFF_TPS_limit;
  QSlider* SS_CNF2_REDUCCION_SUSTITUCION_CUTOFF_TPS_red;

  QLabel* LL_CNF2_PRESION_DIESEL_ENTRADA_MINIMA;
  QLabel* LL_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA;
  QLabel* LL_CNF2_TINYECCION_NAFTA_INICIAL;

  // The read-out of a slider: GE_ and the slider's name without SS_.
  TspSkinGEdit* ReadOutOf(const QSlider* slider) const;

  // CNF2 word 48 lies below it: 9 with four cylinders or fewer on unit 1, else 17.
  int InjectorChoiceLimit = 17;
  bool GasModeSeen = false;

 protected:
  void LoadControls() override;

 private:
  // How the word-16 and word-17 sliders are laid out: the window's design, rail pressure or MAP.
  enum class ReferenceLayout { Design, RailPressure, Map };

  struct SliderRow;
  void BuildGroups(QBoxLayout* layout);
  QSlider* AddSliderRow(QFormLayout* form, const SliderRow& row);
  void BindControls();
  void BindSlider(const SliderRow& row);
  int LoadAngle();
  int LoadInjectors();
  int LoadPulses();
  int LoadWord14();
  // Ranges, captions, positions and read-outs of the word-16 and word-17 sliders by the reference
  // source; inside the load only, where moved positions are no edits.
  void ShowReferenceLimits();
  void ApplyReferenceLayout(ReferenceLayout layout);
  void ShowReferenceCaptions();
  int Reference() const;

  ReferenceLayout referenceLayout_ = ReferenceLayout::Design;
  std::vector<SliderRow> sliderRows_;
  std::vector<std::pair<const QSlider*, TspSkinGEdit*>> readOuts_;
};

extern TFAdvancedIDSettings* FAdvancedIDSettings;
