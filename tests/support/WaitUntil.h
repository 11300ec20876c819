#pragma once
// The tests' one wait in real time. It asks `done` until it holds, running between the questions
// what makes it come true: the Qt loop's events (the default), a platform loop's messages
// (LoopMessages), the test's own pump, or nothing (NoPump) when another thread or process does the
// work. The limit is a margin for a loaded machine under the sanitizers, never a measure: the wait
// ends as soon as `done` holds.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/EventLoop.h"

// Waits are written with the duration literals (30s, 500ms).
using namespace std::chrono_literals;

using WaitPump = std::function<void()>;

inline constexpr std::chrono::milliseconds kWaitLimit{30000};

inline void QtEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
inline WaitPump LoopMessages(plat::EventLoop& loop) {
  return [&loop] { loop.processMessages(); };
}
inline void NoPump() {}

// Success once `done` holds; a failure that tells how long it waited when `limit` passed first.
// `every` is the pause between questions, for conditions that are dear to ask.
inline testing::AssertionResult WaitUntil(const std::function<bool()>& done,
                                          std::chrono::milliseconds limit = kWaitLimit,
                                          const WaitPump& pump = QtEvents,
                                          std::chrono::milliseconds every = std::chrono::milliseconds(1)) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (done()) return testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() - start > limit)
      return testing::AssertionFailure() << "the condition did not hold within " << limit.count() << " ms";
    pump();
    std::this_thread::sleep_for(every);
  }
}

// Lets `span` of real time pass while `pump` runs, for tests that watch what happens meanwhile.
inline void PumpFor(std::chrono::milliseconds span, const WaitPump& pump = QtEvents) {
  (void)WaitUntil([] { return false; }, span, pump);
}
