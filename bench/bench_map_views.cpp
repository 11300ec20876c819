// The views behind hidden entries: the curve editor's full repaint of both charts, one drag step
// (drag, record, repaint of its chart) and one live tick (two balls and the total); the analysis
// view's fill with its grid repaint; the learning grid's fill with its repaint. The windows are the
// program's own, in a main window without a device.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <cmath>
#include <cstdlib>

#include "OffscreenBenchmarks.h"
#include "app/TFMain.h"
#include "components/TGGraficoXYBMP.h"
#include "editors/MapAnalysisView.h"
#include "editors/TFConfiguracionAFRLearning.h"
#include "editors/TFMapeo.h"
#include "editors/TFMapeoCurva.h"
#include "link/LiveWords.h"
#include "platform/qt/TSortGrid.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"
#include "support/FakeLink.h"

namespace {

// The device is declared before the window, so it is built first and is still alive while the
// window's backend uses it; members are destroyed in reverse order, so the window goes first.
struct Program {
  sim::SimInterface device;
  TFMain window{nullptr, std::make_unique<sim::SimBackend>(device)};

  Program() {
    // Neither timer runs here. Every tick, paint and fill is called by a benchmark, so nothing
    // else lands in the timed loops.
    window.SessionTimer()->stop();
    window.NoticesTimer()->stop();
  }
  template <class Window>
  Window* Shown(const char* name) {
    auto* shown = qobject_cast<Window*>(window.Window(name));
    shown->show();
    // The first show's deferred work and paints finish here, before the caller measures anything.
    QCoreApplication::processEvents();
    return shown;
  }
};

TFMapeoCurva* CurveEditor(Program& program) {
  // Values are 20 + 2 * (i % 16), so entries 0..15 and 16..31 each rise from 20 to 50 in steps of
  // 2.
  SubstitutionCurves record{};
  for (int i = 0; i < 32; ++i) record[std::size_t(i)] = std::uint8_t(20 + 2 * (i % 16));
  WriteSubstitutionCurves(program.window.Session, record);
  auto* editor = program.Shown<TFMapeoCurva>("FMapeoCurva");
  editor->FormActivate();
  // Both charts are painted once here, so the timed loops start from charts that have already been
  // drawn.
  editor->Rpm.chart->Paint();
  editor->Map.chart->Paint();
  return editor;
}

// The pixel of the chart nearest to a data point.
QPoint PixelOf(TGGraficoXYBMP& chart, TPunto point) {
  // Starts at (0, 0), which is what comes back if no pixel maps to data. Any hit replaces the 1e9
  // starting distances. On a tie, strict < keeps the first pixel.
  QPoint best;
  double bestX = 1e9, bestY = 1e9;
  for (int x = 0; x < chart.width(); ++x) {
    TPunto at;
    if (chart.ObtenerPuntoClick(x, chart.height() / 2, &at) && std::abs(at.x - point.x) < bestX) {
      bestX = std::abs(at.x - point.x);
      best.setX(x);
    }
  }
  // The second pass searches only the column chosen by the first pass, which scans along the
  // middle row.
  for (int y = 0; y < chart.height(); ++y) {
    TPunto at;
    if (chart.ObtenerPuntoClick(best.x(), y, &at) && std::abs(at.y - point.y) < bestY) {
      bestY = std::abs(at.y - point.y);
      best.setY(y);
    }
  }
  return best;
}

void CurveEditorFullRepaint(benchmark::State& state) {
  Program program;
  TFMapeoCurva* editor = CurveEditor(program);
  for (auto _ : state) {
    editor->Rpm.chart->Paint();
    editor->Map.chart->Paint();
    // Only the Map chart's image is kept alive. The Rpm chart is painted just before it in the
    // same iteration.
    benchmark::DoNotOptimize(editor->Map.chart->ChartBitmap().Image().constBits());
  }
}
BENCHMARK(CurveEditorFullRepaint)->Unit(benchmark::kMillisecond);

void CurveEditorDragStep(benchmark::State& state) {
  Program program;
  TFMapeoCurva* editor = CurveEditor(program);
  TGGraficoXYBMP& chart = *editor->Rpm.chart;
  const TPunto point = editor->RpmCurve()[6];
  const QPoint start = PixelOf(chart, point);
  // The same data x, 15 units higher on the data scale, mapped back to the nearest pixel.
  const QPoint up = PixelOf(chart, {point.x, point.y + 15});
  // The pointer hovers before it presses. The check below confirms that the press grabbed point 6.
  editor->GC_RPMMouseMove(start.x(), start.y());
  editor->GC_RPMMouseDown(start.x(), start.y());
  if (editor->Rpm.dragged != 6) {
    state.SkipWithError("no point under the pointer");
    return;
  }
  bool raised = false;
  for (auto _ : state) {
    // The point goes back and forth between its start and the raised pixel, so every move is a
    // change.
    raised = !raised;
    const QPoint to = raised ? up : start;
    editor->GC_RPMMouseMove(to.x(), to.y());
    chart.Paint();
  }
  // The drag is released only after timing has ended.
  editor->GC_RPMMouseUp();
}
BENCHMARK(CurveEditorDragStep)->Unit(benchmark::kMicrosecond);

void CurveEditorLiveTick(benchmark::State& state) {
  Program program;
  TFMapeoCurva* editor = CurveEditor(program);
  FakeLink link;
  program.window.SetLink(&link);
  std::int16_t rpm = 0;
  // The untimed first call brings the balls to the link's starting words.
  editor->TrackLiveCurvePoint();
  for (auto _ : state) {
    // rpm goes 250, 500, ..., 6000 and then back to 500, with pressure at a quarter of rpm (250
    // gives 62). No two ticks in a row share a value.
    rpm = std::int16_t(rpm >= 6000 ? 500 : rpm + 250);  // every tick moves both balls
    link.vid[kVidEngineSpeed] = rpm;
    link.vid[kVidManifoldPressure] = std::int16_t(rpm / 4);
    editor->TrackLiveCurvePoint();
  }
  // The window stops pointing at link before link, a local, goes out of scope.
  program.window.SetLink(nullptr);
}
BENCHMARK(CurveEditorLiveTick)->Unit(benchmark::kMicrosecond);

void ShowAnalysisMap(benchmark::State& state) {
  Program program;
  auto* editor = program.Shown<TFMapeo>("FMapeo");
  MapAnalysisView& view = *editor->Analysis;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      // The second field varies by row for petrol (10000 + 37 * i) and by column for gas (12000 -
      // 41 * j).
      view.Block.SetRecord(i, j, kPetrolRecord, {9000, std::int16_t(10000 + 37 * i), 11000, 50, 0});
      view.Block.SetRecord(i, j, kGasRecord, {9500, std::int16_t(12000 - 41 * j), 13000, 40, 0});
    }
  // The tab the program keeps hidden, shown so that the grid paints.
  const int tab = editor->PCMaps->indexOf(editor->TSAnalizerMap);
  editor->PCMaps->setTabVisible(tab, true);
  editor->PCMaps->setTabEnabled(tab, true);
  editor->PCMaps->setCurrentIndex(tab);
  QCoreApplication::processEvents();
  if (!view.SGAnalizerMap->isVisible()) {
    state.SkipWithError("the analysis grid is not shown");
    return;
  }
  bool error = false;
  for (auto _ : state) {
    error = !error;  // every cell's text changes
    view.RGPetrolGas->button(error ? 2 : 0)->setChecked(true);
    view.ShowAnalysisMap();
    // repaint() paints at once, so the timed loop includes the grid's paint.
    view.SGAnalizerMap->repaint();
  }
}
BENCHMARK(ShowAnalysisMap)->Unit(benchmark::kMillisecond);

void FillLearningGrid(benchmark::State& state) {
  Program program;
  auto* page = program.Shown<TFConfiguracionAFRLearning>("FConfiguracionAFRLearning");
  page->FormActivate();
  // Tab 1 is selected so that SGMapeo is on screen and its repaint draws.
  page->TC_Main->setCurrentIndex(1);
  QCoreApplication::processEvents();
  EcuSession& session = program.window.Session;
  std::uint8_t base = 0;
  for (auto _ : state) {
    // Page 0 alternates between bytes 30..49 and 0..19. Page 2 alternates between 10..34 (30 / 3 +
    // k % 25) and 0..24.
    base = std::uint8_t(base == 0 ? 30 : 0);  // every cell's text and colour change
    for (std::size_t k = 0; k < session.WorkingMapPage(0).size(); ++k) {
      session.WriteMapByte(0, k, std::uint8_t(base + k % 20));
      session.WriteMapByte(2, k, std::uint8_t(base / 3 + k % 25));
    }
    page->FillLearningGrid();
    page->SGMapeo->repaint();
  }
}
BENCHMARK(FillLearningGrid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv);
}
