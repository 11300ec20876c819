#include "platform/EventLoop.h"

#include <thread>

namespace plat {
namespace {
thread_local EventLoop* threadLoop = nullptr;
}

EventLoop::EventLoop() {
  threadLoop = this;
}

EventLoop::~EventLoop() {
  if (threadLoop == this) threadLoop = nullptr;
}

EventLoop* EventLoop::current() {
  return threadLoop;
}

Clock& currentClock() {
  if (EventLoop* loop = EventLoop::current()) return loop->clock();
  return SystemClock::instance();
}

void pumpingSleep(Ms duration) {
  EventLoop* loop = EventLoop::current();
  if (!loop) {
    SystemClock::instance().sleep(duration);
    return;
  }
  loop->runFor(duration);
}

void pumpOnce() {
  if (EventLoop* loop = EventLoop::current()) loop->processMessages();
  // A real pause, also on virtual time: the thread we wait for needs the processor.
  std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace plat
