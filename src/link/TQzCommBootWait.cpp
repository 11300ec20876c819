// The waits of the boot-loader operations, in one place. On a thread with an event loop they let the
// loop run and count on its clock, so that the poll timer (which runs on that loop) goes on ticking;
// on a thread without one they block on the worker's count of handled polls. Both end as soon as the
// link stops or the session's holder asks to stop, so that closing never waits out a long handshake.

#include "link/TQzCommCore.h"

namespace {

using plat::Ms;

// A round that sees no poll for this long counts all the same: the worker may be busy with a long
// exchange, and every wait keeps its bound.
constexpr Ms kPollWaitLimit{100};
// With a loop, how long to give a worker that is behind its timer before the clock moves on.
constexpr Ms kWorkerSlice{1};

}  // namespace

std::uint64_t TQzComm::Core::PollCount() const {
  std::lock_guard lock(pollMutex_);
  return polls_;
}

void TQzComm::Core::NoteSettled(bool poll) {
  {
    std::lock_guard lock(pollMutex_);
    if (poll) ++polls_;
  }
  pollSettled_.notify_all();
}

void TQzComm::Core::WakeBootWaits() {
  { std::lock_guard lock(pollMutex_); }
  pollSettled_.notify_all();
}

bool TQzComm::Core::BootWaitEnded() const {
  return worker_.StopRequested() || worker_.Finished() || BootCallerStop().stop_requested();
}

bool TQzComm::Core::BootPause(Ms pause) {
  if (plat::EventLoop* loop = plat::EventLoop::current()) {
    loop->clock().sleep(pause);
    loop->processMessages();
    return !BootWaitEnded();
  }
  const std::stop_token callerStop = BootCallerStop();
  std::unique_lock lock(pollMutex_);
  pollSettled_.wait_for(lock, callerStop, pause,
                        [this] { return worker_.StopRequested() || worker_.Finished(); });
  lock.unlock();
  return !BootWaitEnded();
}

bool TQzComm::Core::AwaitNextPoll(const std::function<bool()>& answered) {
  const std::stop_token callerStop = BootCallerStop();
  std::unique_lock lock(pollMutex_);
  const std::uint64_t seen = polls_;
  const auto settled = [&] { return polls_ > seen || (answered && answered()); };

  plat::EventLoop* loop = plat::EventLoop::current();
  if (!loop) {
    pollSettled_.wait_for(lock, callerStop, kPollWaitLimit,
                          [&] { return settled() || worker_.StopRequested() || worker_.Finished(); });
    lock.unlock();
    return !BootWaitEnded();
  }

  plat::Clock& clock = loop->clock();
  const Ms start = clock.now();
  bool slept = false;
  for (;;) {
    lock.unlock();
    loop->processMessages();
    if (BootWaitEnded()) return false;
    lock.lock();
    if (settled()) return true;
    if (clock.now() - start >= kPollWaitLimit) return true;
    // After a period without the poll the worker is behind its timer (a long exchange, or no
    // lockstep on virtual time): let it run rather than hurrying the clock on.
    if (slept && pollSettled_.wait_for(lock, kWorkerSlice, settled)) return true;
    lock.unlock();
    clock.sleep(TQzComm::kPollPeriod);
    slept = true;
    lock.lock();
  }
}
