#pragma once
// A worker thread with a cooperative stop request and a bounded join.
//
// Nothing here waits without a bound. A body that does not end in time is left running on its own
// (the thread is detached) rather than waited for forever: the body must therefore use only what
// it shares ownership of (for example a std::shared_ptr it captured), never a member of an object
// that may be destroyed meanwhile. The thread's own bookkeeping is shared with it for that reason.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace plat {

class WorkerThread {
 public:
  enum class Priority { BelowNormal, Normal, TimeCritical };

  using Body = std::function<void(std::stop_token)>;

  // How long destruction waits for a body that is still running before it leaves it to finish.
  static constexpr std::chrono::milliseconds kDestructionLimit{3000};

  WorkerThread() = default;
  ~WorkerThread();  // requests a stop, joins within kDestructionLimit, else detaches
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts `body` on a new thread. The priority is a wish: without the right to raise it the
  // thread runs at normal priority.
  void start(Body body, Priority priority = Priority::Normal);

  void requestStop();
  bool stopRequested() const;
  bool running() const { return state_ && !state_->finished.load(); }
  bool finished() const { return state_ && state_->finished.load(); }

  // Waits at most `timeout` for the body to return; joins and returns true when it did.
  bool joinFor(std::chrono::milliseconds timeout);
  // Requests a stop, then waits as joinFor does.
  bool stopAndJoin(std::chrono::milliseconds timeout);
  // Lets a body that did not end in time finish on its own; nothing waits for it any more.
  void detach();

 private:
  struct State {
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::condition_variable changed;
  };

  std::shared_ptr<State> state_;  // shared with the running body
  std::jthread thread_;
};

}  // namespace plat
