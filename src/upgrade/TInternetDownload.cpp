/*
 * Runs the update check on its own worker thread, fed by an optional loop timer that counts the
 * retry delay down and posts a tick, plus a retry event when the delay runs out. Cancel and
 * Terminate first abort a transfer in the machine, because the worker handles no other event while
 * a read is under way.
 */
#include "upgrade/TInternetDownload.h"

namespace {

// Longest a check may take to notice the end: a connect or a read gives up at once once asked.
constexpr plat::Ms kStopLimit{5000};

}  // namespace

TInternetDownload::TInternetDownload(plat::EventLoop* loop, UpdateCheckSettings settings)
    : settings_(settings),
      check_(std::make_shared<UpdateCheckMachine>(std::move(settings))),
      worker_(nullptr, {.pollPeriod = plat::Ms(UpdateCheckMachine::kTickMs),
                        .priority = plat::WorkerThread::Priority::BelowNormal,
                        .stopLimit = kStopLimit,
                        .tick = kUpdateTick,
                        .elapsed = kUpdateRetry,
                        .dropQueuedTicks = true}) {
  // The handler captures its own copy of the shared pointer, so it does not reach the machine
  // through this object.
  std::shared_ptr<UpdateCheckMachine> check = check_;
  worker_.Start({.handle = [check](int& event) { check->Handle(event); }, .settle = {}, .error = {}}, check);
  if (!loop) return;
  timer_ = loop->createTimer();
  timer_->setInterval(plat::Ms(UpdateCheckMachine::kTickMs));
  timer_->setOnTimer([this] { OnTimerTick(); });
  timer_->setEnabled(true);
}

TInternetDownload::~TInternetDownload() {
  Stop();
}

void TInternetDownload::OnTimerTick() {
  const bool elapsed = check_->CountDown();
  PostEvent(kUpdateTick);
  if (elapsed) PostEvent(kUpdateRetry);
}

void TInternetDownload::PostEvent(int event) {
  if (event < kUpdateTick || event > kUpdateCancel) return;
  worker_.Post(event);
}

void TInternetDownload::Cancel() {
  check_->AbortTransfer(false);
  PostEvent(kUpdateCancel);
}

void TInternetDownload::Terminate() {
  // The timer goes first, so no tick is posted after the stop request.
  timer_.reset();
  check_->AbortTransfer(true);
  worker_.RequestStop();
}

bool TInternetDownload::Stop() {
  Terminate();
  return worker_.AwaitStop();
}
