// The XY chart's drawing cost: a full repaint of four smoothed series of 1,000 points at 800 x 400
// (grid, series into the off-screen image, copy to the control), and the drawing of one new point.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "OffscreenBenchmarks.h"
#include "components/TGGraficoXYBMP.h"

namespace {

constexpr int kSeries = 4;
constexpr int kPoints = 1000;

struct BenchChart {
  TGGraficoXYBMP chart;
  std::vector<TPunto> points[kSeries];

  BenchChart() {
    chart.SetWidth(800);
    chart.SetHeight(400);
    chart.SetHabilitado(0, true);
    chart.SetHabilitado(1, true);
    chart.SetEjes(1, kPoints);
    const plat::TColor colours[kSeries] = {plat::clRed, plat::clBlue, plat::clGreen, plat::clPurple};
    chart.Lock();
    for (int s = 0; s < kSeries; ++s) {
      points[s].resize(kPoints);
      TGSerie& serie = *chart.Serie(s);
      serie.SetPuntos(points[s]);
      serie.SetHabilitacion(3, true);
      serie.Pen().SetColor(colours[s]);
      for (int i = 0; i < kPoints; ++i) serie.AgregarPunto({double(i), 5 + 4 * std::sin(i / (20.0 + 7 * s))});
    }
    chart.Unlock();
    chart.Paint();
  }
};

void FullRepaintFourSeriesCairo(benchmark::State& state) {
  BenchChart bench;
  for (auto _ : state) {
    bench.chart.Paint();
    benchmark::DoNotOptimize(bench.chart.ChartBitmap().Image().constBits());
  }
}
BENCHMARK(FullRepaintFourSeriesCairo)->Unit(benchmark::kMillisecond);

void OneNewPointCairo(benchmark::State& state) {
  BenchChart bench;
  TGSerie& serie = *bench.chart.Serie(0);
  for (auto _ : state) {
    // The last point counts as new again: one segment from the point before it, as AgregarPunto
    // would have it drawn, without the array ever filling up.
    serie.SetCantidadPuntosDibujados(kPoints - 1);
    bench.chart.DibujarPuntosNuevos(&serie);
  }
}
BENCHMARK(OneNewPointCairo)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv);
}
