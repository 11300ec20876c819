#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/ManualEventLoop.h"
#include "platform/PolledWorker.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using plat::Ms;

namespace {

constexpr int kTick = -1;
constexpr int kElapsed = -2;
constexpr int kThrow = -3;

// What the worker saw, shared with it as its keep-alive.
struct Seen {
  std::mutex mutex;
  std::vector<int> handled;
  std::vector<int> dropped;
  int errors = 0;
  std::atomic<bool> blocked{false};
  std::atomic<bool> release{false};

  std::vector<int> handledCopy() {
    std::lock_guard lock(mutex);
    return handled;
  }
  std::vector<int> droppedCopy() {
    std::lock_guard lock(mutex);
    return dropped;
  }
};

using Worker = plat::PolledWorker<int>;

Worker::Settings Settings(Ms stopLimit = Ms(3000)) {
  return {.pollPeriod = Ms(35),
          .priority = plat::WorkerThread::Priority::Normal,
          .stopLimit = stopLimit,
          .tick = kTick,
          .elapsed = kElapsed};
}

// Command 0 blocks until released, ignoring the stop request; kThrow throws.
void Start(Worker& worker, const std::shared_ptr<Seen>& seen) {
  Seen* s = seen.get();
  worker.Start({.handle =
                    [s](int& command) {
                      if (command == kThrow) throw std::runtime_error("broken");
                      if (command == 0) {
                        s->blocked = true;
                        while (!s->release) std::this_thread::sleep_for(1ms);
                        s->blocked = false;
                      }
                      std::lock_guard lock(s->mutex);
                      s->handled.push_back(command);
                    },
                .settle =
                    [s](int& command, bool handled) {
                      if (handled) return;
                      std::lock_guard lock(s->mutex);
                      s->dropped.push_back(command);
                    },
                .error =
                    [s](const std::exception* error) {
                      ASSERT_NE(error, nullptr);
                      std::lock_guard lock(s->mutex);
                      ++s->errors;
                    }},
               seen);
}

}  // namespace

TEST(PolledWorker, HandlesCommandsInOrderAndGoesOnAfterAThrow) {
  auto seen = std::make_shared<Seen>();
  Worker worker(nullptr, Settings());
  Start(worker, seen);
  for (int command : {1, 2, kThrow, 3, 4}) worker.Post(command);
  ASSERT_TRUE(worker.WaitIdle(5s));
  EXPECT_EQ(seen->handledCopy(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(seen->errors, 1);
  EXPECT_TRUE(worker.Stop());
  EXPECT_TRUE(worker.Finished());
  // After the stop a command is refused at once, and whoever waits for it hears so.
  worker.Post(5);
  EXPECT_EQ(seen->droppedCopy(), (std::vector<int>{5}));
}

TEST(PolledWorker, WaitIdleIsFalseWhileACommandIsStillBeingHandled) {
  auto seen = std::make_shared<Seen>();
  Worker worker(nullptr, Settings());
  Start(worker, seen);
  worker.Post(0);
  worker.Post(7);
  ASSERT_TRUE(WaitUntil([&] { return seen->blocked.load(); }, kWaitLimit, NoPump));
  EXPECT_FALSE(worker.WaitIdle(20ms));
  seen->release = true;
  EXPECT_TRUE(worker.WaitIdle(5s));
  EXPECT_EQ(seen->handledCopy(), (std::vector<int>{0, 7}));
}

// Ticks that queued behind a long step are dropped before the worker waits again, the other commands
// between them kept; a tick that comes while the worker waits is handled. Without the setting every
// tick is worked off.
TEST(PolledWorker, TicksQueuedBehindALongStepAreDroppedWhenAsked) {
  for (const bool drop : {true, false}) {
    auto seen = std::make_shared<Seen>();
    Worker::Settings settings = Settings();
    settings.dropQueuedTicks = drop;
    Worker worker(nullptr, settings);
    Start(worker, seen);
    worker.Post(0);
    ASSERT_TRUE(WaitUntil([&] { return seen->blocked.load(); }, kWaitLimit, NoPump));
    for (int command : {kTick, kTick, kTick, 5, kTick, kTick}) worker.Post(command);
    seen->release = true;
    ASSERT_TRUE(worker.WaitIdle(5s));
    worker.Post(kTick);
    ASSERT_TRUE(worker.WaitIdle(5s));
    if (drop) {
      EXPECT_EQ(seen->handledCopy(), (std::vector<int>{0, 5, kTick}));
      EXPECT_EQ(seen->droppedCopy(), (std::vector<int>(5, kTick)));
    } else {
      EXPECT_EQ(seen->handledCopy(), (std::vector<int>{0, kTick, kTick, kTick, 5, kTick, kTick, kTick}));
      EXPECT_TRUE(seen->droppedCopy().empty());
    }
  }
}

// A tick posted once the worker has finished its step came while it waited: it is never taken for
// one that queued behind the step, however soon it follows.
TEST(PolledWorker, ATickPostedAfterAStepEndedIsHandled) {
  auto seen = std::make_shared<Seen>();
  Worker::Settings settings = Settings();
  settings.dropQueuedTicks = true;
  Worker worker(nullptr, settings);
  Start(worker, seen);
  constexpr int kRounds = 2000;
  for (int i = 0; i < kRounds; ++i) {
    worker.Post(kTick);
    ASSERT_TRUE(worker.WaitIdle(5s));
  }
  EXPECT_EQ(seen->handledCopy().size(), std::size_t{kRounds});
  EXPECT_TRUE(seen->droppedCopy().empty());
}

// On virtual time, in lockstep: every tick has been handled when the loop's advance returns.
TEST(PolledWorker, TicksInLockstepAndTheWatchdogFiresOnce) {
  plat::ManualEventLoop loop;
  auto seen = std::make_shared<Seen>();
  Worker worker(&loop, Settings());
  Start(worker, seen);
  worker.SetLockstep(true);

  worker.ArmWatchdog(100);  // 100 / 35: two ticks
  EXPECT_EQ(worker.WatchdogTicks(), 2);
  loop.advance(Ms(35));
  EXPECT_EQ(seen->handledCopy(), (std::vector<int>{kTick}));
  loop.advance(Ms(35));
  EXPECT_EQ(seen->handledCopy(), (std::vector<int>{kTick, kTick, kElapsed}));
  loop.advance(Ms(35) * 10);
  const auto handled = seen->handledCopy();
  EXPECT_EQ(std::count(handled.begin(), handled.end(), kElapsed), 1);
  EXPECT_EQ(std::count(handled.begin(), handled.end(), kTick), 12);
  EXPECT_EQ(worker.WatchdogTicks(), 0);

  // A short arming still waits one tick; a later arming replaces an earlier one; disarmed, nothing.
  worker.ArmWatchdog(10);
  EXPECT_EQ(worker.WatchdogTicks(), 1);
  worker.ArmWatchdog(1000);
  EXPECT_EQ(worker.WatchdogTicks(), 28);
  worker.DisarmWatchdog();
  loop.advance(Ms(35) * 30);
  const auto later = seen->handledCopy();
  EXPECT_EQ(std::count(later.begin(), later.end(), kElapsed), 1);

  // A post from this thread is handled when it returns.
  worker.Post(9);
  EXPECT_EQ(seen->handledCopy().back(), 9);
  EXPECT_TRUE(worker.Stop());
}

// A worker that says it has nothing to do is not woken by the tick; the watchdog counts on all the
// same, and the ticks come again, on the same beat, once it wants them.
TEST(PolledWorker, TicksTheWorkerDoesNotWantAreNotPosted) {
  plat::ManualEventLoop loop;
  auto seen = std::make_shared<Seen>();
  std::atomic<bool> wanted{false};
  Worker::Settings settings = Settings();
  settings.tickWanted = [&wanted] { return wanted.load(); };
  Worker worker(&loop, settings);
  Start(worker, seen);
  worker.SetLockstep(true);

  worker.ArmWatchdog(100);  // two ticks
  loop.advance(Ms(35) * 4);
  EXPECT_EQ(seen->handledCopy(), (std::vector<int>{kElapsed}));
  wanted = true;
  loop.advance(Ms(35) * 2);
  EXPECT_EQ(seen->handledCopy(), (std::vector<int>{kElapsed, kTick, kTick}));
  wanted = false;
  loop.advance(Ms(35) * 3);
  worker.Post(9);
  EXPECT_EQ(seen->handledCopy(), (std::vector<int>{kElapsed, kTick, kTick, 9}));
  EXPECT_TRUE(worker.Stop());
}

// A worker stuck in a command is left behind after the stop limit: the stop returns while it is
// still blocked, destruction does not wait for it, and it finishes alone on what it shares.
TEST(PolledWorker, AStopWhoseWorkerIsStuckReturnsAfterItsBound) {
  constexpr Ms kStopLimit{50};
  auto seen = std::make_shared<Seen>();
  {
    plat::ManualEventLoop loop;
    Worker worker(&loop, Settings(kStopLimit));
    Start(worker, seen);
    worker.Post(0);
    worker.Post(1);
    worker.Post(2);
    ASSERT_TRUE(WaitUntil([&] { return seen->blocked.load(); }, kWaitLimit, NoPump));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(worker.Stop());
    EXPECT_GE(std::chrono::steady_clock::now() - start, kStopLimit);
    EXPECT_TRUE(seen->blocked);
    EXPECT_FALSE(worker.Finished());
    worker.Post(3);  // refused: the worker is stopping
  }                  // destroys the worker and the loop while the worker is still blocked
  EXPECT_TRUE(seen->blocked);

  seen->release = true;
  // The worker ends and lets go of its keep-alive; the commands behind it are never handled.
  EXPECT_TRUE(WaitUntil([&] { return seen.use_count() == 1; }, kWaitLimit, NoPump));
  EXPECT_EQ(seen->handledCopy(), (std::vector<int>{0}));
  EXPECT_EQ(seen->droppedCopy(), (std::vector<int>{3, 1, 2}));
}
