/*
 * Exercises MessageQueue as a thread-safe FIFO: several threads call post while one consumer takes
 * messages with waitFor, tryTake or wait. waitFor and wait block until a message arrives, the stop
 * token is requested or the timeout runs out, and they return an empty optional in the last two
 * cases. tryTake never blocks.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/MessageQueue.h"

using plat::MessageQueue;

namespace {
struct Message {
  int producer;
  int sequence;
};
}  // namespace

TEST(MessageQueue, ManyProducersArriveCompleteAndInPerProducerOrder) {
  constexpr int kProducers = 3;
  constexpr int kPerProducer = 10000;
  MessageQueue<Message> queue;
  std::vector<std::jthread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&queue, p] {
      // Producers may interleave freely, but each one's sequence numbers must come out in the
      // order they were posted.
      for (int i = 0; i < kPerProducer; ++i) queue.post({p, i});
    });

  std::vector<int> nextExpected(kProducers, 0);
  // This source is never asked to stop, so only a message or the timeout can end each waitFor.
  std::stop_source never;
  for (int received = 0; received < kProducers * kPerProducer; ++received) {
    // An empty result here means messages were lost, not just delayed.
    auto message = queue.waitFor(never.get_token(), std::chrono::seconds(60));  // a margin
    ASSERT_TRUE(message.has_value()) << "only " << received << " messages arrived";
    ASSERT_EQ(message->sequence, nextExpected[message->producer]) << "producer " << message->producer;
    ++nextExpected[message->producer];
  }
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(nextExpected[p], kPerProducer);
  // Once every expected message has been taken, nothing extra may be left in the queue.
  EXPECT_FALSE(queue.tryTake().has_value());
}

TEST(MessageQueue, TryTakeDoesNotBlockAndKeepsOrder) {
  MessageQueue<int> queue;
  EXPECT_FALSE(queue.tryTake().has_value());
  queue.post(1);
  queue.post(2);
  EXPECT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue.tryTake(), 1);
  EXPECT_EQ(queue.tryTake(), 2);
  EXPECT_FALSE(queue.tryTake().has_value());
}

TEST(MessageQueue, WaitReturnsNothingOnStopRequest) {
  MessageQueue<int> queue;
  std::stop_source stop;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.request_stop();
  });
  // wait stays blocked until the other thread requests a stop about 20 ms later, then returns an
  // empty optional; the jthread joins when the scope ends.
  EXPECT_FALSE(queue.wait(stop.get_token()).has_value());
}
