#pragma once
// An event loop on virtual time, driven by the test that owns it.
//
// advance(d) lets virtual time run for d as an idle message loop would: every timer fires at each of
// its due times, in time order. processMessages() runs the posted calls, then fires each timer that
// is due at the current time once (an overdue timer fires once, not once per missed period), the
// way a message loop coalesces timer messages. A timer whose handler is still running can fire
// again from a nested processMessages(); handlers that must not run twice guard themselves.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/EventLoop.h"

namespace plat {

class ManualEventLoop final : public EventLoop {
 public:
  ManualEventLoop();
  ~ManualEventLoop() override;

  Clock& clock() override { return clock_; }
  VirtualClock& virtualClock() { return clock_; }
  void processMessages() override;
  // As advance(duration).
  void runFor(Ms duration) override { advance(duration); }
  std::unique_ptr<Timer> createTimer() override;
  void post(std::function<void()> call) override;

  // Lets `duration` of virtual time pass, firing timers at their due times.
  void advance(Ms duration);
  // Advances until `done` returns true or `limit` of virtual time has passed; true when done.
  bool advanceUntil(const std::function<bool()>& done, Ms limit, Ms step = Ms(1));

 private:
  class ManualTimer;
  friend class ManualTimer;

  struct TimerSlot {
    ManualTimer* timer;
    std::uint64_t id;
  };

  void runPostedCalls();
  ManualTimer* earliestDueTimer(Ms notAfter);
  void fire(ManualTimer& timer);

  VirtualClock clock_;
  std::vector<ManualTimer*> timers_;
  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace plat
