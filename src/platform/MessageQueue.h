#pragma once
// A thread-safe message queue: the inbox of one worker thread.
// post() never fails and never blocks; wait() blocks until a message arrives or a stop is
// requested; tryTake() and takeFrontWhile() never block.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace plat {

template <class Msg>
class MessageQueue {
 public:
  void post(Msg message) {
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(std::move(message));
    }
    arrived_.notify_one();
  }

  // Blocks until a message arrives; returns nothing when `stop` is requested first.
  std::optional<Msg> wait(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait(lock, stop, [this] { return !messages_.empty(); })) return std::nullopt;
    return takeLocked();
  }

  // Blocks at most `timeout`; returns nothing when none arrived or `stop` was requested.
  std::optional<Msg> waitFor(std::stop_token stop, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, stop, timeout, [this] { return !messages_.empty(); })) return std::nullopt;
    return takeLocked();
  }

  std::optional<Msg> tryTake() {
    std::lock_guard lock(mutex_);
    if (messages_.empty()) return std::nullopt;
    return takeLocked();
  }

  // Takes the messages at the head for which `take` holds, up to the first for which it does not;
  // never blocks.
  template <class Pred>
  std::vector<Msg> takeFrontWhile(Pred take) {
    std::lock_guard lock(mutex_);
    std::vector<Msg> taken;
    while (!messages_.empty() && take(messages_.front())) taken.push_back(takeLocked());
    return taken;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }

 private:
  Msg takeLocked() {
    Msg message = std::move(messages_.front());
    messages_.pop_front();
    return message;
  }

  mutable std::mutex mutex_;
  std::condition_variable_any arrived_;
  std::deque<Msg> messages_;
};

}  // namespace plat
