// One poll cycle of the device link against the in-process simulated interface device: the
// interface step and one step per ECU, each handled by the link's real worker thread. The figure is
// the CPU time of the whole process (link, worker and simulator) per cycle.
#include <benchmark/benchmark.h>

#include <chrono>

#include "link/TQzComm.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"

namespace {

void PollCycle(benchmark::State& state) {
  const int ecus = static_cast<int>(state.range(0));
  sim::SimInterface device;
  for (int channel = 0; channel < ecus; ++channel) device.attachEcu(channel);
  // No event loop: the benchmark posts the commands the poll timer would.
  TQzComm comm(std::make_unique<sim::SimBackend>(device), nullptr);
  comm.PostCommand(ThreadCommand::WatchdogExpired);
  comm.PostCommand(ThreadCommand::Poll);
  comm.WaitIdle(std::chrono::seconds(1));
  if (comm.GetLinkState(0) != 2) {
    state.SkipWithError("the link did not come on line");
    return;
  }
  for (auto _ : state) {
    for (int step = 0; step <= ecus; ++step) comm.PostCommand(ThreadCommand::Poll);
    comm.WaitIdle(std::chrono::seconds(1));
    device.clearLog();  // the simulator keeps every request otherwise
  }
  if (comm.GetLinkState(0) != 2 || comm.GetLinkKind() != LinkKind::UsbChannel)
    state.SkipWithError("the cycle did not end where it began");
}
BENCHMARK(PollCycle)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
