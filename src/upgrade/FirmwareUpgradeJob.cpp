#include "upgrade/FirmwareUpgradeJob.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <span>
#include <vector>

#include "link/LiveWords.h"
#include "link/usb/UsbRequests.h"
#include "platform/EventLoop.h"
#include "upgrade/IdentifyBootPlatform.h"
#include "upgrade/UpgradeDescriptor.h"

namespace {

constexpr int kBlockRecords = 128;
constexpr int kBlockSends = 30;
constexpr int kChallengeTries = 5;
constexpr std::uint16_t kFirstBlockVersion = 0x103;
constexpr std::uint16_t kFirstSecondEcuVersion = 0x122;
constexpr std::int16_t kFirstSecondEcuFirmware = 0x185;
constexpr std::size_t kRecordWords = 4;
// How long a target that a cancelled entry left on its way is waited for: an ECU takes a handshake
// within one of the link's handshake tries, the interface is back on the bus in its boot loader
// within seconds.
constexpr plat::Ms kEntrySettleEcu{2500};
constexpr plat::Ms kEntrySettleInterface{10000};
constexpr plat::Ms kEntrySettleStep{50};

// The links a job drives now; a second job on the same link is refused at its start.
std::mutex claimsMutex;
std::set<const TQzComm*> claimedLinks;

bool ClaimLink(const TQzComm* link) {
  std::lock_guard lock(claimsMutex);
  return claimedLinks.insert(link).second;
}
void ReleaseLink(const TQzComm* link) {
  std::lock_guard lock(claimsMutex);
  claimedLinks.erase(link);
}

}  // namespace

FirmwareUpgradeJob::FirmwareUpgradeJob(Settings settings)
    : settings_(std::move(settings)), firmwareFolder_(settings_.firmwareFolder) {
  if (!settings_.table)
    settings_.table = std::shared_ptr<PlatformEntries>(&PlatformTable, [](PlatformEntries*) {});
  if (settings_.descriptorName.empty()) {
    images_ = settings_.table;
    state_ = kUpgradeIdle;
  }
}

FirmwareUpgradeJob::~FirmwareUpgradeJob() {
  if (running_ && settings_.link) ReleaseLink(settings_.link);
}

void FirmwareUpgradeJob::Handle(int event) {
  if (handling_) return;  // an event that came while a step waited is lost, as a queued one would be
  handling_ = true;
  switch (state_.load()) {
    case kUpgradeWaiting:
      if (event == kEventDelayElapsed) {
        const bool loaded = LoadFiles();
        std::lock_guard lock(mutex_);
        result_ = loaded ? kUpgradeOk : kUpgradeNoFile;
        state_ = kUpgradeIdle;
      }
      break;
    case kUpgradeIdle:
      if (event == kEventStart && running_)
        RunStart();
      else if (event == kEventReload && !running_ && !settings_.descriptorName.empty())
        LoadFiles();
      break;
    case kUpgradeRecords:
    case kUpgradeBlocks:
      if (event == kEventAbort) {
        FinishCancelled();
      } else if (event == kEventTick) {
        if (state_ == kUpgradeRecords)
          ProgramNextRecord();
        else
          ProgramNextBlock();
        if (running_ && abort_) FinishCancelled();
      }
      break;
  }
  handling_ = false;
}

bool FirmwareUpgradeJob::LoadFiles() {
  std::string folder;
  {
    std::lock_guard lock(mutex_);
    folder = firmwareFolder_;
  }
  const auto fail = [this](int result) {
    images_.reset();
    fileResult_ = result;
    version_ = 0;
    return false;
  };
  const auto text = ReadDescriptorFile(folder + "/" + settings_.descriptorName);
  if (!text) return fail(kFileCannotOpen);
  const auto descriptor = ParseDescriptor(*text, folder);
  if (!descriptor) return fail(kPackageSectionBad);  // a malformed descriptor reads as a damaged file
  // The package's images alone: a platform it lacks has no firmware, whatever an earlier package held.
  std::shared_ptr<PlatformEntries> images = CopyPlatformEntries(*settings_.table);
  const int loaded = LoadFirmwarePackage(descriptor->packagePath, *images);
  if (loaded != kFileOk) return fail(loaded);
  images_ = std::move(images);
  fileResult_ = kFileOk;
  version_ = descriptor->version;
  return true;
}

void FirmwareUpgradeJob::SetFirmwareFolder(std::string folder) {
  std::lock_guard lock(mutex_);
  firmwareFolder_ = std::move(folder);
}

bool FirmwareUpgradeJob::Start(int target) {
  std::lock_guard lock(mutex_);
  if (state_ != kUpgradeIdle || running_) return false;
  if (settings_.link && !ClaimLink(settings_.link)) {
    end_ = JobEnd::LinkBusy;
    return false;
  }
  target_ = target;
  platform_ = 0;
  progress_ = 0;
  result_ = kUpgradeOk;
  recordsTaken_ = 0;
  linkError_ = 0;
  end_ = JobEnd::None;
  phase_ = JobPhase::Initializing;
  abort_ = false;
  waits_ = std::stop_source();
  running_ = true;
  return true;
}

void FirmwareUpgradeJob::Abort() {
  std::lock_guard lock(mutex_);
  abort_ = true;
  waits_.request_stop();
}

void FirmwareUpgradeJob::RequestStop() {
  stop_.request_stop();
  Abort();
}

UpgradeStatus FirmwareUpgradeJob::GetStatus() const {
  std::lock_guard lock(mutex_);
  return {state_.load(), result_.load(), progress_.load()};
}

void FirmwareUpgradeJob::Pause(plat::Ms duration, int times) {
  for (int i = 0; i < times && !stop_.stop_requested(); ++i) plat::pumpingSleep(duration);
}

void FirmwareUpgradeJob::RunStart() {
  if (!settings_.link) {
    Finish(kUpgradeNoLink, JobEnd::NotConnected);
    return;
  }
  // The files as the folder holds them now: a good package copied over a damaged one is taken, and
  // one gone or damaged since the last read is refused before anything is sent.
  if (!settings_.descriptorName.empty() && !LoadFiles()) {
    Finish(kUpgradeNoFile, JobEnd::BadFile);
    return;
  }
  std::stop_token waits;
  {
    std::lock_guard lock(mutex_);
    waits = waits_.get_token();
  }
  session_ = settings_.link->TakeBootSession(waits);
  if (!session_) {
    Finish(kUpgradePrepareFailed, JobEnd::LinkBusy);
    return;
  }
  Pause(plat::Ms(25), 20);
  if (!BeginTarget()) return;
  interfaceVersion_ = settings_.link->GetInterfaceVersion();
  const bool blocks = interfaceVersion_ >= kFirstBlockVersion ||
                      (interfaceVersion_ == usb::kVersionBootLoader && target_ == usb::kInterfaceTarget);
  state_ = blocks ? kUpgradeBlocks : kUpgradeRecords;
}

// Prepares the current target and takes its image; on failure the job ends.
bool FirmwareUpgradeJob::BeginTarget() {
  phase_ = JobPhase::Initializing;
  if (!PrepareTarget()) {
    if (end_ == JobEnd::None) end_ = JobEnd::EnterFailed;
    const bool cancelled = end_ == JobEnd::Cancelled || end_ == JobEnd::CancelledInBootLoader;
    Finish(cancelled      ? kUpgradeAborted
           : target_ == 1 ? kUpgradeSecondEcuFailed
                          : kUpgradePrepareFailed,
           end_.load());
    return false;
  }
  bootChallenge_ = ChallengeShown();
  phase_ = JobPhase::Programming;
  nextRecord_ = 0;
  recordsTaken_ = 0;
  lastRecord_ = static_cast<int>(entry_->RecordCount() - 1);
  return true;
}

bool FirmwareUpgradeJob::KnownPlatform(int number, bool interfaceOnly) const {
  if (number < 0 || number > 255 || (interfaceOnly && !IsInterfacePlatform(number))) return false;
  return (*settings_.table)[static_cast<std::size_t>(number)].IsRealPlatform();
}

const FirmwarePlatform* FirmwareUpgradeJob::AcceptedPlatform(int number, bool interfaceOnly) {
  if (!KnownPlatform(number, interfaceOnly)) return nullptr;
  if (!images_) return nullptr;
  const FirmwarePlatform& platform = (*settings_.table)[static_cast<std::size_t>(number)];
  image_ = TakeFirmwareImage(*images_, number);
  if (!image_ || image_->size() < kRecordWords * platform.RecordCount()) return nullptr;
  return &platform;
}

std::uint32_t FirmwareUpgradeJob::GetBootChallenge(int unit) {
  return session_.GetBootChallenge(unit);
}

// A link that closed a moment ago (after a failed block, say) opens again within seconds: a job
// started meanwhile waits for it rather than ending without having sent anything.
bool FirmwareUpgradeJob::AwaitTarget() {
  constexpr plat::Ms kReopenStep{100};
  constexpr int kReopenSteps = 60;
  for (int step = 0;; ++step) {
    const int state = settings_.link->GetLinkState(target_);
    if (state == kLinkStateOnLine || state == kLinkStateBootMode) return true;
    if (state != kLinkStateOffLine || step == kReopenSteps || Cancelled() || stop_.stop_requested())
      return false;
    Pause(kReopenStep, 1);
  }
}

bool FirmwareUpgradeJob::PrepareTarget() {
  TQzComm& link = *settings_.link;
  const int target = target_;
  enteredBootLoader_ = false;
  flashUnchanged_ = true;
  entryBegun_ = false;
  if (!AwaitTarget()) {
    end_ = Cancelled() ? JobEnd::Cancelled : JobEnd::NotConnected;
    return false;
  }
  // Stopped before the erase, the flash is as it was: a target that ran its application is taken
  // out of the boot loader this job brought it into. One that was in its boot loader already may
  // hold a half-written image, and stays there for a second run.
  enteredBootLoader_ = link.GetLinkState(target) == kLinkStateOnLine;
  if (target == usb::kInterfaceTarget) {
    std::array<std::uint8_t, usb::kInterfaceInfoSize> info{};
    link.GetInterfaceInfo(info);
    const int number = info[2] | (info[3] << 8);
    if (!AcceptedPlatform(number, true)) {
      end_ = KnownPlatform(number, true) ? JobEnd::NoFirmware : JobEnd::NotAccepted;
      return false;
    }
  }
  // A Cancel ends every wait of the link at once: each step that comes back empty-handed asks first
  // whether that was the reason.
  if (Cancelled()) return StopUnchanged(JobEnd::Cancelled);
  std::uint32_t challenge = 0;
  for (int i = 0; i < kChallengeTries && challenge == 0 && !Cancelled(); ++i)
    challenge = GetBootChallenge(target);
  if (Cancelled()) return StopUnchanged(JobEnd::Cancelled);
  if (challenge == 0) return StopUnchanged(JobEnd::NoChallenge);
  entryBegun_ = true;
  const bool entered = session_.EnterBootMode(target);
  if (Cancelled()) return StopUnchanged(JobEnd::Cancelled);
  if (!entered) return StopUnchanged(JobEnd::EnterFailed);
  const int found = IdentifyBootPlatform(link, session_, target, *settings_.table, plat::Ms(100));
  if (Cancelled()) return StopUnchanged(JobEnd::Cancelled);
  platform_ = found;
  entry_ = AcceptedPlatform(found, target == usb::kInterfaceTarget);
  if (!entry_)
    return StopUnchanged(KnownPlatform(found, target == usb::kInterfaceTarget) ? JobEnd::NoFirmware
                                                                               : JobEnd::NotIdentified);
  phase_ = JobPhase::Erasing;
  // The interface's boot loader erases its flash when the first block comes.
  if (target != usb::kInterfaceTarget) flashUnchanged_ = false;
  if (!session_.EraseFlash(target)) {
    if (flashUnchanged_ && Cancelled()) return StopUnchanged(JobEnd::Cancelled);
    end_ = flashUnchanged_ ? JobEnd::EraseFailed : EraseEnd();
    return false;
  }
  return true;
}

JobEnd FirmwareUpgradeJob::EraseEnd() const {
  if (Cancelled()) return JobEnd::CancelledInBootLoader;
  // The erase went out, so the flash may be erased whatever came back: only a boot loader that
  // stayed and answered it wrongly failed the erase itself. Otherwise the target waits in its boot
  // loader (or, unplugged, for its return) for a second run.
  const bool answeredWrongly = settings_.link->GetLastError() == LinkErrorCode::WrongBootAnswer &&
                               settings_.link->GetLinkState(target_) == kLinkStateBootMode;
  return answeredWrongly ? JobEnd::EraseFailed : JobEnd::EraseCut;
}

bool FirmwareUpgradeJob::StopUnchanged(JobEnd end) {
  if (end == JobEnd::Cancelled) {
    ResumeAfterCancel();
    if (enteredBootLoader_ && entryBegun_) AwaitCutShortEntry();
  }
  const int state = settings_.link->GetLinkState(target_);
  // A target that went away meanwhile: whatever the step reported, nothing reached its flash.
  end_ = end != JobEnd::Cancelled && state != kLinkStateOnLine && state != kLinkStateBootMode ? JobEnd::Lost
                                                                                              : end;
  if (enteredBootLoader_) session_.LeaveBootMode(target_);
  return false;
}

void FirmwareUpgradeJob::ResumeAfterCancel() {
  session_.Release();
  session_ = settings_.link->TakeBootSession(stop_.get_token());
}

void FirmwareUpgradeJob::AwaitCutShortEntry() {
  const plat::Ms limit = target_ == usb::kInterfaceTarget ? kEntrySettleInterface : kEntrySettleEcu;
  for (plat::Ms waited{0}; waited < limit && !stop_.stop_requested(); waited += kEntrySettleStep) {
    if (settings_.link->GetLinkState(target_) == kLinkStateBootMode) return;
    Pause(kEntrySettleStep, 1);
  }
}

std::uint32_t FirmwareUpgradeJob::ChallengeShown() const {
  const int target = target_;
  std::uint32_t challenge = 0;
  if (target < 0 || target >= kEcuChannels) return challenge;
  settings_.link->WithBootExchange(
      [&](TQzComm::BootExchange&, std::span<EcuNodeRecord, kEcuChannels> records) {
        challenge = records[static_cast<std::size_t>(target)].challenge;
      });
  return challenge;
}

JobEnd FirmwareUpgradeJob::RefusedOrCut() {
  TQzComm& link = *settings_.link;
  if (link.GetLinkState(target_) != kLinkStateBootMode || ChallengeShown() != bootChallenge_)
    return JobEnd::RecordFailed;
  const int found = IdentifyBootPlatform(link, session_, target_, *settings_.table, plat::Ms(100));
  if (Cancelled()) return JobEnd::CancelledInBootLoader;
  return found == platform_ ? JobEnd::RecordRefused : JobEnd::Unanswered;
}

void FirmwareUpgradeJob::ProgramNextRecord() {
  const int lastRecord = lastRecord_;
  const std::uint32_t* words = image_->data() + kRecordWords * nextRecord_;
  std::array<std::uint8_t, 8> frame{};
  std::array<std::uint8_t, 8> answer{};
  std::memcpy(frame.data(), words,
              8);  // the words in the machine's byte order, as the boot loader takes them
  std::memcpy(answer.data(), words + 2, 8);
  flashUnchanged_ = false;
  if (!session_.ProgramRecord(target_, frame, answer)) {
    if (Cancelled()) {
      FinishCancelled();
      return;
    }
    // Only answers that came and differ may refuse the record; silence or a lost target is a cut.
    const LinkErrorCode why = settings_.link->GetLastError();
    const JobEnd end = why == LinkErrorCode::WrongBootAnswer ? RefusedOrCut()
                       : why == LinkErrorCode::NoBootAnswer  ? JobEnd::Unanswered
                                                             : JobEnd::RecordFailed;
    Finish(end == JobEnd::CancelledInBootLoader ? kUpgradeAborted : kUpgradeProgramFailed, end);
    return;
  }
  ++nextRecord_;
  recordsTaken_ = static_cast<int>(nextRecord_);
  progress_ =
      lastRecord > 0 ? static_cast<int>(nextRecord_ * 100 / static_cast<std::uint32_t>(lastRecord)) : 100;
  if (static_cast<int>(nextRecord_) > lastRecord) {
    // The new firmware starts at once rather than the ECU waiting in its boot loader.
    if (!session_.LeaveBootMode(target_))
      Finish(kUpgradeProgramFailed, JobEnd::LeaveFailed);
    else
      Finish(kUpgradeOk, JobEnd::Succeeded);
  }
}

void FirmwareUpgradeJob::ProgramNextBlock() {
  const auto recordCount = static_cast<std::uint32_t>(lastRecord_ + 1);
  const std::uint32_t count = std::min<std::uint32_t>(kBlockRecords, recordCount - nextRecord_);
  std::vector<std::uint8_t> frames(8 * count);
  std::vector<std::uint8_t> expected(8 * count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t* words = image_->data() + kRecordWords * (nextRecord_ + i);
    std::memcpy(frames.data() + 8 * i, words, 8);
    std::memcpy(expected.data() + 8 * i, words + 2, 8);
  }
  nextRecord_ += count;
  recordsTaken_ = static_cast<int>(nextRecord_);
  std::vector<std::uint8_t> answers(8 * count);
  flashUnchanged_ = false;
  bool matched = false;
  for (int send = 0; send < kBlockSends && !matched; ++send) {
    if (send > 0) Pause(plat::Ms(1), 1);
    const bool answered = session_.SendFrames(target_, frames, answers, static_cast<int>(count));
    if (Cancelled()) {
      FinishCancelled();
      return;
    }
    if (!answered) {
      linkError_ = static_cast<int>(settings_.link->GetLastError());
      Finish(kUpgradeProgramFailed, JobEnd::BlockFailed);
      return;
    }
    matched = answers == expected;
  }
  if (!matched) {
    // What the answers of a block hold where the boot loader gave none is the interface's choice:
    // the boot loader itself is asked whether it is still there.
    linkError_ = static_cast<int>(settings_.link->GetLastError());
    const JobEnd end = RefusedOrCut();
    Finish(end == JobEnd::CancelledInBootLoader ? kUpgradeAborted : kUpgradeProgramFailed, end);
    return;
  }
  const int lastRecord = lastRecord_;
  progress_ =
      lastRecord > 0 ? static_cast<int>(nextRecord_ * 100 / static_cast<std::uint32_t>(lastRecord)) : 100;
  if (static_cast<int>(nextRecord_) > lastRecord) AfterLastRecord();
}

bool FirmwareUpgradeJob::SecondEcuWanted() const {
  TQzComm& link = *settings_.link;
  if (target_ != 0 || interfaceVersion_ < kFirstSecondEcuVersion) return false;
  const int state = link.GetLinkState(1);
  return state == kLinkStateBootMode ||
         (state == kLinkStateOnLine && link.GetSecondVidWord(kVidFirmwareVersion) >= kFirstSecondEcuFirmware);
}

void FirmwareUpgradeJob::AfterLastRecord() {
  if (!session_.LeaveBootMode(target_)) {
    if (Cancelled()) {
      FinishCancelled();
      return;
    }
    Finish(kUpgradeProgramFailed, JobEnd::LeaveFailed);
    return;
  }
  if (!SecondEcuWanted()) {
    Finish(kUpgradeOk, JobEnd::Succeeded);
    return;
  }
  Pause(plat::Ms(100), 10);
  target_ = 1;
  BeginTarget();
}

// Before anything reached the flash, a cancel leaves the boot loader the job entered; after that,
// the target waits there for a second run.
void FirmwareUpgradeJob::FinishCancelled() {
  ResumeAfterCancel();
  if (flashUnchanged_ && enteredBootLoader_) session_.LeaveBootMode(target_);
  Finish(kUpgradeAborted, flashUnchanged_ ? JobEnd::Cancelled : JobEnd::CancelledInBootLoader);
}

void FirmwareUpgradeJob::Finish(int result, JobEnd end) {
  image_.reset();
  entry_ = nullptr;
  session_.Release();
  std::lock_guard lock(mutex_);
  end_ = end;
  result_ = result;
  state_ = kUpgradeIdle;
  if (running_ && settings_.link) ReleaseLink(settings_.link);
  running_ = false;
}
