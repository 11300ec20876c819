#pragma once
// The program update check as a state machine, driven one event at a time on the update thread:
// fetch the information file, compare versions, download the installer into the private folder and
// verify it, or verify one found there; after a failure, or when nothing is newer, wait and ask
// again. The user-interface thread reads the status and the outcome under the lock.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "upgrade/CheckValue.h"
#include "upgrade/HttpClient.h"
#include "upgrade/UpdateCheckSettings.h"
#include "upgrade/UpdateInfo.h"

enum UpdateEvent { kUpdateTick = 1, kUpdateRetry = 2, kUpdateProceed = 3, kUpdateCancel = 4 };

enum UpdateState {
  kUpdateConnecting = 0,
  kUpdateReadingInfo = 1,
  kUpdateWaiting = 2,
  kUpdateOpeningDownload = 3,
  kUpdateDownloading = 4,
  kUpdateVerifyingCached = 5,
  kUpdateDone = 6,
};

enum UpdateResult {
  kUpdateNoFailure = 0,
  kUpdateOpenFailed = 1,
  kUpdateInfoUnreadable = 2,
  kUpdateReadFailed = 3,
  kUpdateFileFailed = 4,
  kUpdateCheckFailed = 5,
  kUpdateCancelled = 6,
  kUpdateCachedFailed = 8,
};

struct UpdateStatus {
  int state;
  int result;
  int percent;
};

// bytes x 100 / size, at most 100; 0 when the size is not known.
int ProgressPercent(std::uint64_t bytes, std::uint64_t size);

class UpdateCheckMachine {
 public:
  static constexpr std::size_t kInfoLimit = 31744;
  static constexpr std::size_t kInfoChunk = 512;
  static constexpr std::size_t kInstallerChunk = 65536;
  static constexpr int kCachedPiecesPerTick = 50;
  static constexpr int kTickMs = 250;

  explicit UpdateCheckMachine(UpdateCheckSettings settings);
  ~UpdateCheckMachine();
  UpdateCheckMachine(const UpdateCheckMachine&) = delete;
  UpdateCheckMachine& operator=(const UpdateCheckMachine&) = delete;

  // Update thread: handles one event (1 to 4; others are ignored) in the current state.
  void Handle(int event);

  UpdateStatus GetStatus() const;
  bool UpdateReady() const;
  void ClearUpdateReady();
  std::string InstallerFile() const;
  std::string NewVersionText() const;
  bool Confirmed() const { return confirmed_; }

  // The retry countdown, in ticks; shared by the timer and the update thread.
  int CountdownTicks() const;
  // Timer: counts one tick down; true on the tick where it runs out.
  bool CountDown();

  // Any thread: makes a transfer that is under way give up. `forStop` also keeps later ones from
  // starting; otherwise only the states in which a cancel ends the check are affected.
  void AbortTransfer(bool forStop);
  // Update thread, at its end: closes the connection and the files.
  void CloseAll();

 private:
  void Connect();
  void ReadInfo();
  bool ParseInfo();
  void OpenDownload();
  void Download();
  void VerifyCached();
  void Fail(int result);
  void CancelToDone();
  void SetState(int state, int result, std::uint64_t bytes);
  void ArmCountdown(int delayMs);
  void ClearCountdown();
  std::unique_ptr<HttpClient> MakeClient();
  void CloseClient();
  // After a failed read: a cancel asked for meanwhile ends the check as a cancel would.
  bool CancelAsked();

  UpdateCheckSettings settings_;
  std::shared_ptr<std::atomic<bool>> abort_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> stopping_{false};

  mutable std::mutex lock_;  // state, result, byte count, the published outcome
  int state_ = kUpdateConnecting;
  int result_ = kUpdateNoFailure;
  std::uint64_t bytes_ = 0;
  std::uint64_t size_ = 0;
  bool updateReady_ = false;
  std::string installerFile_;
  std::string newVersionText_;

  mutable std::mutex countdownLock_;
  int countdown_ = 0;

  // Update thread only.
  std::atomic<bool> confirmed_{false};
  std::unique_ptr<HttpClient> client_;
  std::string info_;
  std::optional<UpdateInfo> parsed_;
  std::filesystem::path localPath_;
  int file_ = -1;
  bool fileIsPart_ = false;
  Md5 md5_;
};
