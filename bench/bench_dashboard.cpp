// The dashboard's share of an on-line main-timer tick, on the real main window and link against the
// in-process simulated interface device: RefreshDashboard, RefreshConfigurationControls and
// UpdateObdPanel with a fresh record, then the repaints they cause (the window is shown on the
// offscreen platform). "steady": the ECU's words stand still, as at idle; "moving": every shown
// value changes on every tick.
//
// ProgramOnLine runs the whole program as it idles on line for 10 s of real time (the link's 35 ms
// poll, the main window's 50 ms timer with the dashboard, the 1 s timer, all on the Qt event loop,
// and the link's worker thread) and reports the process's CPU use in percent of one core.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdlib>

#include "app/TFMain.h"
#include "platform/ManualEventLoop.h"
#include "platform/qt/QtEventLoop.h"
#include "session/ConfigItems.h"
#include "session/LiveState.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"
#include "support/SessionLinkStaging.h"

namespace {

// The state the connect sequence leaves: platform and firmware recorded, lambda 1 a sensor, the MAP
// dial shown, OBD-II data present.
void OnLineSession(TFMain& window, sim::SimInterface& device) {
  window.Session.IdentifyEcu(0x16, 0x379);
  SessionLinkTestAccess::Stage(window.Session, SessionLinkState::OnLine);
  window.Session.WriteWord(ConfigBlock::Cnf, kCnfLambda1Type, 1);
  window.Session.WriteWord(ConfigBlock::Cnf, kCnfLambda2Type, 7);
  window.Session.WriteWord(ConfigBlock::Cnf, kCnfOptions, kCnfOptionMapStrategy);
  std::array<std::uint8_t, usb::kObdStatusSize> record{};
  record[0] = 12;
  record[2] = 1;
  record[9] = 0x07;
  record[11] = 120;
  record[12] = 136;
  device.setObdStatus(record);
}

// The session's copy of the live words comes first, as in the main timer's on-line step.
void Tick(TFMain& window) {
  CopyLiveWords(window.Session, *window.Comm);
  window.RefreshDashboard();
  window.RefreshConfigurationControls();
  window.UpdateObdPanel(true);
}

// One timed tick: the tick itself and the repaints it caused. Kept out of line so that a profiler
// can be told to count this alone.
[[gnu::noinline]] void TimedTick(TFMain& window) {
  Tick(window);
  QCoreApplication::processEvents();
}

// What the window's start-up left for later (the combo boxes size themselves on a 20 ms timer, the
// first show paints everything) runs before the timing starts, not in the first timed ticks.
void SettleStartUp() {
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void DashboardTick(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  plat::ManualEventLoop loop;
  sim::SimInterface device;
  device.attachEcu(0);
  TFMain window(nullptr, std::make_unique<sim::SimBackend>(device));
  // The services are called here, one tick per iteration, not by the window's own timers.
  window.SessionTimer()->stop();
  window.NoticesTimer()->stop();
  window.Comm->SetLockstep(true);
  loop.advance(TQzComm::kPollPeriod * 4);
  if (window.Comm->GetLinkState(0) != 2) {
    state.SkipWithError("the link did not come on line");
    return;
  }
  OnLineSession(window, device);
  window.show();
  loop.advance(TQzComm::kPollPeriod * 3);
  Tick(window);
  SettleStartUp();

  int step = 0;
  for (auto _ : state) {
    if (moving) {
      state.PauseTiming();
      ++step;
      device.withEcu(0, [step](sim::SimEcu& ecu) {
        ecu.vid[32] = std::int16_t(800 + (step * 37) % 5000);
        ecu.vid[0] = std::int16_t(1000 + (step * 11) % 800);
        ecu.vid[1] = std::int16_t(20 + step % 60);
        ecu.vid[34] = std::int16_t(step * 13 % 1000);
        for (int i = 16; i < 24; ++i)
          ecu.vid[std::size_t(i)] = std::int16_t(2500 + (step * 7 + i * 31) % 3000);
        ecu.vid[35] = std::int16_t(300 + step % 900);
      });
      loop.advance(TQzComm::kPollPeriod * 3);  // the link reads the new frames (not part of the tick)
      device.clearLog();
      state.ResumeTiming();
    }
    TimedTick(window);
  }
  window.Session.MarkSaved();  // no save prompt
  window.close();
}
BENCHMARK(DashboardTick)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void ProgramOnLine(benchmark::State& state) {
  for (auto _ : state) {
    plat::QtEventLoop loop;
    sim::SimInterface device;
    device.attachEcu(0);
    TFMain window(nullptr, std::make_unique<sim::SimBackend>(device));
    window.show();
    QElapsedTimer elapsed;
    elapsed.start();
    while (!window.Session.IsConnected() && elapsed.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!window.Session.IsConnected()) {
      state.SkipWithError("the ECU did not come on line");
      break;
    }
    // The program's own loop, as between the user's actions; the simulator forgets its request log
    // now and then, which it would otherwise keep growing.
    const auto idle = [&](int milliseconds) {
      QEventLoop wait;
      QTimer forget;
      QObject::connect(&forget, &QTimer::timeout, [&] { device.clearLog(); });
      forget.start(1000);
      QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
      elapsed.restart();
      wait.exec();
    };
    idle(1000);  // the sends that follow a connect are over
    const double cpuBefore = ProcessCpuSeconds();
    idle(10000);
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    state.counters["cpu_percent"] = 100.0 * cpu / (double(elapsed.elapsed()) / 1000.0);
    state.counters["on_line"] = window.Session.IsConnected() ? 1 : 0;
    window.Session.MarkSaved();  // no save prompt
    window.close();
  }
}
BENCHMARK(ProgramOnLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  // The window's options go to a folder of their own, not the user's.
  QTemporaryDir options;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, options.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
