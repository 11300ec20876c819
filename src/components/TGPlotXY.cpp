/*
 * Builds the TGPlotXY chart on OffscreenChart with 64 TGPlotXYData slots, and with traits that
 * drop the TPS scale and keep series from acting while the chart is locked.
 */
#include "components/TGPlotXY.h"

namespace {
ChartTraits PlotChartTraits() {
  ChartTraits traits;
  traits.tps = false;
  traits.endInside = false;
  traits.canvasMarksWhollyInside = true;
  traits.seriesActWhileLocked = false;
  return traits;
}
}  // namespace

TGPlotXY::TGPlotXY(QWidget* owner) : OffscreenChart(owner, PlotChartTraits()) {
  for (int i = 0; i < kSeriesSlots; ++i) AddSeries(std::make_unique<TGPlotXYData>());
}

TGPlotXYData* TGPlotXY::PlotXYData(int index) const {
  return static_cast<TGPlotXYData*>(SeriesAt(index));
}

void TGPlotXY::SetPlotXYData(int index, const TGPlotXYData& data) {
  AssignSeries(index, data);
}

double TGPlotXY::getBitFromValue(double v) const {
  // Bits mode maps a value to the position of its lowest set bit: 12 (binary 1100) gives 2.
  return chart::LowestSetBit(v);
}

void TGPlotXY::Assign(const plat::TPersistent* source) {
  if (auto other = dynamic_cast<const TGPlotXY*>(source); other && other != this) AssignChart(*other);
}
