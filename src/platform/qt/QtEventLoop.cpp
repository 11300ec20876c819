#include "platform/qt/QtEventLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <utility>

namespace plat {
namespace {

class QtTimer final : public Timer {
 public:
  QtTimer() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (handler_) {
        auto handler = handler_;
        handler();
      }
    });
  }
  void setInterval(Ms interval) override {
    interval_ = interval;
    timer_.setInterval(static_cast<int>(interval.count()));
  }
  Ms interval() const override { return interval_; }
  void setEnabled(bool enabled) override {
    if (enabled)
      timer_.start(static_cast<int>(interval_.count()));
    else
      timer_.stop();
  }
  bool enabled() const override { return timer_.isActive(); }
  void setOnTimer(std::function<void()> handler) override { handler_ = std::move(handler); }

 private:
  QTimer timer_;
  Ms interval_{1000};
  std::function<void()> handler_;
};

}  // namespace

// Receives the loop's wake-up events on the thread that made the loop.
class QtEventLoop::Wakeup final : public QObject {
 public:
  explicit Wakeup(QtEventLoop& loop) : loop_(loop) {}
  bool event(QEvent*) override {
    loop_.runPosted();
    return true;
  }

 private:
  QtEventLoop& loop_;
};

QtEventLoop::QtEventLoop() : wakeup_(std::make_unique<Wakeup>(*this)) {}
QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::processMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Processes events as they come until the end, woken by a timer of its own when nothing else comes.
// processEvents as in processMessages, not a nested QEventLoop, so the wait handles events as the
// program's other pumping does.
void QtEventLoop::runFor(Ms duration) {
  using std::chrono::steady_clock;  // the system clock's own, at its full resolution
  const steady_clock::time_point end = steady_clock::now() + duration;
  processMessages();
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  for (auto left = end - steady_clock::now(); left.count() > 0; left = end - steady_clock::now()) {
    if (!wake.isActive()) wake.start(static_cast<int>(std::chrono::ceil<Ms>(left).count()));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

std::unique_ptr<Timer> QtEventLoop::createTimer() {
  return std::make_unique<QtTimer>();
}

void QtEventLoop::post(std::function<void()> call) {
  bool wake = false;
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(call));
    wake = !std::exchange(wakeupPending_, true);
  }
  if (wake) QCoreApplication::postEvent(wakeup_.get(), new QEvent(QEvent::User));
}

void QtEventLoop::runPosted() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard lock(postedMutex_);
    calls.swap(posted_);
    wakeupPending_ = false;
  }
  for (auto& call : calls) call();
}

}  // namespace plat
