// The correction map editor: a full redraw of the window at its 826 x 540 client area; one "+ 1 %"
// on a 4 x 4 selection with the grid's repaint; one on-line tick that moves the live cell (locate,
// lambda class, repaint of the changed cells and limit columns). The editor is the program's own, in
// a main window without a device; the link state and live words are answered by the benchmark.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "OffscreenBenchmarks.h"
#include "app/TFMain.h"
#include "editors/TFMapeo.h"
#include "link/LiveWords.h"
#include "platform/qt/TSortGrid.h"
#include "session/ConfigItems.h"
#include "session/MapAxes.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"
#include "support/FakeLink.h"
#include "support/SessionLinkStaging.h"

namespace {

struct Program {
  sim::SimInterface device;
  TFMain window{nullptr, std::make_unique<sim::SimBackend>(device)};
  TFMapeo* editor = nullptr;

  Program() {
    window.SessionTimer()->stop();
    window.NoticesTimer()->stop();
    EcuSession& session = window.Session;
    session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 2);
    session.WriteWord(ConfigBlock::Cnf, kCnfLambda1Type, 1);
    for (int i = 0; i < kCnfInjectionLimitRpmPoints; ++i)
      session.WriteWord(ConfigBlock::Cnf, kCnfInjectionLimitRpm + i,
                        std::int16_t(i < 3 ? -1 : 18000 - 500 * i));
    for (std::size_t k = 0; k < session.WorkingMapPage(0).size(); ++k)
      session.WriteMapByte(0, k, std::uint8_t(40 + k % 60));
    editor = qobject_cast<TFMapeo*>(window.Window("FMapeo"));
    editor->show();
    editor->FormActivate();
    editor->Timer1->stop();  // the benchmark ticks it
    QCoreApplication::processEvents();
  }

  // On line as far as the editor's tick asks.
  void GoOnLine() {
    window.Session.LinkStateSource = [](int) { return 2; };
    SessionLinkTestAccess::Stage(window.Session, SessionLinkState::OnLine);
    window.Session.MainTimerHandler = {};  // the main timer would find the device off line
  }
};

void FullRedraw(benchmark::State& state) {
  Program program;
  QImage image(program.editor->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    program.editor->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["width"] = program.editor->width();
  state.counters["height"] = program.editor->height();
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMillisecond);

void StepOfOnePercent(benchmark::State& state) {
  Program program;
  TFMapeo& editor = *program.editor;
  editor.SGMapeo->SetSelection({5, 5, 8, 8});  // 4 x 4 map cells, past the labels
  editor.BytesToWorkingMap();
  bool up = false;
  for (auto _ : state) {
    up = !up;  // up and down in turn, so that no cell sticks at a bound and every text changes
    (up ? editor.SBMapeoMas1 : editor.SBMapeoMenos1)->click();
    QCoreApplication::processEvents();  // the repaint of the changed cells
  }
}
BENCHMARK(StepOfOnePercent)->Unit(benchmark::kMicrosecond);

void OnLineTickMovingTheLiveCell(benchmark::State& state) {
  Program program;
  program.GoOnLine();
  TFMapeo& editor = *program.editor;
  SelectMapAxes(2);
  const auto rpmAxis = CurrentRpmAxis();
  std::size_t point = 0;
  std::int16_t lambda = 300;
  FakeLink link;
  program.window.SetLink(&link);
  const auto setLive = [&] {
    link.vid[kVidEngineSpeed] = std::int16_t(rpmAxis[point]);
    link.vid[kVidManifoldPressure] = 450;
    link.vid[kVidLambda1] = lambda;
  };
  setLive();
  editor.Timer1Timer();  // the first tick on line: the full refresh and the snapshot
  QCoreApplication::processEvents();
  for (auto _ : state) {
    point = (point + 1) % 12;  // a new column every tick, within the limit rows' columns too
    lambda = std::int16_t(lambda == 300 ? 700 : 300);
    setLive();
    editor.Timer1Timer();
    QCoreApplication::processEvents();
  }
  if (editor.LiveColumn() != int(point)) state.SkipWithError("the live cell did not follow the engine");
  program.window.SetLink(nullptr);
}
BENCHMARK(OnLineTickMovingTheLiveCell)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv);
}
