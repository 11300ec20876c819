/*
 * Runs a body on a jthread, whose stop token carries the stop request, and lets the owner wait for
 * it with a bound. After the body returns, the thread sets State::finished under State::mutex and
 * notifies. joinFor waits on that for the timeout and joins only once finished is true, so the
 * join itself returns quickly. State is held by shared pointer, so a detached body still signals
 * into live memory.
 */
#include "platform/WorkerThread.h"

#include <pthread.h>
#include <sched.h>

namespace plat {
namespace {

// Normal changes nothing; SCHED_BATCH requires priority 0, which param already holds.
void applyPriority(WorkerThread::Priority priority) {
  // Raising the priority needs privileges a desktop user rarely has; lowering is always allowed.
  // Failure is ignored: the thread then runs at normal priority.
  if (priority == WorkerThread::Priority::TimeCritical) {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    (void)pthread_setschedparam(pthread_self(), SCHED_RR, &param);
  } else if (priority == WorkerThread::Priority::BelowNormal) {
    sched_param param{};
    (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
  }
}

}  // namespace

WorkerThread::~WorkerThread() {
  // A jthread's own destructor would request a stop and then join without a bound; detaching
  // avoids that wait.
  if (thread_.joinable() && !stopAndJoin(kDestructionLimit)) detach();
}

void WorkerThread::start(Body body, Priority priority) {
  state_ = std::make_shared<State>();
  thread_ = std::jthread([state = state_, body = std::move(body), priority](std::stop_token stop) {
    applyPriority(priority);
    body(stop);
    {
      std::lock_guard lock(state->mutex);
      state->finished = true;
    }
    state->changed.notify_all();
  });
}

void WorkerThread::requestStop() {
  thread_.request_stop();
}

bool WorkerThread::stopRequested() const {
  return thread_.get_stop_token().stop_requested();
}

bool WorkerThread::joinFor(std::chrono::milliseconds timeout) {
  if (!thread_.joinable()) return true;
  std::unique_lock lock(state_->mutex);
  // The predicate covers spurious wakeups and a body that finished before the wait began.
  if (!state_->changed.wait_for(lock, timeout, [this] { return state_->finished.load(); })) return false;
  lock.unlock();
  thread_.join();
  return true;
}

bool WorkerThread::stopAndJoin(std::chrono::milliseconds timeout) {
  requestStop();
  return joinFor(timeout);
}

void WorkerThread::detach() {
  if (thread_.joinable()) thread_.detach();
}

}  // namespace plat
