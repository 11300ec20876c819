#pragma once
// The firmware upgrader of one target: a FirmwareUpgradeJob with its 50 ms tick and its start delay.
// The program runs the job on a worker thread one step below normal priority; tests run it on their
// own loop (RunOn::Loop), where its waits pump that loop on virtual time.
//
// The tick comes from a timer on the creating thread's loop. It counts down the start delay, then
// posts the delay's end; ticks that queued while the worker was busy are dropped, so that a block
// goes out only on a tick that comes while the worker waits.

#include <cstdint>
#include <memory>
#include <string>

#include "link/TQzComm.h"
#include "platform/EventLoop.h"
#include "platform/PolledWorker.h"
#include "upgrade/FirmwareUpgradeJob.h"

class TFirmwareUpgrade {
 public:
  enum class RunOn { Worker, Loop };
  static constexpr plat::Ms kTickPeriod{50};
  // How long closing waits for a job's current step to end.
  static constexpr plat::Ms kStopLimit{3000};

  // An automatic upgrader: reads `descriptorName` in `firmwareFolder` once `startDelayMs` has passed.
  TFirmwareUpgrade(int startDelayMs, TQzComm* link, std::string firmwareFolder, std::string descriptorName,
                   RunOn runOn = RunOn::Worker, std::shared_ptr<PlatformEntries> table = nullptr);
  // The upgrade dialog's own job on the images of `table`: idle at once.
  TFirmwareUpgrade(TQzComm* link, std::shared_ptr<PlatformEntries> table, RunOn runOn);
  ~TFirmwareUpgrade();  // Terminate()
  TFirmwareUpgrade(const TFirmwareUpgrade&) = delete;
  TFirmwareUpgrade& operator=(const TFirmwareUpgrade&) = delete;

  // True when a job was started: the upgrader was idle and its link free.
  bool Start(int target);
  void Abort();
  // Reads the descriptor in `firmwareFolder` and its package again when no job runs, so that the
  // version word follows the folder; a running job reads them again at its next start anyway.
  void Reload(std::string firmwareFolder);
  UpgradeStatus GetStatus() const { return job_->GetStatus(); }
  int GetPlatform() const { return job_->GetPlatform(); }
  std::uint16_t GetFileVersion() const { return job_->GetFileVersion(); }
  bool Running() const { return job_->Running(); }
  const FirmwareUpgradeJob& Job() const { return *job_; }
  // Events 1 to 5 only.
  void PostEvent(int event);
  // Waits at most `limit` until the thread has handled every event posted so far; true at once when
  // the job runs on a loop.
  bool WaitIdle(plat::Ms limit) { return !worker_ || worker_->WaitIdle(limit); }
  // Ends the thread after its current step, the target staying where it is; waits at most
  // kStopLimit. Call on the creating thread. Idempotent.
  void Terminate();

 private:
  void Launch(int startDelayMs, RunOn runOn);
  void OnTimerTick();

  std::shared_ptr<FirmwareUpgradeJob> job_;
  plat::EventLoop* loop_ = nullptr;
  std::unique_ptr<plat::PolledWorker<int>> worker_;  // RunOn::Worker
  std::unique_ptr<plat::Timer> timer_;               // RunOn::Loop
  int delayTicks_ = 0;
};
