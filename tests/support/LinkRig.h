#pragma once
// A device link on virtual time against the simulated interface device. The worker is a real thread
// and the simulator answers at once; the link runs in lockstep (each poll tick and each request waits
// until the worker has handled what is queued), so a test sees the effect of every tick exactly.

#include <memory>
#include <mutex>
#include <vector>

#include "link/TQzComm.h"
#include "platform/ManualEventLoop.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"

namespace linktest {

using plat::Ms;

// Passes open() on to the simulator's back end and notes when each attempt came.
class RecordingBackend : public usb::Backend {
 public:
  RecordingBackend(sim::SimInterface& device, plat::Clock& clock) : inner_(device), clock_(clock) {}

  usb::OpenOutcome open() override {
    {
      std::lock_guard lock(mutex_);
      times_.push_back(clock_.now());
    }
    return inner_.open();
  }
  std::vector<Ms> times() const {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  sim::SimBackend inner_;
  plat::Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<Ms> times_;
};

class LinkRig {
 public:
  // Where the simulator keeps its own time (log stamps, erase and power-off times, coming back on
  // the bus): on the system clock its latencies are real waits; on the link's virtual clock its
  // times pass with the link's, exactly.
  enum class DeviceClock { System, Virtual };

  explicit LinkRig(DeviceClock deviceClock = DeviceClock::System)
      : device(deviceClock == DeviceClock::Virtual ? static_cast<plat::Clock&>(loop.clock())
                                                   : plat::SystemClock::instance()) {}

  plat::ManualEventLoop loop;
  sim::SimInterface device;  // with no latencies: it answers at once
  RecordingBackend* backend = nullptr;
  std::unique_ptr<TQzComm> comm;

  // Configure `device` first, then start: the link's timer starts at virtual time 0, so tick k comes
  // at k x 35 ms.
  void start() {
    auto recording = std::make_unique<RecordingBackend>(device, loop.clock());
    backend = recording.get();
    comm = std::make_unique<TQzComm>(std::move(recording), &loop);
    comm->SetLockstep(true);
  }

  void ticks(int count) { loop.advance(TQzComm::kPollPeriod * count); }
  int tickNow() { return static_cast<int>(loop.clock().now() / TQzComm::kPollPeriod); }

  // Connects and runs the first interface step (ticks 1 to 3).
  void startOnLine() {
    start();
    ticks(3);
  }

  // The request codes the device received from log entry `from` on.
  std::vector<int> codes(std::size_t from = 0) const {
    std::vector<int> result;
    const auto log = device.log();
    for (std::size_t i = from; i < log.size(); ++i) result.push_back(log[i].code);
    return result;
  }
  std::size_t logSize() const { return device.log().size(); }

  // The request codes of each of the next `count` ticks.
  std::vector<std::vector<int>> codesPerTick(int count) {
    std::vector<std::vector<int>> result;
    for (int i = 0; i < count; ++i) {
      const std::size_t from = logSize();
      ticks(1);
      result.push_back(codes(from));
    }
    return result;
  }

  // Ticks one at a time until `done` or `limit` ticks; the number of ticks taken, or -1.
  template <typename Done>
  int ticksUntil(Done done, int limit) {
    for (int i = 1; i <= limit; ++i) {
      ticks(1);
      if (done()) return i;
    }
    return -1;
  }

  // The entries the device logged for `code`.
  std::vector<sim::SimInterface::LogEntry> entries(int code) const {
    std::vector<sim::SimInterface::LogEntry> result;
    for (const auto& entry : device.log())
      if (entry.code == code) result.push_back(entry);
    return result;
  }
};

}  // namespace linktest
