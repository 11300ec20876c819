#pragma once
// A worker thread with a cooperative stop request and a bounded join.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace plat {

class WorkerThread {
 public:
  enum class Priority { BelowNormal, Normal, TimeCritical };

  using Body = std::function<void(std::stop_token)>;

  WorkerThread() = default;
  ~WorkerThread();  // requests a stop and joins
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts `body` on a new thread. The priority is a wish: without the right to raise it the
  // thread runs at normal priority.
  void start(Body body, Priority priority = Priority::Normal);

  void requestStop();
  bool stopRequested() const;
  bool running() const { return started_ && !finished_.load(); }
  bool finished() const { return finished_.load(); }

  // Waits at most `timeout` for the body to return; joins and returns true when it did.
  bool joinFor(std::chrono::milliseconds timeout);
  // Requests a stop, then waits as joinFor does.
  bool stopAndJoin(std::chrono::milliseconds timeout);

 private:
  std::jthread thread_;
  bool started_ = false;
  std::atomic<bool> finished_{false};
  std::mutex finishedMutex_;
  std::condition_variable finishedChanged_;
};

}  // namespace plat
