#pragma once
// The program's event loop: the Qt main thread, QTimer and QCoreApplication::processEvents.

#include "platform/EventLoop.h"

namespace plat {

class QtEventLoop final : public EventLoop {
 public:
  QtEventLoop();  // construct on the Qt main thread after the application object
  ~QtEventLoop() override;

  Clock& clock() override { return SystemClock::instance(); }
  void processMessages() override;
  std::unique_ptr<Timer> createTimer() override;
  void post(std::function<void()> call) override;
};

}  // namespace plat
