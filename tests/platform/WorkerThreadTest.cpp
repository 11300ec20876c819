#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/MessageQueue.h"

using namespace std::chrono_literals;

TEST(WorkerThread, BlockedInGetStopsAndJoinsWithin100ms) {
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

  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(worker.stopAndJoin(100ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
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
