// A full ECU firmware upgrade (platform 7: 13,824 records in 108 blocks) against the in-process
// simulated device, with the link's and the upgrader's real threads on real time. The figures are the
// process CPU time and the wall time per KiB of records sent (8 bytes a record). The pacing keeps each
// block at least 50 ms, so the CPU figure shows whether anything spins while the job waits.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "link/TQzComm.h"
#include "platform/qt/QtEventLoop.h"
#include "sim/BootImage.h"
#include "sim/PackageMaker.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"
#include "upgrade/TFirmwareUpgrade.h"

namespace {

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool RunQtUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // the link's timer wakes it
  }
  return true;
}

void EcuUpgrade(benchmark::State& state) {
  int argc = 1;
  char name[] = "bench_upgrade";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  plat::QtEventLoop loop;

  std::string pattern = (std::filesystem::temp_directory_path() / "mervane-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  const FirmwarePlatform& platform = PlatformTable[7];
  std::ofstream(folder / "dolvex.upd") << sim::PackageText({sim::MakeSection(7, sim::SampleImageData)});
  std::ofstream(folder / "DOLVEX.txt") << sim::DescriptorText("1.0", "dolvex.upd");
  auto images = std::make_shared<PlatformEntries>(PlatformTable);
  const double kib = platform.RecordCount() * 8.0 / 1024.0;

  for (auto _ : state) {
    sim::SimInterface device;
    sim::SimEcu ecu;
    ecu.bootPlatform = 7;
    device.attachEcu(0, ecu);
    TQzComm comm(std::make_unique<sim::SimBackend>(device), &loop);
    TFirmwareUpgrade upgrader(500, &comm, folder.string(), "DOLVEX.txt", TFirmwareUpgrade::RunOn::Worker,
                              images);
    if (!RunQtUntil([&] { return comm.GetLinkState(0) == 2 && upgrader.GetFileVersion() == 0x100; }, 20000)) {
      state.SkipWithError("not on line, or the package did not load");
      break;
    }
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    if (!upgrader.Start(0) || !RunQtUntil([&] { return !upgrader.Running(); }, 600000) ||
        upgrader.GetStatus().result != kUpgradeOk) {
      state.SkipWithError("the upgrade did not succeed");
      break;
    }
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    state.SetIterationTime(wall);
    state.counters["cpu_ms_per_KiB"] = cpu * 1000.0 / kib;
    state.counters["wall_ms_per_KiB"] = wall * 1000.0 / kib;
    upgrader.Terminate();
    comm.Stop();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(EcuUpgrade)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
