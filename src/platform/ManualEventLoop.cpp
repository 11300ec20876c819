/*
 * Drives timers and posted calls on virtual time for tests. Each ManualTimer adds itself to the
 * loop's timers_ list when constructed and removes itself when destroyed, and the loop scans that
 * list for due timers. processMessages fires due timers once at the current time, while advance
 * moves the clock to each due time in order and runs posted calls between firings. Any thread may
 * post calls under the mutex.
 */
#include "platform/ManualEventLoop.h"

#include <algorithm>

namespace plat {

class ManualEventLoop::ManualTimer final : public Timer {
 public:
  explicit ManualTimer(ManualEventLoop& loop) : loop_(loop) { loop_.timers_.push_back(this); }
  ~ManualTimer() override { std::erase(loop_.timers_, this); }

  void setInterval(Ms interval) override {
    interval_ = interval;
    if (enabled_) restart();
  }
  Ms interval() const override { return interval_; }
  void setEnabled(bool enabled) override {
    enabled_ = enabled;
    if (enabled_) restart();
  }
  bool enabled() const override { return enabled_; }
  void setOnTimer(std::function<void()> handler) override { handler_ = std::move(handler); }

  // A disabled timer, one with no handler, or one with a non-positive interval never fires, which
  // also keeps fireAt's catch-up loop from spinning on a zero interval.
  bool armed() const { return enabled_ && interval_.count() > 0 && handler_; }
  Ms due() const { return due_; }

  // Moves the due time past `now` by whole periods, then runs the handler.
  void fireAt(Ms now) {
    while (due_ <= now) due_ += interval_;
    auto handler = handler_;  // the handler may replace itself or destroy the timer
    handler();
  }

 private:
  // The period is measured from the current virtual time, so enabling at 500 ms with a 200 ms
  // interval makes the timer due at 700 ms.
  void restart() { due_ = loop_.clock_.now() + interval_; }

  ManualEventLoop& loop_;
  Ms interval_{1000};
  Ms due_{0};
  bool enabled_ = false;
  std::function<void()> handler_;
};

ManualEventLoop::ManualEventLoop() = default;
ManualEventLoop::~ManualEventLoop() = default;

std::unique_ptr<Timer> ManualEventLoop::createTimer() {
  return std::make_unique<ManualTimer>(*this);
}

void ManualEventLoop::post(std::function<void()> call) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(call));
}

void ManualEventLoop::runPostedCalls() {
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard lock(postedMutex_);
      if (posted_.empty()) return;
      // The call runs outside the lock, so it may post more calls, and this loop runs those too
      // before returning.
      call = std::move(posted_.front());
      posted_.pop_front();
    }
    call();
  }
}

ManualEventLoop::ManualTimer* ManualEventLoop::earliestDueTimer(Ms notAfter) {
  ManualTimer* earliest = nullptr;
  for (ManualTimer* timer : timers_) {
    if (!timer->armed() || timer->due() > notAfter) continue;
    if (!earliest || timer->due() < earliest->due()) earliest = timer;
  }
  return earliest;
}

void ManualEventLoop::processMessages() {
  runPostedCalls();
  const Ms now = clock_.now();
  // Collect first: handlers may create, destroy or re-arm timers.
  std::vector<ManualTimer*> due;
  for (ManualTimer* timer : timers_)
    if (timer->armed() && timer->due() <= now) due.push_back(timer);
  std::sort(due.begin(), due.end(), [](auto* a, auto* b) { return a->due() < b->due(); });
  for (ManualTimer* timer : due) {
    // Skip timers destroyed or re-armed by an earlier handler.
    if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) continue;
    if (!timer->armed() || timer->due() > now) continue;
    timer->fireAt(now);
  }
}

void ManualEventLoop::advance(Ms duration) {
  const Ms target = clock_.now() + duration;
  runPostedCalls();
  while (ManualTimer* timer = earliestDueTimer(target)) {
    // Time jumps forward to the timer's due time and never moves back; an overdue timer fires at
    // the current time.
    if (timer->due() > clock_.now()) clock_.set(timer->due());
    timer->fireAt(clock_.now());
    runPostedCalls();
  }
  if (clock_.now() < target) clock_.set(target);
}

bool ManualEventLoop::advanceUntil(const std::function<bool()>& done, Ms limit, Ms step) {
  const Ms end = clock_.now() + limit;
  while (!done()) {
    if (clock_.now() >= end) return false;
    // The last step is shortened so that virtual time never passes the limit.
    advance(std::min(step, end - clock_.now()));
  }
  return true;
}

}  // namespace plat
