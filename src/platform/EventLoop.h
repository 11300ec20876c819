#pragma once
// The user-interface thread's event loop as the program's logic sees it: its clock, its timers,
// "process pending messages", and calls posted from other threads. The program uses the Qt loop
// (QtEventLoop); tests use ManualEventLoop on virtual time. src/link and src/session reach the loop
// only through this header, never through Qt.

#include <functional>
#include <memory>

#include "platform/Clock.h"

namespace plat {

// A repeating timer that fires on its loop's thread, like a form's timer component.
class Timer {
 public:
  virtual ~Timer() = default;  // no tick runs after destruction returns
  virtual void setInterval(Ms interval) = 0;
  virtual Ms interval() const = 0;
  // Enabling (re)starts the period from now.
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  virtual void setOnTimer(std::function<void()> handler) = 0;
};

class EventLoop {
 public:
  virtual ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  virtual Clock& clock() = 0;
  // Runs what is pending now (posted calls, due timers, input) and returns; never blocks.
  virtual void processMessages() = 0;
  // Runs the loop for `duration` of its clock: timers, posted calls and input go on meanwhile, so
  // the windows stay responsive. Returns once the duration has passed (later when a handler run
  // meanwhile takes longer); a zero duration runs what is pending once. Handlers run meanwhile may
  // be the caller's own: code that must not run twice guards itself.
  virtual void runFor(Ms duration) = 0;
  virtual std::unique_ptr<Timer> createTimer() = 0;
  // Thread-safe: `call` runs on the loop's thread during a later processMessages or idle loop.
  virtual void post(std::function<void()> call) = 0;

  // The loop bound to the calling thread, or nullptr (worker threads have none).
  static EventLoop* current();

 protected:
  EventLoop();  // binds the new loop to the constructing thread
};

// The program's one wait while events run. On a thread with a loop it runs the loop for `duration`
// (runFor); on a thread without a loop it only sleeps on the system clock.
void pumpingSleep(Ms duration);
// Processes pending messages once (on a thread with a loop) and yields the processor briefly, so
// that a loop waiting for another thread never spins.
void pumpOnce();
// The clock of the calling thread's loop, or the system clock.
Clock& currentClock();

}  // namespace plat
