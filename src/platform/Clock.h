#pragma once
// Time as the program's waiting loops see it. The program runs on the system clock; tests run on a
// virtual clock so that long waits cost nothing and are exact.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace plat {

using Ms = std::chrono::milliseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time since an arbitrary start.
  virtual Ms now() const = 0;
  // Blocks the calling thread for `duration` (a plain sleep: nothing else runs meanwhile).
  virtual void sleep(Ms duration) = 0;
};

class SystemClock final : public Clock {
 public:
  Ms now() const override;
  void sleep(Ms duration) override;
  static SystemClock& instance();
};

// Virtual time: sleep() only moves the time forward, at once.
class VirtualClock final : public Clock {
 public:
  Ms now() const override { return Ms(nowMs_.load()); }
  void sleep(Ms duration) override { advance(duration); }
  void advance(Ms duration) { nowMs_ += duration.count(); }
  void set(Ms time) { nowMs_ = time.count(); }

 private:
  std::atomic<std::int64_t> nowMs_{0};
};

}  // namespace plat
