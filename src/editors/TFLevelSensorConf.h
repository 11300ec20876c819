#pragma once
// The level sensor dialog: the four thresholds that divide a custom tank level sensor's reading into
// reserve, 1/4, 1/2, 3/4 and full, one byte each in CNF 75 and 76, in tenths of the sensor's unit.
// Modeless, from the advanced page. No timer: it reloads when the whole working configuration is
// replaced. A move writes its own threshold's byte only.

#include <array>

#include "editors/ConfigPage.h"

class TspSkinGEdit;

class TFLevelSensorConf : public ConfigPage {
  Q_OBJECT

 public:
  explicit TFLevelSensorConf(QWidget* parent = nullptr);
  ~TFLevelSensorConf() override;

  // Both words set, and an ECU on line young enough to have the sensor refuses nothing.
  bool Usable() const;

  std::array<QSlider*, 4> SS_LEVEL{};
  std::array<TspSkinGEdit*, 4> GE_LEVEL{};

 private:
  void ShowThreshold(int threshold, int position);
};

extern TFLevelSensorConf* FLevelSensorConf;
