#pragma once
// The advanced configuration page: the engine-speed and manifold-pressure window of gas operation,
// pulse detection, overlapping fuel cycles, limits, the petrol add-on, extra emulations, the number of
// boards and the tank level sensor. Modeless, from the main window. The option groups follow the
// platform and firmware from the first showing on, and its 100 ms timer keeps them current; each
// group changes only when its state does. Cancel
// restores every word the page wrote, in both blocks.

#include <optional>

#include "editors/ConfigPage.h"

class QGroupBox;
class TspSkinGEdit;

class TFConfiguracionAvanzada : public ConfigPage {
  Q_OBJECT

 public:
  explicit TFConfiguracionAvanzada(QWidget* parent = nullptr);
  ~TFConfiguracionAvanzada() override;

  void FillCombos() override;
  void Timer1Timer() override;
  // The rail list, the add-on and emulation groups from unit 1's platform, firmware and CNF 19.
  void UpdateOptionGroups();
  // The level sensor group from the live firmware word and CNF 75 and 76.
  void UpdateLevelSensorGroup();
  void CBSensorTypeChange(int item);
  void SBLevelSensorConfClick();

  QGroupBox* GBRegimen;
  QComboBox* SGRPMMinima;
  QComboBox* SGRPMMaxima;
  QComboBox* CB_CNF2_MAP_MIN;
  QComboBox* CB_CNF2_PRAIL_MAX_IN_MAP_MIN;
  QComboBox* CB_CNF2_TIEMPO_RETORNO_A_GAS_EN_RALENTI;
  QCheckBox* RB_PrenderLedDeNaftaCuandoEstamosEnNaftaPorFueraDeRango;
  QCheckBox* RB_ApagarPanelSiRPMEsCero;
  QComboBox* SG_CNF_TMIN_ENTRE_PULSOS_RPM;
  QComboBox* SG_CNF_TREPOSO_INYECCION_MINIMO;
  QComboBox* SG_CNF_TNAFTA_INYECCION_MINIMO;
  QComboBox* SG_CNF_TIEMPO_ELECTRO_INYECCION;
  QComboBox* SG_SON_DOS_ESTACIONES;
  QComboBox* SGIntegracionCorreccion;
  QComboBox* SGCiclosCambioAGAS;
  QComboBox* SGCiclosCambioANafta;
  QComboBox* SG_CNF_CICLOS_ESCALONAMIENTO;
  QComboBox* SG_CNF2_VELOCIDAD_CAMBIO_SUSTITUCION;
  QComboBox* SGPresionGasMaxima;
  QComboBox* SGTemperaturaGasMinima;
  QComboBox* SGTemperaturaGasMaxima;
  QComboBox* SGTemperaturaAguaMaxima;
  QGroupBox* GBPettrolAddOn;
  QComboBox* SG_CNF2_APORTE_TIN_INICIAL;
  QComboBox* SG_CNF2_APORTE_TIN_MAXIMO;
  QComboBox* SG_CNF2_APORTE_RPM_INICIAL;
  QComboBox* SG_CNF2_APORTE_RPM_FINAL;
  QComboBox* SG_CNF2_TAPORTE_NAFTA_MINIMO;
  QGroupBox* GBEmulation;
  QSlider* SS_CNF2_EMULACION_MAP;
  TspSkinGEdit* GE_CNF2_EMULACION_MAP;
  QCheckBox* RB_QZ48_EMULA_MAP;
  QCheckBox* RB_QZ48_EMULA_SONDA;
  QGroupBox* SGLevelTankSensor;
  QComboBox* CBSensorType;
  QPushButton* SBLevelSensorConf;
  QGroupBox* spSkinGroupBox2;  // the cut-off group, never shown
  QComboBox* SG_CNF_CUTOFF_RPM;
  QComboBox* SG_CNF_CUTOFF_IT;
  QComboBox* SG_CNF_CUTOFF_DIV;

 protected:
  void LoadControls() override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildRegimeAndSensitivity(QBoxLayout* column);
  void BuildCyclesAndLimits(QBoxLayout* column);
  void BuildOptions(QBoxLayout* column);
  void BindControls();
  int ConmutationSpeedItem();
  int RailItem() const;
  void GreyWireClicked(QCheckBox* clicked);
  void SetAddOnAvailable(bool available);
  void SetEmulationsAvailable(bool available);
  void SetLevelSensorAvailable(bool available);
  // The group captions that come from the string table, in the current language.
  void ShowGroupCaptions();

  std::optional<bool> addOnAvailable_;
  std::optional<bool> emulationsAvailable_;
  std::optional<bool> levelSensorAvailable_;
};

extern TFConfiguracionAvanzada* FConfiguracionAvanzada;
