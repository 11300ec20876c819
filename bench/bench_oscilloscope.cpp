// One oscilloscope tick at its steady state: a sample appended to each of the two strip charts and
// both charts repainted at the size the window gives them, cairo on, ten seconds in view and the
// full history of 12,000 samples held per trace.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <cmath>
#include <cstdlib>

#include "OffscreenBenchmarks.h"
#include "diagnosis/StripChart.h"
#include "diagnosis/TFOsciloscopio.h"

namespace {

constexpr double kStep = 0.05;

double Rpm(double t) {
  return 2500 + 1500 * std::sin(t * 1.3);
}
double Correction(double t) {
  return 40 * std::sin(t * 0.7) + 10 * std::sin(t * 5.1);
}

void OscilloscopeTick(benchmark::State& state) {
  TFOsciloscopio window;
  window.show();
  QApplication::processEvents();
  for (auto [list, row] : {std::pair{window.CBGrafico1, 1}, std::pair{window.CBGrafico2, 8}}) {
    list->setCurrentIndex(row);
    emit list->activated(row);
  }
  double t = 0;
  for (int i = 0; i < StripChart::kHeldSamples; ++i) {
    t += kStep;
    window.Plot1->Append(t, Rpm(t));
    window.Plot2->Append(t, Correction(t));
  }
  window.Plot1->Paint();
  window.Plot2->Paint();
  for (auto _ : state) {
    t += kStep;
    window.Plot1->Append(t, Rpm(t));
    window.Plot2->Append(t, Correction(t));
    window.Plot1->Paint();
    window.Plot2->Paint();
    benchmark::DoNotOptimize(window.Plot1->ChartBitmap().Image().constBits());
    benchmark::DoNotOptimize(window.Plot2->ChartBitmap().Image().constBits());
  }
  state.counters["width"] = window.Plot1->width();
  state.counters["height"] = window.Plot1->height();
  state.counters["held"] = window.Plot1->Trace().HeldSamples();
  state.counters["in_view"] = window.Plot1->Trace().CantidadPuntos();
}
BENCHMARK(OscilloscopeTick)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv);
}
