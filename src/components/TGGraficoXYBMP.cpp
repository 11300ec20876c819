/*
 * Builds the off-screen XY chart on OffscreenChart with default ChartTraits and 16 TGSerie slots;
 * slot access and Assign pass through to the ChartCore helpers.
 */
#include "components/TGGraficoXYBMP.h"

namespace {
ChartTraits BitmapChartTraits() {
  ChartTraits traits;
  // The ChartTraits defaults are this chart's traits, unchanged.
  return traits;
}
}  // namespace

TGGraficoXYBMP::TGGraficoXYBMP(QWidget* owner) : OffscreenChart(owner, BitmapChartTraits()) {
  for (int i = 0; i < kSeriesSlots; ++i) AddSeries(std::make_unique<TGSerie>());
}

TGSerie* TGGraficoXYBMP::Serie(int index) const {
  return static_cast<TGSerie*>(SeriesAt(index));
}

void TGGraficoXYBMP::SetSerie(int index, const TGSerie& serie) {
  AssignSeries(index, serie);
}

void TGGraficoXYBMP::Assign(const plat::TPersistent* source) {
  if (auto other = dynamic_cast<const TGGraficoXYBMP*>(source); other && other != this) AssignChart(*other);
}
