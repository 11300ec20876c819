// One on-line tick of the main timer with no send due, against the in-process simulated interface
// device and the real link thread: the link state, the dashboard refresh, the configuration
// controls, the due-send checks, the status text and the OBD-II panel. The main window here draws
// nothing; the dashboard's drawing has a benchmark of its own (bench_dashboard), so this figure is
// the session's share of the tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "link/TQzComm.h"
#include "platform/ManualEventLoop.h"
#include "session/ConfigSend.h"
#include "session/FactoryDefaults.h"
#include "session/MainTimer.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"

namespace {

class QuietMainWindow : public MainWindowServices {
 public:
  TQzComm* comm = nullptr;

  void ClearDashboard() override {}
  void RefreshConfigurationControls() override {}
  void RefreshDashboard() override {}
  void ResetLambdaLayout() override {}
  void UpdateObdPanel(bool) override {
    std::array<std::uint8_t, usb::kObdStatusSize> record;
    comm->GetObdStatus(record);
  }
  void ResetObdPanel() override {}
  void SetStatusPanelText(StatusPanel, const std::string& text) override { shown = text; }
  std::string WindowTitleText() const override { return {}; }
  int MessageDialog(const std::string&, const std::string&, MessageKind, int) override { return MrOk; }
  std::string StatusPanelText(StatusPanel) const override { return shown; }
  void ShowNotice(const Notice&) override {}
  std::optional<std::string> OpenFileDialog(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> SaveFileDialog(const FileDialogRequest&) override { return std::nullopt; }

  std::string shown;
};

void OnLineTick(benchmark::State& state) {
  plat::ManualEventLoop loop;
  sim::SimInterface device(loop.clock());
  sim::SimEcu ecu;
  std::copy(kGenericFactoryCnf.begin(), kGenericFactoryCnf.end(), ecu.cnf.begin());
  std::copy(kGenericFactoryCnf2.begin(), kGenericFactoryCnf2.end(), ecu.cnf2.begin());
  device.attachEcu(0, ecu);
  QuietMainWindow window;
  EcuSession session(window);
  TQzComm comm(std::make_unique<sim::SimBackend>(device), &loop);
  comm.SetLockstep(true);
  window.comm = &comm;
  session.LinkStateSource = [&](int channel) { return comm.GetLinkState(channel); };
  MainTimer mainTimer(session, comm);

  // Connect on virtual time, with the tick on its 50 ms timer.
  auto timer1 = loop.createTimer();
  timer1->setInterval(plat::Ms(kMainTimerIntervalMs));
  timer1->setOnTimer([&] { mainTimer.Timer1Timer(); });
  timer1->setEnabled(true);
  loop.advanceUntil([&] { return session.IsConnected(); }, plat::Ms(10000), plat::Ms(50));
  loop.advance(plat::Ms(1000));  // whatever the connect armed has been sent
  timer1->setEnabled(false);
  if (!session.IsConnected() || session.SendDue(OwedBlock::Configuration)) {
    state.SkipWithError("the session did not come on line and settle");
    return;
  }

  for (auto _ : state) mainTimer.Timer1Timer();

  if (window.shown != "On Line" || session.SendInProgress()) state.SkipWithError("a tick did more than idle");
  comm.Stop();
}
BENCHMARK(OnLineTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
