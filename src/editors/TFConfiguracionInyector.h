#pragma once
// The injector sub-page: the drive timing of a custom gas injector (CNF 5-10). Modal, from the basic
// page while its injector type is "Custom Definition".

#include "editors/ConfigPage.h"

class TFConfiguracionInyector : public ConfigPage {
  Q_OBJECT

 public:
  explicit TFConfiguracionInyector(QWidget* parent = nullptr);
  ~TFConfiguracionInyector() override;

  QComboBox* SGDemoraEncendido;
  QComboBox* SGTiempoMinimo;
  QComboBox* SGTiempoAPleno;
  QComboBox* SGTiempoMaximo;
  QComboBox* SGPorcentajePWM;

 private:
  int PercentageItem();
};

extern TFConfiguracionInyector* FConfiguracionInyector;
