#pragma once
// The basic configuration page: the engine, the gas injectors, the ignition, the sensors and lambda
// probes, the correction-map strategy and the conditions for changing over to gas. Modeless, from the
// main window; it opens the injector and MAP-sensor sub-pages and shows or closes the V-engine page.

#include "editors/ConfigPage.h"

class TFConfiguracion : public ConfigPage {
  Q_OBJECT

 public:
  explicit TFConfiguracion(QWidget* parent = nullptr);
  ~TFConfiguracion() override;

  void SBConfiguracionInyectorClick();
  void SBConfiguracionMAPClick();

  QComboBox* SGTipoMotor;
  QComboBox* SGTipoInyectorGas;
  QPushButton* SBConfiguracionInyector;
  QComboBox* SGTipoSistemaEncendido;
  QComboBox* SGSensorPresionYTemperaturaGas;
  QComboBox* SGSensorTemperaturaAgua;
  QComboBox* SGTipoSonda1;
  QComboBox* SGTipoSonda2;
  QComboBox* SGSensorMAP;
  QPushButton* SBConfiguracionMAP;
  QCheckBox* CBUsarMAP;
  QComboBox* SGUsarMapaCorreccion;
  QComboBox* SG_CNF2_DIAMETRO_PICOS;
  QComboBox* SGTiempoInicial;
  QComboBox* SGModoDeCambioAGAS;
  QComboBox* SGRPMDeCambio;
  QComboBox* SGPresionGasMinima;
  QComboBox* SGTemperaturaAguaMinima;
  QCheckBox* CB_ConmutarEnLazoCerrado;

 protected:
  void LoadControls() override;

 private:
  void BindControls();
  bool AcceptWaterSensor(int item);
  void ApplyEngineType(ConfigEdit& edit, int item);
  void ApplyInjectorType(ConfigEdit& edit, int item);
  void ApplyGasSensor(ConfigEdit& edit, int item);
  void ApplyMapSensor(ConfigEdit& edit, int item);
  bool ClosedLoopAvailable() const;
  // Opens a modal sub-page; when it closes this page is active again and reloads.
  void OpenSubPage(ConfigPage* page);
  // Shows a window this page opens on the user's behalf (a sub-page, the V-engine page): what it
  // keeps of its edits when it closes while this page is still open joins this page's record, and
  // this page shows the words again. A window already open keeps its edits to itself.
  void ShowOwnWindow(ConfigPage& page);
};

extern TFConfiguracion* FConfiguracion;
