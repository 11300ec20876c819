/*
 * Builds the direct-drawing XY chart on ChartCore with traits that turn off the off-screen image,
 * the ball, the TPS scale, smoothing and its own label format, then fills all 64 slots with
 * TGSerie objects.
 */
#include "components/TGGraficoXY.h"

namespace {
ChartTraits DirectChartTraits() {
  ChartTraits traits;
  traits.offscreen = false;
  traits.ball = false;
  traits.tps = false;
  traits.smoothing = false;
  traits.ownLabelFormat = false;
  traits.endInside = false;
  traits.markersWhollyInside = true;
  traits.canvasMarksWhollyInside = true;
  return traits;
}
}  // namespace

TGGraficoXY::TGGraficoXY(QWidget* owner) : ChartCore(owner, DirectChartTraits()) {
  // The static_cast in Serie relies on every slot holding a TGSerie, which this loop sets up.
  for (int i = 0; i < kSeriesSlots; ++i) AddSeries(std::make_unique<TGSerie>());
}

TGSerie* TGGraficoXY::Serie(int index) const {
  return static_cast<TGSerie*>(SeriesAt(index));
}

void TGGraficoXY::SetSerie(int index, const TGSerie& serie) {
  AssignSeries(index, serie);
}

void TGGraficoXY::Assign(const plat::TPersistent* source) {
  if (auto other = dynamic_cast<const TGGraficoXY*>(source); other && other != this) AssignChart(*other);
}
