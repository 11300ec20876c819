#pragma once
// One firmware upgrade as a machine driven by events: after its start delay it reads its descriptor
// and package; started, it brings its target into the boot loader, identifies and erases it and
// programs the firmware record by record or in blocks of 128 records, then goes on to a second ECU
// where there is one. TFirmwareUpgrade runs it on a worker thread, tests run it on their own loop.
//
// Handle() runs on one thread (the job's); Start, Abort, RequestStop and the getters on any. A job
// drives the link only while it holds the link's boot-loader session and its claim on the link: one
// job per link at a time.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "link/TQzComm.h"
#include "platform/Clock.h"
#include "upgrade/FirmwarePackage.h"

enum UpgradeState : int { kUpgradeWaiting = 0, kUpgradeIdle = 1, kUpgradeRecords = 2, kUpgradeBlocks = 3 };

enum UpgradeResult : int {
  kUpgradeOk = 0,
  kUpgradeNoFile = 2,  // descriptor or package not readable or not valid
  kUpgradeNoLink = 3,
  kUpgradePrepareFailed = 4,  // boot entry, identification or erase failed
  kUpgradeProgramFailed = 5,
  kUpgradeAborted = 6,
  kUpgradeSecondEcuFailed = 7,
};

// Reload: read the descriptor and package again while idle, so that the version follows the folder.
enum UpgradeEvent : int {
  kEventTick = 1,
  kEventDelayElapsed = 2,
  kEventStart = 3,
  kEventAbort = 4,
  kEventReload = 5
};

// Where a job ended; the upgrade dialog's own path names it.
enum class JobEnd {
  None,
  BadFile,       // the descriptor or package could not be read or is not valid: see FileResult()
  NotConnected,  // the target is not on line
  Lost,          // the target went off line before the erase: nothing was changed
  NotAccepted,   // the interface's platform cannot take firmware from here
  NoChallenge,
  EnterFailed,
  NotIdentified,          // the boot loader's answer names no platform
  NoFirmware,             // the package holds no image for the platform identified
  EraseFailed,            // the boot loader, still in boot mode, answered the erase wrongly
  EraseCut,               // the erase went out, then the target or the link went away, or no answer came
  RecordFailed,           // the link lost the target, or its boot loader restarted
  BlockFailed,            // see LinkError()
  RecordRefused,          // the boot loader answered, but never as the package expects: it may be damaged
  Unanswered,             // the boot loader, still in boot mode, stopped answering: a cut, as an unplug is
  LeaveFailed,            // all written, but the boot loader was not left
  Cancelled,              // before anything reached the flash
  CancelledInBootLoader,  // after the erase went out: the target waits in its boot loader
  LinkBusy,               // another job drives the link
  Succeeded,              // stays the last
};

enum class JobPhase { Initializing, Erasing, Programming };

struct UpgradeStatus {
  int state = kUpgradeWaiting;
  int result = kUpgradeOk;
  int progress = 0;  // percent
};

class FirmwareUpgradeJob {
 public:
  struct Settings {
    TQzComm* link = nullptr;
    std::string firmwareFolder;
    // Empty: the images are in `table` already and the job starts idle. Otherwise the descriptor is
    // read after the start delay, on a reload and at every start, so that a job programs the
    // package the folder holds then, and only that package: `table` then gives the layouts alone.
    std::string descriptorName;
    std::shared_ptr<PlatformEntries> table;
  };

  explicit FirmwareUpgradeJob(Settings settings);
  ~FirmwareUpgradeJob();
  FirmwareUpgradeJob(const FirmwareUpgradeJob&) = delete;
  FirmwareUpgradeJob& operator=(const FirmwareUpgradeJob&) = delete;

  // The job's thread.
  void Handle(int event);

  // Any thread. Starts a job for `target` (0 the ECU, 255 the interface) when idle and the link is
  // free; the caller then posts kEventStart. False, and nothing changes, otherwise.
  bool Start(int target);
  // Sets the abort flag and ends the running step's boot-loader waits; the caller posts kEventAbort
  // too.
  void Abort();
  // The program is closing: every wait of the running step ends, and the job with it.
  void RequestStop();
  // Where the next read of the descriptor looks (any thread).
  void SetFirmwareFolder(std::string folder);

  UpgradeStatus GetStatus() const;
  int GetPlatform() const { return platform_.load(); }
  std::uint16_t GetFileVersion() const { return version_.load(); }
  bool Running() const { return running_.load(); }
  int Target() const { return target_.load(); }
  JobEnd End() const { return end_.load(); }
  JobPhase Phase() const { return phase_.load(); }
  int LinkError() const { return linkError_.load(); }
  // The package reader's result of the last read (200 when the files were good).
  int FileResult() const { return fileResult_.load(); }
  // The records taken so far and the last record's index (RecordCount - 1), for the progress text.
  int RecordsTaken() const { return recordsTaken_.load(); }
  int LastRecord() const { return lastRecord_.load(); }

  // The steps, public for the thread's callers and tests. LoadFiles sets the version word: the
  // descriptor's when both files are good, 0 otherwise.
  bool LoadFiles();
  bool PrepareTarget();
  std::uint32_t GetBootChallenge(int unit);

 private:
  void RunStart();
  void ProgramNextRecord();
  void ProgramNextBlock();
  void AfterLastRecord();
  void FinishCancelled();
  // A Cancel ended the waits of the job's session: what the job still tells the target goes through
  // a session that only closing ends.
  void ResumeAfterCancel();
  // A cancelled entry may leave the target on its way into its boot loader: waits, bounded, for it
  // to arrive there, so that it can be taken out again.
  void AwaitCutShortEntry();
  // How an erase that did not succeed ended.
  JobEnd EraseEnd() const;
  // After the boot loader refused records: whether it still answers, as the one the job entered
  // (the same platform, and no new challenge of its own since the erase). Only then is the package
  // to blame; otherwise it is a cut, whatever the interface put in the answers it never gave.
  JobEnd RefusedOrCut();
  std::uint32_t ChallengeShown() const;
  bool SecondEcuWanted() const;
  bool BeginTarget();
  bool AwaitTarget();
  // Ends a preparation that has changed nothing in the flash: a target this job brought into its
  // boot loader is taken out of it again.
  bool StopUnchanged(JobEnd end);
  void Finish(int result, JobEnd end);
  bool Cancelled() const { return abort_.load(); }
  // A pause that lets the thread's loop run and ends early when the program closes.
  void Pause(plat::Ms duration, int times);
  // A platform of the table that may be programmed here; accepted when its image is loaded too.
  bool KnownPlatform(int number, bool interfaceOnly) const;
  const FirmwarePlatform* AcceptedPlatform(int number, bool interfaceOnly);

  Settings settings_;
  std::stop_source stop_;  // the program closes
  // Ends the boot-loader waits of the running job's session: Cancel, or closing. Under mutex_.
  std::stop_source waits_;
  TQzComm::BootSession session_;

  mutable std::mutex mutex_;  // orders the job's start against the getters
  std::atomic<int> state_{kUpgradeWaiting};
  std::atomic<int> result_{kUpgradeOk};
  std::atomic<int> progress_{0};
  std::atomic<int> platform_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> abort_{false};
  std::atomic<std::uint16_t> version_{0xFFFF};
  std::atomic<int> target_{0};
  std::atomic<JobEnd> end_{JobEnd::None};
  std::atomic<JobPhase> phase_{JobPhase::Initializing};
  std::atomic<int> linkError_{0};
  std::atomic<int> fileResult_{200};
  std::atomic<int> recordsTaken_{0};
  std::atomic<int> lastRecord_{0};
  bool handling_ = false;       // Handle() is running: nested events from its waits are dropped
  std::string firmwareFolder_;  // under mutex_
  // The current target ran its application when the job began with it, and its flash is as it was.
  bool enteredBootLoader_ = false;
  bool flashUnchanged_ = true;
  bool entryBegun_ = false;          // the handshake (or the interface's entry) went out
  std::uint32_t bootChallenge_ = 0;  // the challenge the boot loader showed once erased

  // The images a run may program: the package read last (for a job with a descriptor, none until a
  // read succeeded), or the table given. Used on the job's thread only.
  std::shared_ptr<const PlatformEntries> images_;
  // The job's own reference to the image it programs.
  const FirmwarePlatform* entry_ = nullptr;
  FirmwareWords image_;
  std::uint32_t nextRecord_ = 0;
  std::uint16_t interfaceVersion_ = 0;
};
