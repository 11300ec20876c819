#pragma once
// The XY chart over TGPlotXYData series: 64 slots, linear and logarithmic X scales, an off-screen
// image, cairo smoothing, a ball cursor and bits mode. Unlike TGGraficoXYBMP, its series are not
// heard while it is locked: the final Unlock rebuilds everything.

#include "components/ChartCore.h"
#include "components/TGPlotXYData.h"

class TGPlotXY : public OffscreenChart {
 public:
  explicit TGPlotXY(QWidget* owner = nullptr);

  static constexpr int kSeriesSlots = 64;
  // The series in a slot (PlotXYData00 to PlotXYData63), or nullptr outside 0..63.
  TGPlotXYData* PlotXYData(int index) const;
  TGPlotXYData* GetPlotXYData(int index) const { return PlotXYData(index); }
  // Copies `data` into the slot's series (TGPlotXYData::Assign); the slot keeps notifying this chart.
  void SetPlotXYData(int index, const TGPlotXYData& data);
  // The OnChange handler of the slots: repaints, but only while unlocked.
  void CambioEnPlotXYData(plat::TObject* sender) { CambioEnSerie(sender); }

  // The position (0 to 31) of the lowest set bit of v's integer part; 0 for 0.
  double getBitFromValue(double v) const;

  // From another TGPlotXY, as TGGraficoXYBMP's Assign.
  void Assign(const plat::TPersistent* source) override;
};
