#pragma once
// A worker thread driven by posted commands and by a poll timer: the shape of every thread that
// talks to a device. The timer runs on an event loop's thread; each tick posts the tick command
// (unless the owner says the worker has nothing to do with it) and counts down a one-shot watchdog,
// which posts the elapsed command on the tick where it runs out.
// The worker handles the commands in the order posted. A worker whose steps can outlast the poll
// period may drop the ticks that queued up behind a step, so that they are not worked off late, one
// after another.
//
// Stopping has a real bound: a worker still busy when the bound runs out is left to finish on its
// own (see WorkerThread). Everything the worker touches is therefore shared with it: the queue and
// the counts here, and the owner's state through the keep-alive handed to start(). The owner keeps
// its state in a shared block and passes that block as the keep-alive, so that the block lives
// until the worker is done with it, however the owner ended.
//
// For tests on virtual time the worker can run in lockstep: each tick and each post from another
// thread then waits (at most kLockstepLimit) until the worker has handled everything queued.

#include <algorithm>
#include <atomic>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThread.h"

namespace plat {

template <class Command>
class PolledWorker {
 public:
  static constexpr Ms kLockstepLimit{2000};

  struct Settings {
    Ms pollPeriod;
    WorkerThread::Priority priority = WorkerThread::Priority::Normal;
    Ms stopLimit{3000};  // how long a stop waits for the worker
    Command tick;        // posted on every timer tick
    Command elapsed;     // posted after the tick on which the watchdog runs out
    // Before each wait the worker drops the ticks at the head of its queue (settled as not
    // handled): after a long step the next tick to count is one that comes while it waits. Needs a
    // Command with ==.
    bool dropQueuedTicks = false;
    // Asked on the loop's thread before each tick is posted (empty: always). A worker that has
    // nothing to do on a tick says no and is not woken; the watchdog counts down all the same.
    std::function<bool()> tickWanted = {};
  };

  struct Hooks {
    // Runs each command on the worker.
    std::function<void(Command&)> handle;
    // Called once for every command the worker is done with: `handled` is true after handle (also
    // when it threw), false for a command that will never be handled (posted after the stop, still
    // queued when the worker ended, or a dropped tick). Runs on the worker, or on the posting thread.
    std::function<void(Command&, bool handled)> settle;
    // A handler threw; the worker goes on with the next command. Null for a throw that is not a
    // std::exception.
    std::function<void(const std::exception*)> error;
  };

  // The timer is made on `loop`'s thread, which must also be the thread that stops the worker.
  // Without a loop nothing ticks: only commands posted by hand reach the worker.
  PolledWorker(EventLoop* loop, Settings settings) : settings_(std::move(settings)) {
    if (!loop) return;
    timer_ = loop->createTimer();
    timer_->setInterval(settings_.pollPeriod);
    timer_->setOnTimer([this] { OnTick(); });
  }
  ~PolledWorker() { Stop(); }
  PolledWorker(const PolledWorker&) = delete;
  PolledWorker& operator=(const PolledWorker&) = delete;

  // Starts the worker, then the timer. `keepAlive` stays owned by the worker until it ends.
  void Start(Hooks hooks, std::shared_ptr<void> keepAlive) {
    shared_->hooks = std::move(hooks);
    if constexpr (std::equality_comparable<Command>) {
      if (settings_.dropQueuedTicks) shared_->droppedTick = settings_.tick;
    }
    thread_.start(
        [shared = shared_, keepAlive = std::move(keepAlive)](std::stop_token stop) {
          shared->workerId = std::this_thread::get_id();
          Run(*shared, stop);
        },
        settings_.priority);
    if (timer_) timer_->setEnabled(true);
  }

  // Any thread. After the stop the command is settled as not handled at once.
  void Post(Command command) {
    Enqueue(std::move(command));
    if (shared_->lockstep && std::this_thread::get_id() != shared_->workerId.load()) WaitIdle(kLockstepLimit);
  }
  // Ends the worker after the command it is running and those queued before.
  void PostQuit() { EnqueueQuit(); }

  // Stops the timer and asks the worker to end; call on the loop's thread. Idempotent.
  void RequestStop() {
    timer_.reset();
    shared_->stopping = true;
    EnqueueQuit();
    thread_.requestStop();
  }
  // Waits at most the stop limit for the worker; true when it ended. A worker that did not is
  // detached: it finishes alone on what it shares, and nothing waits for it again.
  bool AwaitStop() {
    if (thread_.joinFor(settings_.stopLimit)) return true;
    thread_.detach();
    return false;
  }
  bool Stop() {
    RequestStop();
    return AwaitStop();
  }
  bool StopRequested() const { return shared_->stopping.load(); }
  bool Finished() const { return shared_->finished.load(); }

  // Waits until the worker has handled every command posted so far, or has ended; false after
  // `limit`.
  bool WaitIdle(Ms limit) {
    Shared& s = *shared_;
    std::unique_lock lock(s.idleMutex);
    return s.idleChanged.wait_for(lock, limit, [&s] { return s.handled >= s.posted || s.finished; });
  }
  void SetLockstep(bool lockstep) { shared_->lockstep = lockstep; }

  // Arms the one-shot watchdog: `milliseconds` / the poll period, at least one tick. A later arming
  // replaces an earlier one.
  void ArmWatchdog(int milliseconds) {
    const int period = static_cast<int>(settings_.pollPeriod.count());
    std::lock_guard lock(shared_->watchdogMutex);
    shared_->watchdogTicks = std::max(1, milliseconds / period);
  }
  void DisarmWatchdog() {
    std::lock_guard lock(shared_->watchdogMutex);
    shared_->watchdogTicks = 0;
  }
  int WatchdogTicks() const {
    std::lock_guard lock(shared_->watchdogMutex);
    return shared_->watchdogTicks;
  }

 private:
  struct Shared {
    Hooks hooks;                                 // set before the worker starts, then only read
    std::optional<Command> droppedTick;          // likewise: the tick dropped while queued
    MessageQueue<std::optional<Command>> queue;  // empty: quit
    std::atomic<std::thread::id> workerId{};
    std::atomic<bool> stopping{false};
    std::atomic<bool> lockstep{false};

    std::mutex idleMutex;
    std::condition_variable idleChanged;
    std::uint64_t posted = 0;
    std::uint64_t handled = 0;
    std::atomic<bool> finished{false};  // written under idleMutex

    mutable std::mutex watchdogMutex;
    int watchdogTicks = 0;  // 0: not armed

    void Settle(Command& command, bool handled) {
      if (hooks.settle) hooks.settle(command, handled);
    }
    // Returns how many commands were still queued at that moment.
    std::uint64_t CountHandled() {
      std::uint64_t queued = 0;
      {
        std::lock_guard lock(idleMutex);
        ++handled;
        queued = posted - handled;
      }
      idleChanged.notify_all();
      return queued;
    }
  };

  void Enqueue(Command command) {
    Shared& s = *shared_;
    if (s.finished || s.stopping) {
      s.Settle(command, false);
      return;
    }
    {
      std::lock_guard lock(s.idleMutex);
      ++s.posted;
    }
    s.queue.post(std::move(command));
  }

  void EnqueueQuit() {
    {
      std::lock_guard lock(shared_->idleMutex);
      ++shared_->posted;
    }
    shared_->queue.post(std::nullopt);
  }

  void OnTick() {
    // The count goes down before the tick is posted, so that an arming by that tick's handling
    // always counts from the next tick on.
    bool expired = false;
    {
      std::lock_guard lock(shared_->watchdogMutex);
      if (shared_->watchdogTicks > 0) expired = --shared_->watchdogTicks == 0;
    }
    if (!settings_.tickWanted || settings_.tickWanted()) Enqueue(settings_.tick);
    if (expired) Enqueue(settings_.elapsed);
    if (shared_->lockstep) WaitIdle(kLockstepLimit);
  }

  // Drops the ticks at the head of the queue among the `queuedBehind` commands that were queued
  // when the last step ended; a tick posted after that is one that came while the worker waited.
  static void DropQueuedTicks(Shared& s, std::uint64_t queuedBehind) {
    if constexpr (std::equality_comparable<Command>) {
      if (!s.droppedTick) return;
      const auto isTick = [&s, &queuedBehind](const std::optional<Command>& item) {
        if (queuedBehind == 0 || !item || *item != *s.droppedTick) return false;
        --queuedBehind;
        return true;
      };
      for (std::optional<Command>& late : s.queue.takeFrontWhile(isTick)) {
        s.Settle(*late, false);
        s.CountHandled();
      }
    }
  }

  static void Run(Shared& s, std::stop_token stop) {
    std::uint64_t queuedBehind = 0;  // behind the last step, when it ended
    for (;;) {
      DropQueuedTicks(s, queuedBehind);
      std::optional<std::optional<Command>> item = s.queue.wait(stop);
      if (!item) break;
      if (!*item || stop.stop_requested()) {
        if (*item) s.Settle(**item, false);
        s.CountHandled();
        break;
      }
      Command& command = **item;
      try {
        s.hooks.handle(command);
      } catch (const std::exception& error) {
        if (s.hooks.error) s.hooks.error(&error);
      } catch (...) {
        if (s.hooks.error) s.hooks.error(nullptr);
      }
      s.Settle(command, true);
      queuedBehind = s.CountHandled();
    }
    {
      std::lock_guard lock(s.idleMutex);
      s.finished = true;
    }
    // Commands queued behind the end are never handled; whoever waits for them hears it now.
    while (std::optional<std::optional<Command>> left = s.queue.tryTake()) {
      if (*left) s.Settle(**left, false);
      s.CountHandled();
    }
    s.idleChanged.notify_all();
  }

  Settings settings_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::unique_ptr<Timer> timer_;
  WorkerThread thread_;
};

}  // namespace plat
