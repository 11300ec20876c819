#include "platform/qt/QtEventLoop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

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

QtEventLoop::QtEventLoop() = default;
QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::processMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::unique_ptr<Timer> QtEventLoop::createTimer() {
  return std::make_unique<QtTimer>();
}

void QtEventLoop::post(std::function<void()> call) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

}  // namespace plat
