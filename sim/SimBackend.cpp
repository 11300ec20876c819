/*
 * Adapts a SimInterface to the link's usb::Backend and usb::Device interfaces. open() enumerates,
 * checks the product id and descriptor layout, and hands out a SimDevice bound to that
 * enumeration's generation. Each transfer forwards to the SimInterface with that generation, then
 * finish() turns the returned Outcome into a wait followed by a byte count or -1 with lastError()
 * set. On the system clock waits run in slices, so an abort or the device leaving the bus cuts
 * them short. On any other clock the clock's own sleep is used and both are checked afterwards.
 */
#include "sim/SimBackend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace sim {
namespace {

// The longest a real-time wait goes without checking reachability, so a departure from the bus is
// noticed within about 10 ms.
constexpr std::chrono::milliseconds kBusCheckPeriod{10};

class SimDevice final : public usb::Device {
 public:
  SimDevice(SimInterface& device, std::uint64_t generation, usb::FoundEndpoints endpoints)
      : device_(device), generation_(generation), endpoints_(endpoints) {}
  // Pairs with noteOpen(true) in open(): only successfully opened devices are handed out, so each
  // open is closed once.
  ~SimDevice() override { device_.noteClose(); }

  int control(const usb::ControlSetup& setup, std::span<std::uint8_t> data, usb::Ms timeout) override {
    // aborted_ is never cleared, so after abortTransfers() every later call on this handle fails
    // at once.
    if (aborted_) return fail("interrupted");
    return finish(device_.control(generation_, setup, data), timeout);
  }
  int bulkRead(std::uint8_t endpoint, std::span<std::uint8_t> buffer, usb::Ms timeout) override {
    if (aborted_) return fail("interrupted");
    return finish(device_.bulkIn(generation_, endpoint, buffer), timeout);
  }
  int bulkWrite(std::uint8_t endpoint, std::span<const std::uint8_t> data, usb::Ms timeout) override {
    if (aborted_) return fail("interrupted");
    return finish(device_.bulkOut(generation_, endpoint, data), timeout);
  }
  usb::FoundEndpoints endpoints() const override { return endpoints_; }
  std::string lastError() const override { return lastError_; }
  void abortTransfers() override {
    {
      std::lock_guard lock(waitMutex_);
      aborted_ = true;
    }
    woken_.notify_all();
  }

 private:
  // Lets the time pass that the device takes to answer, or that the host waits in vain.
  int finish(const SimInterface::Outcome& outcome, usb::Ms timeout) {
    lastError_.clear();
    // For example, a 50 ms delay under a 20 ms time-out waits 20 ms and then fails with
    // "time-out". A device that never answers costs the full time-out.
    const usb::Ms wait = outcome.timedOut ? timeout : std::min(outcome.delay, timeout);
    if (wait > usb::Ms(0) && !sleep(wait)) return fail("interrupted, or the device left the bus");
    if (outcome.timedOut || outcome.delay > timeout) return fail("time-out");
    // A failed transfer is a stall while this generation is still reachable, and "no device" once
    // it has left the bus.
    if (outcome.result < 0) return fail(device_.reachable(generation_) ? "stall" : "no device");
    return outcome.result;
  }

  int fail(std::string why) {
    lastError_ = std::move(why);
    return -1;
  }

  // False when aborted meanwhile, or when the device left the bus (a transfer in progress then
  // fails at once, as on real hardware).
  bool sleep(usb::Ms duration) {
    plat::Clock& clock = device_.clock();
    // On a virtual clock the whole duration passes at once, so abort and reachability can only be
    // checked afterwards.
    if (&clock != &plat::SystemClock::instance()) {
      clock.sleep(duration);
      return !aborted_ && device_.reachable(generation_);
    }
    const auto deadline = std::chrono::steady_clock::now() + duration;
    std::unique_lock lock(waitMutex_);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto slice = std::min<std::chrono::steady_clock::duration>(
          deadline - std::chrono::steady_clock::now(), kBusCheckPeriod);
      // aborted_ is set under waitMutex_ in abortTransfers(), so a notify cannot slip in between
      // the predicate check and the wait.
      if (woken_.wait_for(lock, slice, [this] { return aborted_.load(); })) return false;
      if (!device_.reachable(generation_)) return false;
    }
    return true;
  }

  SimInterface& device_;
  // Ties the handle to one enumeration: after the device re-enumerates, reachable() fails for it
  // and the handle stays dead.
  const std::uint64_t generation_;
  const usb::FoundEndpoints endpoints_;
  std::atomic<bool> aborted_{false};
  std::string lastError_;  // only the link's worker transfers
  std::mutex waitMutex_;
  std::condition_variable woken_;
};

}  // namespace

usb::OpenOutcome SimBackend::open() {
  const SimInterface::Enumeration found = device_.enumerate();
  if (!found.present || std::find(std::begin(usb::kProductIds), std::end(usb::kProductIds),
                                  found.productId) == std::end(usb::kProductIds))
    return {usb::OpenResult::NoDevice, nullptr};
  // Configuration 1 is selected only when the device reports another one, as the libusb back end
  // does.
  if (found.activeConfiguration != usb::kConfigurationValue)
    device_.selectConfiguration(usb::kConfigurationValue);
  const auto endpoints = usb::CheckConfigurationLayout(found.layout);
  // A claim failure or a bad layout is recorded as a failed open, and no device is returned.
  if (found.claimFails || !endpoints) {
    device_.noteOpen(false);
    return {usb::OpenResult::Unusable, nullptr};
  }
  device_.noteOpen(true);
  return {usb::OpenResult::Ok, std::make_unique<SimDevice>(device_, found.generation, *endpoints)};
}

}  // namespace sim
