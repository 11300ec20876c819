#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/ManualEventLoop.h"
#include "platform/qt/QtEventLoop.h"

using namespace std::chrono_literals;
using plat::Ms;

TEST(ManualEventLoop, A35msTimerFires28TimesIn980ms) {
  plat::ManualEventLoop loop;
  auto timer = loop.createTimer();
  int ticks = 0;
  std::vector<Ms> tickTimes;
  timer->setOnTimer([&] {
    ++ticks;
    tickTimes.push_back(loop.clock().now());
  });
  timer->setInterval(35ms);
  timer->setEnabled(true);
  loop.advance(980ms);
  EXPECT_EQ(ticks, 28);
  EXPECT_EQ(tickTimes.front(), 35ms);
  EXPECT_EQ(tickTimes.back(), 980ms);
  timer->setEnabled(false);
  loop.advance(100ms);
  EXPECT_EQ(ticks, 28);
}

TEST(ManualEventLoop, APumpingWaitRunsOtherDueTimers) {
  plat::ManualEventLoop loop;
  auto slow = loop.createTimer();
  auto fast = loop.createTimer();
  int fastTicks = 0;
  int fastTicksSeenInsideWait = -1;
  slow->setInterval(50ms);
  fast->setInterval(10ms);
  fast->setOnTimer([&] { ++fastTicks; });
  slow->setOnTimer([&] {
    slow->setEnabled(false);
    const int before = fastTicks;
    for (int i = 0; i < 3; ++i) plat::pumpingSleep(10ms);
    fastTicksSeenInsideWait = fastTicks - before;
  });
  slow->setEnabled(true);
  fast->setEnabled(true);
  loop.advance(50ms);
  EXPECT_EQ(fastTicksSeenInsideWait, 4);  // its tick due at 50 ms, then those at 60, 70 and 80 ms
  EXPECT_EQ(loop.clock().now(), 80ms);    // the handler's sleeps took virtual time
}

// The wait runs the loop throughout: a timer fires at each of its due times, and a call posted
// meanwhile runs before the wait ends.
TEST(ManualEventLoop, APumpingWaitRunsTheLoopForItsWholeDuration) {
  plat::ManualEventLoop loop;
  auto timer = loop.createTimer();
  int ticks = 0;
  int posted = 0;
  timer->setOnTimer([&] {
    if (++ticks == 3) std::jthread([&] { loop.post([&] { ++posted; }); }).join();
  });
  timer->setInterval(10ms);
  timer->setEnabled(true);
  plat::pumpingSleep(100ms);
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(loop.clock().now(), 100ms);
}

TEST(ManualEventLoop, OverdueTimerFiresOnceInProcessMessages) {
  plat::ManualEventLoop loop;
  auto timer = loop.createTimer();
  int ticks = 0;
  timer->setOnTimer([&] { ++ticks; });
  timer->setInterval(10ms);
  timer->setEnabled(true);
  loop.clock().sleep(55ms);  // a plain sleep runs nothing
  EXPECT_EQ(ticks, 0);
  loop.processMessages();
  EXPECT_EQ(ticks, 1);
  loop.advance(5ms);  // next due at 60
  EXPECT_EQ(ticks, 2);
}

TEST(ManualEventLoop, PostedCallsRunOnProcessMessages) {
  plat::ManualEventLoop loop;
  int runs = 0;
  std::jthread poster([&] { loop.post([&] { ++runs; }); });
  poster.join();
  EXPECT_EQ(runs, 0);
  loop.processMessages();
  EXPECT_EQ(runs, 1);
}

TEST(EventLoop, ThreadsWithoutALoopSleepOnTheSystemClock) {
  plat::ManualEventLoop loop;  // bound to this thread only
  plat::EventLoop* seenOnWorker = &loop;
  Ms slept{0};
  std::jthread worker([&] {
    seenOnWorker = plat::EventLoop::current();
    const Ms start = plat::currentClock().now();
    plat::pumpingSleep(20ms);
    slept = plat::currentClock().now() - start;
  });
  worker.join();
  EXPECT_EQ(seenOnWorker, nullptr);
  EXPECT_GE(slept, 20ms);
  EXPECT_EQ(loop.clock().now(), 0ms);
}

TEST(QtEventLoop, TimerFiresOnTheLoopThreadAndPumpingRunsIt) {
  plat::QtEventLoop loop;
  auto timer = loop.createTimer();
  int ticks = 0;
  std::thread::id tickThread;
  timer->setOnTimer([&] {
    ++ticks;
    tickThread = std::this_thread::get_id();
  });
  timer->setInterval(10ms);
  timer->setEnabled(true);
  QElapsedTimer elapsed;
  elapsed.start();
  // Generous limits: they only keep a broken loop from hanging the test.
  while (ticks < 3 && elapsed.elapsed() < 30000) plat::pumpingSleep(5ms);
  EXPECT_GE(ticks, 3);
  EXPECT_EQ(tickThread, std::this_thread::get_id());
  EXPECT_EQ(plat::EventLoop::current(), &loop);

  int posted = 0;
  std::jthread([&] { loop.post([&] { ++posted; }); }).join();
  elapsed.restart();
  while (posted == 0 && elapsed.elapsed() < 30000) plat::pumpingSleep(1ms);
  EXPECT_EQ(posted, 1);
}

// The wait lasts at least its duration and keeps the loop running: the timer goes on ticking and a
// call another thread posts meanwhile runs before the wait ends. The margins are generous: the
// poster starts at the first tick and the wait lasts a second.
TEST(QtEventLoop, APumpingWaitRunsTheLoopForAtLeastItsDuration) {
  plat::QtEventLoop loop;
  auto timer = loop.createTimer();
  int ticks = 0;
  std::atomic<bool> ticked = false;
  timer->setOnTimer([&] {
    ++ticks;
    ticked = true;
  });
  timer->setInterval(10ms);
  timer->setEnabled(true);
  int posted = 0;
  std::jthread poster([&](std::stop_token stop) {
    while (!ticked && !stop.stop_requested()) std::this_thread::sleep_for(1ms);
    loop.post([&] { ++posted; });
  });
  QElapsedTimer elapsed;
  elapsed.start();
  plat::pumpingSleep(1000ms);
  EXPECT_GE(elapsed.elapsed(), 1000);
  EXPECT_GE(ticks, 3);
  EXPECT_EQ(posted, 1);

  // A zero wait runs what is pending once.
  const int before = posted;
  std::jthread([&] { loop.post([&] { ++posted; }); }).join();
  plat::pumpingSleep(0ms);
  EXPECT_EQ(posted, before + 1);
}

// Posted calls wait in the loop's own queue until Qt wakes it: every call runs once, on the loop's
// thread, in the order its thread posted it, and a call may post the next one.
TEST(QtEventLoop, CallsPostedFromSeveralThreadsRunOnceEachInTheirThreadsOrder) {
  plat::QtEventLoop loop;
  constexpr int kThreads = 4;
  constexpr int kCallsEach = 50;
  std::vector<std::vector<int>> runs(kThreads);
  bool offThread = false;
  int followUps = 0;
  const auto loopThread = std::this_thread::get_id();
  {
    std::vector<std::jthread> posters;
    for (int t = 0; t < kThreads; ++t) {
      posters.emplace_back([&, t] {
        for (int i = 0; i < kCallsEach; ++i) {
          loop.post([&, t, i] {
            runs[t].push_back(i);
            offThread |= std::this_thread::get_id() != loopThread;
            if (i == kCallsEach - 1) loop.post([&] { ++followUps; });
          });
        }
      });
    }
  }
  QElapsedTimer elapsed;
  elapsed.start();
  while (followUps < kThreads && elapsed.elapsed() < 10000) plat::pumpingSleep(1ms);

  EXPECT_EQ(followUps, kThreads);
  EXPECT_FALSE(offThread);
  for (const auto& calls : runs) {
    ASSERT_EQ(calls.size(), std::size_t(kCallsEach));
    for (int i = 0; i < kCallsEach; ++i) EXPECT_EQ(calls[std::size_t(i)], i);
  }
}
