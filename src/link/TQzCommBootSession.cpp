// The one boot-loader session of a link. The boot fields (target, frame blocks, identity) exist once
// per link, so two callers driving boot loaders at once would take each other's answers; the session
// lets only one thread drive them at a time.

#include "link/TQzCommCore.h"
#include "platform/Log.h"

namespace {

void LogRefusal() {
  plat::Log(plat::kLogLink, plat::LogLevel::Warning,
            "A boot-loader operation was refused: this thread does not hold the boot-loader session.");
}

}  // namespace

std::uint64_t TQzComm::Core::TakeBootSession(std::stop_token stop) {
  std::lock_guard lock(sessionMutex_);
  if (sessionId_ != 0) return 0;
  sessionId_ = ++sessionsTaken_;
  sessionThread_ = std::this_thread::get_id();
  sessionStop_ = std::move(stop);
  return sessionId_;
}

void TQzComm::Core::ReleaseBootSession(std::uint64_t id) {
  {
    std::lock_guard lock(sessionMutex_);
    if (id == 0 || sessionId_ != id) return;
    sessionId_ = 0;
    sessionThread_ = {};
    sessionStop_ = {};
  }
  // The cycle no longer stays on a channel nobody waits for.
  std::lock_guard lock(lock_);
  boot_.pollTargetPending = false;
  boot_.BootTarget = kNoChannel;
}

bool TQzComm::Core::HoldsBootSession() const {
  bool holds = false;
  {
    std::lock_guard lock(sessionMutex_);
    holds = sessionId_ != 0 && sessionThread_ == std::this_thread::get_id();
  }
  if (!holds) LogRefusal();
  return holds;
}

std::stop_token TQzComm::Core::BootCallerStop() const {
  std::lock_guard lock(sessionMutex_);
  if (sessionId_ == 0 || sessionThread_ != std::this_thread::get_id()) return {};
  return sessionStop_;
}

// --- the handle's token: the operations go to the core, which checks that the calling thread holds
// the session; a token that holds nothing has no core to ask and refuses the same way.

TQzComm::BootSession::BootSession(BootSession&& other) noexcept
    : core_(std::move(other.core_)), id_(std::exchange(other.id_, 0)) {}

TQzComm::BootSession& TQzComm::BootSession::operator=(BootSession&& other) noexcept {
  if (this != &other) {
    Release();
    core_ = std::move(other.core_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

TQzComm::BootSession::~BootSession() {
  Release();
}

void TQzComm::BootSession::Release() {
  if (core_) core_->ReleaseBootSession(id_);
  core_.reset();
  id_ = 0;
}

TQzComm::BootSession TQzComm::TakeBootSession(std::stop_token stop) {
  const std::uint64_t id = core_->TakeBootSession(std::move(stop));
  if (id == 0) return {};
  return BootSession(core_, id);
}

TQzComm::Core* TQzComm::BootSession::Held() const {
  if (!core_) LogRefusal();
  return core_.get();
}

std::uint32_t TQzComm::BootSession::GetBootChallenge(int channel) {
  Core* core = Held();
  return core ? core->GetBootChallenge(channel) : 0;
}

bool TQzComm::BootSession::EnterBootMode(int channel) {
  Core* core = Held();
  return core && core->EnterBootMode(channel);
}

bool TQzComm::BootSession::LeaveBootMode(int channel) {
  Core* core = Held();
  return core && core->LeaveBootMode(channel);
}

bool TQzComm::BootSession::EraseFlash(int channel) {
  Core* core = Held();
  return core && core->EraseFlash(channel);
}

bool TQzComm::BootSession::ProgramRecord(int channel, std::span<const std::uint8_t, 8> record,
                                         std::span<const std::uint8_t, 8> answer) {
  Core* core = Held();
  return core && core->ProgramRecord(channel, record, answer);
}

bool TQzComm::BootSession::WaitBootMode(int channel) {
  Core* core = Held();
  return core && core->WaitBootMode(channel);
}

bool TQzComm::BootSession::SendFrames(int channel, std::span<const std::uint8_t> frames,
                                      std::span<std::uint8_t> answers, int count) {
  Core* core = Held();
  return core && core->SendFrames(channel, frames, answers, count);
}

bool TQzComm::BootSession::ReadIdentity(int channel, std::span<const std::uint8_t, 8> frame,
                                        std::span<std::uint8_t, 8> answer) {
  Core* core = Held();
  return core && core->ReadIdentity(channel, frame, answer);
}

bool TQzComm::BootSession::SendAndExpect(int channel, std::span<const std::uint8_t, 8> frame,
                                         std::span<const std::uint8_t, 8> expected) {
  Core* core = Held();
  return core && core->SendAndExpect(channel, frame, expected);
}
