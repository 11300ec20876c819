#pragma once
// The MAP-sensor sub-page: range and idle reading of a custom MAP sensor (CNF 66 and 65). Modal, from
// the basic page while its MAP sensor is "Custom".

#include "editors/ConfigPage.h"

class TFConfiguracionMAP : public ConfigPage {
  Q_OBJECT

 public:
  explicit TFConfiguracionMAP(QWidget* parent = nullptr);
  ~TFConfiguracionMAP() override;

  QComboBox* SGRange;
  QComboBox* SG0;
};

extern TFConfiguracionMAP* FConfiguracionMAP;
