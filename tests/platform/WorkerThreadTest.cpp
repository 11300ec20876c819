#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/MessageQueue.h"

using namespace std::chrono_literals;

TEST(WorkerThread, BlockedInGetStopsAndJoins) {
  plat::MessageQueue<int> queue;
  std::atomic<int> handled{0};
  plat::WorkerThread worker;
  worker.start([&](std::stop_token stop) {
    while (auto message = queue.wait(stop)) handled += *message;
  });
  queue.post(5);
  // Let the worker take the message and block in wait() again.
  for (int i = 0; i < 1000 && handled.load() != 5; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(handled.load(), 5);

  // The stop wakes the wait at once; the bound is only a margin for a loaded machine.
  EXPECT_TRUE(worker.stopAndJoin(5s));
  EXPECT_TRUE(worker.finished());
}

TEST(WorkerThread, JoinForReportsABodyThatDoesNotEndInTime) {
  std::atomic<bool> release{false};
  plat::WorkerThread worker;
  worker.start([&](std::stop_token) {
    while (!release) std::this_thread::sleep_for(1ms);  // ignores the stop request on purpose
  });
  EXPECT_FALSE(worker.stopAndJoin(30ms));
  EXPECT_TRUE(worker.running());
  release = true;
  EXPECT_TRUE(worker.joinFor(1s));
}

TEST(WorkerThread, DestructionStopsAndJoinsARunningWorker) {
  std::atomic<bool> ended{false};
  {
    plat::WorkerThread worker;
    worker.start([&](std::stop_token stop) {
      while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
      ended = true;
    }, plat::WorkerThread::Priority::TimeCritical);
  }
  EXPECT_TRUE(ended);
}

// A detached body finishes on what it shares; nothing waits for it and nothing it uses is gone.
TEST(WorkerThread, ADetachedBodyFinishesAlone) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  {
    plat::WorkerThread worker;
    worker.start([release, ended](std::stop_token) {
      while (!*release) std::this_thread::sleep_for(1ms);
      *ended = true;
    });
    EXPECT_FALSE(worker.stopAndJoin(30ms));
    worker.detach();
  }  // does not wait
  EXPECT_FALSE(*ended);
  *release = true;
  for (int i = 0; i < 5000 && !*ended; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(*ended);
}
