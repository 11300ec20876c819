#pragma once
// The update thread: runs the update check (UpdateCheckMachine) on a worker of its own, fed by a
// 250 ms timer on the user-interface loop that posts a tick and counts the retry delay down. The
// main window creates it at start and ends it when it closes; the update dialog restarts and follows
// it.

#include <memory>
#include <string>

#include "platform/EventLoop.h"
#include "platform/PolledWorker.h"
#include "upgrade/UpdateCheckMachine.h"
#include "upgrade/UpdateCheckSettings.h"

class TInternetDownload {
 public:
  // Starts at once; the check begins with the first tick. Without a loop nothing ticks: tests then
  // post the events themselves.
  TInternetDownload(plat::EventLoop* loop, UpdateCheckSettings settings);
  ~TInternetDownload();  // ends the thread within its bound
  TInternetDownload(const TInternetDownload&) = delete;
  TInternetDownload& operator=(const TInternetDownload&) = delete;

  UpdateStatus GetStatus() const { return check_->GetStatus(); }
  void Proceed() { PostEvent(kUpdateProceed); }
  // Also gives up a transfer under way, so that the cancel does not wait for it.
  void Cancel();
  // Events 1 to 4 only.
  void PostEvent(int event);
  // The timer's work: a tick, and the retry event when the countdown runs out.
  void OnTimerTick();

  bool UpdateReady() const { return check_->UpdateReady(); }
  void ClearUpdateReady() { check_->ClearUpdateReady(); }
  std::string InstallerFile() const { return check_->InstallerFile(); }
  std::string NewVersionText() const { return check_->NewVersionText(); }
  bool Confirmed() const { return check_->Confirmed(); }
  int CountdownTicks() const { return check_->CountdownTicks(); }
  const UpdateCheckSettings& Settings() const { return settings_; }

  // The terminate request: the timer stops and a transfer under way gives up. Idempotent.
  void Terminate();
  // Terminate, then wait for the thread within its bound; true when it ended.
  bool Stop();
  // Waits until the thread has handled every event posted so far.
  bool WaitIdle(plat::Ms limit) { return worker_.WaitIdle(limit); }

 private:
  UpdateCheckSettings settings_;
  std::shared_ptr<UpdateCheckMachine> check_;
  plat::PolledWorker<int> worker_;
  std::unique_ptr<plat::Timer> timer_;
};
