/*
 * Implements the system clock on std::chrono::steady_clock, truncated to milliseconds, with one
 * shared instance for the process.
 */
#include "platform/Clock.h"

#include <thread>

namespace plat {

Ms SystemClock::now() const {
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now().time_since_epoch());
}

void SystemClock::sleep(Ms duration) {
  // A zero or negative duration returns at once.
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

SystemClock& SystemClock::instance() {
  static SystemClock clock;
  return clock;
}

}  // namespace plat
