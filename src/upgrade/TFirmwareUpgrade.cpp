/*
 * Wraps a shared upgrade job and feeds it events, either from a polled worker thread or from a
 * timer on the creating thread's event loop. Launch picks the mode and arms the start delay.
 * Start, Reload and Abort update the job directly, then post the matching event.
 */
#include "upgrade/TFirmwareUpgrade.h"

#include <algorithm>

TFirmwareUpgrade::TFirmwareUpgrade(int startDelayMs, TQzComm* link, std::string firmwareFolder,
                                   std::string descriptorName, RunOn runOn,
                                   std::shared_ptr<PlatformEntries> table)
    : job_(std::make_shared<FirmwareUpgradeJob>(FirmwareUpgradeJob::Settings{
          link, std::move(firmwareFolder), std::move(descriptorName), std::move(table)})) {
  Launch(startDelayMs, runOn);
}

// The manual form: no folder or descriptor, only the given table, and no start delay.
TFirmwareUpgrade::TFirmwareUpgrade(TQzComm* link, std::shared_ptr<PlatformEntries> table, RunOn runOn)
    : job_(std::make_shared<FirmwareUpgradeJob>(
          FirmwareUpgradeJob::Settings{link, {}, {}, std::move(table)})) {
  Launch(0, runOn);
}

TFirmwareUpgrade::~TFirmwareUpgrade() {
  Terminate();
}

void TFirmwareUpgrade::Launch(int startDelayMs, RunOn runOn) {
  loop_ = plat::EventLoop::current();
  // The delay in ticks, at least 1. For example, with a 50 ms tick period, 0 ms gives 1 tick and
  // 1000 ms gives 20.
  const int ticks = std::max(1, startDelayMs / static_cast<int>(kTickPeriod.count()));
  if (runOn == RunOn::Worker) {
    worker_ = std::make_unique<plat::PolledWorker<int>>(
        loop_, plat::PolledWorker<int>::Settings{.pollPeriod = kTickPeriod,
                                                 .priority = plat::WorkerThread::Priority::BelowNormal,
                                                 .stopLimit = kStopLimit,
                                                 .tick = kEventTick,
                                                 .elapsed = kEventDelayElapsed,
                                                 .dropQueuedTicks = true,
                                                 // Only a running job steps on the tick: an idle
                                                 // worker sleeps instead of waking 20 times a second.
                                                 .tickWanted = [job = job_] { return job->Running(); }});
    // Only a job still in its waiting state gets the delay; here it is a watchdog of the same
    // length in milliseconds.
    if (job_->GetStatus().state == kUpgradeWaiting)
      worker_->ArmWatchdog(ticks * static_cast<int>(kTickPeriod.count()));
    std::shared_ptr<FirmwareUpgradeJob> job = job_;
    plat::PolledWorker<int>::Hooks hooks;
    hooks.handle = [job](int& event) { job->Handle(event); };
    worker_->Start(std::move(hooks), job_);
    return;
  }
  // Loop mode needs an event loop on this thread; without one, no events are delivered.
  if (!loop_) return;
  delayTicks_ = job_->GetStatus().state == kUpgradeWaiting ? ticks : 0;
  timer_ = loop_->createTimer();
  timer_->setInterval(kTickPeriod);
  timer_->setOnTimer([this] { OnTimerTick(); });
  timer_->setEnabled(true);
}

void TFirmwareUpgrade::OnTimerTick() {
  job_->Handle(kEventTick);
  // Counts the delay down after each tick; the elapsed event is handled once, when the count
  // reaches zero.
  if (delayTicks_ > 0 && --delayTicks_ == 0) job_->Handle(kEventDelayElapsed);
}

void TFirmwareUpgrade::PostEvent(int event) {
  if (event < kEventTick || event > kEventReload) return;
  if (worker_) {
    worker_->Post(event);
  } else if (loop_) {
    // A weak reference lets a queued event be skipped when the job is gone before it runs.
    std::weak_ptr<FirmwareUpgradeJob> job = job_;
    loop_->post([job, event] {
      if (auto running = job.lock()) running->Handle(event);
    });
  }
}

bool TFirmwareUpgrade::Start(int target) {
  // The event is posted only when the job accepts the target, so a refused start sends nothing.
  if (!job_->Start(target)) return false;
  PostEvent(kEventStart);
  return true;
}

void TFirmwareUpgrade::Reload(std::string firmwareFolder) {
  job_->SetFirmwareFolder(std::move(firmwareFolder));
  PostEvent(kEventReload);
}

void TFirmwareUpgrade::Abort() {
  PostEvent(kEventAbort);
  job_->Abort();
}

void TFirmwareUpgrade::Terminate() {
  job_->RequestStop();
  timer_.reset();
  if (worker_) worker_->Stop();
}
