/*
 * Drives the update check one event at a time: Handle dispatches on the current state to a step
 * that does one unit of work. That step moves on through SetState, or goes to Fail, which arms the
 * retry countdown and waits. The information file and the installer arrive one chunk per tick. The
 * installer is written into a part file and digested as it comes, then committed once its check
 * value matches. Status and outcome fields are shared with other threads under lock_, the
 * countdown under its own lock, and abort_ with the libcurl client.
 */
#include "upgrade/UpdateCheckMachine.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "upgrade/CurlHttpClient.h"
#include "upgrade/DownloadFolder.h"
#include "upgrade/VerifiedInstaller.h"

// Example: 50 of 200 bytes gives 25; more bytes than the size still gives 100.
int ProgressPercent(std::uint64_t bytes, std::uint64_t size) {
  if (size == 0) return 0;
  return static_cast<int>(std::min<std::uint64_t>(100, bytes * 100 / size));
}

UpdateCheckMachine::UpdateCheckMachine(UpdateCheckSettings settings) : settings_(std::move(settings)) {}

UpdateCheckMachine::~UpdateCheckMachine() {
  CloseAll();
}

void UpdateCheckMachine::Handle(int event) {
  if (event < kUpdateTick || event > kUpdateCancel) return;
  const int state = GetStatus().state;
  // States up to Downloading, Waiting included, withdraw a ready installer; VerifyingCached and
  // Done keep it.
  if (state <= kUpdateDownloading) {
    std::lock_guard lock(lock_);
    updateReady_ = false;
  }
  switch (state) {
    case kUpdateConnecting:
      Connect();
      break;
    case kUpdateReadingInfo:
      if (event == kUpdateTick) ReadInfo();
      if (event == kUpdateCancel) CancelToDone();
      break;
    case kUpdateWaiting:
      if (event == kUpdateProceed) confirmed_ = true;
      if (event == kUpdateRetry || event == kUpdateProceed) SetState(kUpdateConnecting, kUpdateNoFailure, 0);
      break;
    case kUpdateOpeningDownload:
      OpenDownload();
      break;
    case kUpdateDownloading:
      if (event == kUpdateTick) Download();
      if (event == kUpdateCancel) CancelToDone();
      break;
    case kUpdateVerifyingCached:
      if (event == kUpdateTick) VerifyCached();
      if (event == kUpdateCancel) CancelToDone();
      break;
    case kUpdateDone:
      if (event == kUpdateProceed) {
        confirmed_ = true;
        SetState(kUpdateConnecting, kUpdateNoFailure, 0);
      }
      break;
  }
  // A cancel is spent once it has been handled, whatever the state made of it.
  if (event == kUpdateCancel && !stopping_) abort_->store(false);
}

std::unique_ptr<HttpClient> UpdateCheckMachine::MakeClient() {
  // A cancel left over from an earlier transfer is cleared so it cannot end this one; after a stop
  // request the flag stays set.
  if (!stopping_) abort_->store(false);
  if (settings_.makeClient) return settings_.makeClient();
  HttpClientSettings http;
  http.agent = settings_.agent;
  http.authorityFile = settings_.authorityFile;
  http.maxBodyBytes = settings_.installerCap;
  http.cancel = abort_;
  return std::make_unique<CurlHttpClient>(std::move(http));
}

void UpdateCheckMachine::CloseClient() {
  if (client_) client_->Close();
  client_.reset();
}

void UpdateCheckMachine::CloseAll() {
  CloseClient();
  // A part file holds an unverified download and is discarded; a cached installer being verified
  // is only closed.
  if (file_ >= 0) {
    if (fileIsPart_)
      DiscardPartFile(file_, localPath_);
    else
      ::close(file_);
  }
  file_ = -1;
  fileIsPart_ = false;
}

bool UpdateCheckMachine::CancelAsked() {
  if (!abort_->load() || stopping_) return false;
  CancelToDone();
  return true;
}

void UpdateCheckMachine::Connect() {
  info_.clear();
  client_ = MakeClient();
  if (!client_) return Fail(kUpdateOpenFailed);
  // A configured address that cannot be opened, whatever the reason, leads to the built-in one.
  if (!client_->Open(settings_.configuredUrl) && !client_->Open(settings_.builtInUrl))
    return Fail(kUpdateOpenFailed);
  SetState(kUpdateReadingInfo, kUpdateNoFailure, 0);
}

void UpdateCheckMachine::ReadInfo() {
  char chunk[kInfoChunk];
  // A read of 0 bytes marks the end of the file; a negative count, or no client, is an error.
  const std::int64_t count = client_ ? client_->Read(chunk, sizeof chunk) : -1;
  if (count < 0) {
    if (!CancelAsked()) Fail(kUpdateInfoUnreadable);
    return;
  }
  // Example: with 31,500 bytes held, a full 512-byte chunk would reach 32,012, above kInfoLimit,
  // and the check fails.
  if (info_.size() + static_cast<std::size_t>(count) > kInfoLimit) return Fail(kUpdateInfoUnreadable);
  info_.append(chunk, static_cast<std::size_t>(count));
  if (count > 0) return;
  CloseClient();
  SetState(kUpdateReadingInfo, kUpdateNoFailure, 0);
  // Invalid information and an offer that is not newer both wait with kUpdateNoFailure before
  // asking again.
  if (!ParseInfo()) return Fail(kUpdateNoFailure);
  // Without its private folder nothing is looked for or written: the installer cannot be kept.
  if (!PreparePrivateFolder(settings_.downloadFolder)) return Fail(kUpdateFileFailed);
  // An installer already in the folder is verified instead of downloaded, unless the user
  // confirmed, which always fetches it again.
  if (!confirmed_ && NameExists(localPath_)) {
    file_ = OpenExistingFile(localPath_);
    fileIsPart_ = false;
    if (file_ < 0) {
      RemoveFile(localPath_);
      return Fail(kUpdateCachedFailed);
    }
    md5_.Reset();
    SetState(kUpdateVerifyingCached, kUpdateNoFailure, 0);
    return;
  }
  SetState(kUpdateOpeningDownload, kUpdateNoFailure, 0);
}

bool UpdateCheckMachine::ParseInfo() {
  if (info_.empty()) return false;
  parsed_ = ParseUpdateInfo(info_);
  if (!parsed_) return false;
  localPath_ = settings_.downloadFolder / parsed_->installerName;
  {
    std::lock_guard lock(lock_);
    newVersionText_ = parsed_->versionText;
    size_ = parsed_->installerSize;
  }
  return IsNewerVersion(parsed_->versionText, settings_.ownVersion);
}

void UpdateCheckMachine::OpenDownload() {
  client_ = MakeClient();
  if (!client_) return Fail(kUpdateOpenFailed);
  if (!parsed_ || !client_->Open(parsed_->installerUrl)) return Fail(kUpdateOpenFailed);
  // The installer goes to a part file first; only a verified download is committed under
  // localPath_.
  file_ = CreatePartFile(localPath_);
  if (file_ < 0) return Fail(kUpdateFileFailed);
  fileIsPart_ = true;
  md5_.Reset();
  SetState(kUpdateDownloading, kUpdateNoFailure, 0);
}

void UpdateCheckMachine::Download() {
  std::vector<char> chunk(kInstallerChunk);
  const std::int64_t count = client_ ? client_->Read(chunk.data(), chunk.size()) : -1;
  if (count < 0) {
    if (!CancelAsked()) Fail(kUpdateReadFailed);
    return;
  }
  if (count > 0) {
    md5_.Add(chunk.data(), static_cast<std::size_t>(count));
    if (!WriteAll(file_, chunk.data(), static_cast<std::size_t>(count))) return Fail(kUpdateFileFailed);
    std::lock_guard lock(lock_);
    bytes_ += static_cast<std::uint64_t>(count);
    return;
  }
  CloseClient();
  // The digest also covers the version, the address and the build's check word, so the same bytes
  // under another offer give another value.
  AddCheckTrailer(md5_, parsed_->versionText, parsed_->installerUrl, settings_.checkWord);
  if (!CheckValueMatches(md5_.FinishHex(), parsed_->checkValue)) return Fail(kUpdateCheckFailed);
  // file_ and the part flag are cleared first, so Fail's CloseAll does not touch the descriptor
  // handed to CommitPartFile.
  const int file = file_;
  file_ = -1;
  fileIsPart_ = false;
  if (!CommitPartFile(file, localPath_)) return Fail(kUpdateFileFailed);
  RememberVerifiedInstaller({localPath_.string(), parsed_->versionText, parsed_->installerUrl,
                             parsed_->checkValue, settings_.checkWord});
  std::uint64_t bytes = 0;
  {
    std::lock_guard lock(lock_);
    installerFile_ = localPath_.string();
    updateReady_ = true;
    bytes = bytes_;
  }
  SetState(kUpdateDone, kUpdateNoFailure, bytes);
}

void UpdateCheckMachine::VerifyCached() {
  std::vector<char> piece(kInstallerChunk);
  // Up to 50 pieces of 64 KiB, 3,276,800 bytes, per tick, so a large cached installer is checked
  // over several ticks.
  for (int i = 0; i < kCachedPiecesPerTick; ++i) {
    const ssize_t count = ::read(file_, piece.data(), piece.size());
    if (count < 0) {
      CloseAll();
      RemoveFile(localPath_);
      return Fail(kUpdateCachedFailed);
    }
    if (count == 0) {
      CloseAll();
      AddCheckTrailer(md5_, parsed_->versionText, parsed_->installerUrl, settings_.checkWord);
      if (!CheckValueMatches(md5_.FinishHex(), parsed_->checkValue)) {
        RemoveFile(localPath_);
        return Fail(kUpdateCachedFailed);
      }
      std::uint64_t bytes = 0;
      int result = 0;
      {
        std::lock_guard lock(lock_);
        bytes = bytes_;
        result = result_;
      }
      SetState(kUpdateDone, result, bytes);
      return;
    }
    md5_.Add(piece.data(), static_cast<std::size_t>(count));
    std::lock_guard lock(lock_);
    bytes_ += static_cast<std::uint64_t>(count);
  }
}

void UpdateCheckMachine::Fail(int result) {
  // Every failure closes the connection and any open file and arms the retry countdown; confirmed_
  // is reset, so the next round may verify a cached installer again.
  CloseAll();
  ArmCountdown(settings_.retryDelayMs);
  info_.clear();
  confirmed_ = false;
  SetState(kUpdateWaiting, result, 0);
}

void UpdateCheckMachine::CancelToDone() {
  // Fail does the closing; clearing the countdown afterwards means no retry event comes, so the
  // check stays Done until Proceed.
  Fail(kUpdateCancelled);
  ClearCountdown();
  SetState(kUpdateDone, kUpdateCancelled, 0);
}

void UpdateCheckMachine::SetState(int state, int result, std::uint64_t bytes) {
  std::lock_guard lock(lock_);
  state_ = state;
  result_ = result;
  bytes_ = bytes;
}

UpdateStatus UpdateCheckMachine::GetStatus() const {
  std::lock_guard lock(lock_);
  return {state_, result_, ProgressPercent(bytes_, size_)};
}

bool UpdateCheckMachine::UpdateReady() const {
  std::lock_guard lock(lock_);
  return updateReady_;
}

void UpdateCheckMachine::ClearUpdateReady() {
  std::lock_guard lock(lock_);
  updateReady_ = false;
}

std::string UpdateCheckMachine::InstallerFile() const {
  std::lock_guard lock(lock_);
  return installerFile_;
}

std::string UpdateCheckMachine::NewVersionText() const {
  std::lock_guard lock(lock_);
  return newVersionText_;
}

void UpdateCheckMachine::ArmCountdown(int delayMs) {
  std::lock_guard lock(countdownLock_);
  // Example: 60000 ms gives 240 ticks of 250 ms; any delay below 250 ms still gives 1 tick.
  countdown_ = std::max(1, delayMs / kTickMs);
}

void UpdateCheckMachine::ClearCountdown() {
  std::lock_guard lock(countdownLock_);
  countdown_ = 0;
}

int UpdateCheckMachine::CountdownTicks() const {
  std::lock_guard lock(countdownLock_);
  return countdown_;
}

bool UpdateCheckMachine::CountDown() {
  std::lock_guard lock(countdownLock_);
  // True only on the step from 1 to 0; a countdown already at 0 stays there and returns false.
  return countdown_ > 0 && --countdown_ == 0;
}

void UpdateCheckMachine::AbortTransfer(bool forStop) {
  if (forStop) {
    // stopping_ keeps MakeClient and Handle from clearing the flag again, so every later libcurl
    // transfer gives up too.
    stopping_ = true;
    abort_->store(true);
    return;
  }
  const int state = GetStatus().state;
  // A plain cancel sets the flag only in the states whose Handle branch turns the cancel into
  // CancelToDone.
  if (state == kUpdateReadingInfo || state == kUpdateDownloading || state == kUpdateVerifyingCached)
    abort_->store(true);
}
