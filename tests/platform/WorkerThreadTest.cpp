#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/MessageQueue.h"
#include "platform/WorkerThread.h"

using namespace std::chrono_literals;

// Bounds of the waits below: far beyond what a loaded machine needs, so only a fault reaches them.
constexpr auto kMargin = 30s;

TEST(WorkerThread, BlockedInGetStopsAndJoinsWhenAsked) {
  plat::MessageQueue<int> queue;
  std::atomic<int> handled{0};
  plat::WorkerThread worker;
  worker.start([&](std::stop_token stop) {
    while (auto message = queue.wait(stop)) handled += *message;
  });
  queue.post(5);
  // Let the worker take the message and block in wait() again.
  const auto deadline = std::chrono::steady_clock::now() + kMargin;
  while (handled.load() != 5 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(handled.load(), 5);

  // A worker that stayed blocked would keep the join waiting to its bound and fail it.
  EXPECT_TRUE(worker.stopAndJoin(kMargin));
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
  EXPECT_TRUE(worker.joinFor(kMargin));
}

TEST(WorkerThread, DestructionStopsAndJoinsARunningWorker) {
  std::atomic<bool> ended{false};
  {
    plat::WorkerThread worker;
    worker.start(
        [&](std::stop_token stop) {
          while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
          ended = true;
        },
        plat::WorkerThread::Priority::TimeCritical);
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
