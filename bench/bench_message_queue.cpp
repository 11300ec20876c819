// The link thread's inbox: cost of one post and take, alone and with a producer on another thread.
#include <benchmark/benchmark.h>

#include <thread>

#include "platform/MessageQueue.h"

namespace {

struct Command {
  int code;
  unsigned char payload[16];
};

void PostThenTake(benchmark::State& state) {
  plat::MessageQueue<Command> queue;
  for (auto _ : state) {
    queue.post({0, {}});
    benchmark::DoNotOptimize(queue.tryTake());
  }
}
BENCHMARK(PostThenTake);

void CrossThreadPost(benchmark::State& state) {
  plat::MessageQueue<Command> queue;
  std::jthread consumer([&](std::stop_token stop) {
    while (queue.wait(stop)) {
    }
  });
  for (auto _ : state) queue.post({0, {}});
  consumer.request_stop();
}
BENCHMARK(CrossThreadPost)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
