#pragma once
// The program's event loop: the Qt main thread, QTimer and QCoreApplication::processEvents.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/EventLoop.h"

namespace plat {

class QtEventLoop final : public EventLoop {
 public:
  QtEventLoop();  // construct on the Qt main thread after the application object
  ~QtEventLoop() override;

  Clock& clock() override { return SystemClock::instance(); }
  void processMessages() override;
  void runFor(Ms duration) override;
  std::unique_ptr<Timer> createTimer() override;
  void post(std::function<void()> call) override;

 private:
  class Wakeup;
  void runPosted();

  // Posted calls wait here, handed over under our own mutex (which the thread sanitizer sees, unlike
  // Qt's event queue); Qt only wakes the loop to run them.
  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
  bool wakeupPending_ = false;
  std::unique_ptr<Wakeup> wakeup_;
};

}  // namespace plat
