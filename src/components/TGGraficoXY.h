#pragma once
// The XY chart that draws straight onto the control: 64 TGSerie slots, linear and logarithmic X
// scales, drawing with the canvas only (EnableCairoSmooth is kept but has no effect), labels in the
// general format with precision 5 and 4 digits. No off-screen image, no ball cursor, no Lock.

#include "components/ChartCore.h"
#include "components/TGSerie.h"

class TGGraficoXY : public ChartCore {
 public:
  explicit TGGraficoXY(QWidget* owner = nullptr);

  static constexpr int kSeriesSlots = 64;
  // The series in a slot (Serie00 to Serie63), or nullptr outside 0..63.
  TGSerie* Serie(int index) const;
  void SetSerie(int index, const TGSerie& serie);

  // From another TGGraficoXY, as TGGraficoXYBMP's Assign, without EnableCairoSmooth.
  void Assign(const plat::TPersistent* source) override;
};
