#pragma once
// How long a transfer has been waited for, held against its time-out. It counts the time between two
// looks, each stretch at most `kCountedSlice`: a look that came late (the thread was not scheduled, or
// the event handling itself was held up) does not use up the time-out, so a loaded machine cannot
// turn an answer that was there in time into a time-out. Stretches are counted at the clock's own
// resolution: looks a fraction of a millisecond apart add up. Whatever the count, a transfer is over
// once `kWallCeilingFactor` times its time-out has passed on the wall clock, and never before
// `kWallCeilingFloor`: a thread that is held up again and again still ends its wait, while a short
// time-out is not turned into a failure by one scheduling pause of the machine.

#include <algorithm>
#include <chrono>

namespace usb {

class CountedWait {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kCountedSlice{15};
  static constexpr int kWallCeilingFactor = 3;
  static constexpr std::chrono::milliseconds kWallCeilingFloor{1000};

  // How much wall time a transfer with this time-out may take at most.
  static constexpr std::chrono::milliseconds CeilingFor(std::chrono::milliseconds timeout) {
    return std::max(kWallCeilingFactor * timeout, kWallCeilingFloor);
  }

  CountedWait(std::chrono::milliseconds timeout, Clock::time_point start)
      : timeout_(timeout), ceiling_(start + CeilingFor(timeout)), last_(start) {}

  // Counts the stretch since the last look; true once the time-out is used up or the ceiling passed.
  bool expiredAt(Clock::time_point now) {
    if (now > last_) waited_ += std::min<Clock::duration>(now - last_, kCountedSlice);
    last_ = now;
    return waited_ >= timeout_ || now >= ceiling_;
  }

  Clock::duration waited() const { return waited_; }

 private:
  const std::chrono::milliseconds timeout_;
  const Clock::time_point ceiling_;
  Clock::time_point last_;
  Clock::duration waited_{0};
};

}  // namespace usb
