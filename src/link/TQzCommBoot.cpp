// The boot-loader operations: what each sends, how long it waits, and what it gives back. They run
// on the calling thread while it holds the boot-loader session; single frames go out as ECU frames,
// blocks as frame blocks, and the answers come back as the identity frames the poll cycle reads.
//
// An operation reports success only on the boot loader's answer: a flash that was not erased or a
// record that was not programmed must never look done.

#include <algorithm>

#include "link/BootLoaderConstants.h"
#include "link/TQzCommCore.h"

namespace {

using plat::Ms;

constexpr int kChallengeRounds = 100;
constexpr Ms kChallengePause{10};
// A fresh challenge is taken only after seven identity frames in a row (or cleared by a live frame).
constexpr std::int32_t kChallengeIdentityCounter = -3;

constexpr int kHandshakeTries = 25;
constexpr int kHandshakeRounds = 50;
constexpr Ms kHandshakePause{50};

constexpr int kLeaveTries = 10;
constexpr int kLeaveRounds = 10;
constexpr Ms kLeavePause{10};

constexpr int kExpectTries = 50;
constexpr int kExpectPolls = 100;
constexpr int kIdentityTries = 55;
constexpr int kIdentityPolls = 200;
constexpr int kBootModePolls = 100;
constexpr int kBlockRounds = 1000;
constexpr int kMaxBlockFrames = static_cast<int>(usb::kMaxFrameBlockSize / usb::kFrameSize);

// The highest ECU channel with an erase of its own.
constexpr int kLastErasableChannel = 2;

// What the stored identity holds before an identification, so that no answer reads as a signature.
constexpr std::array<std::uint8_t, 8> kNoIdentity = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

void TQzComm::Core::SendBootFrame(int channel, const EcuCommandFrame& frame) {
  Command command(ThreadCommand::SendEcuFrame);
  command.channel = channel;
  command.frame = frame;
  {
    std::lock_guard lock(lock_);
    boot_.identityArrived = false;
    boot_.newIdentity = false;
    command.bootFrameNumber = ++bootFramesNumbered_;
    boot_.frameAwaited = command.bootFrameNumber;
  }
  Post(std::move(command));
}

void TQzComm::Core::NoteBootFrameSent(std::uint64_t number) {
  std::lock_guard lock(lock_);
  boot_.frameSent = std::max(boot_.frameSent, number);
}

std::uint32_t TQzComm::Core::GetBootChallenge(int channel) {
  if (!HoldsBootSession()) return 0;
  if (channel == kInterfaceChannel) return GetSerialNumber(kInterfaceChannel);
  const int state = GetLinkState(channel);
  if (!IsEcuChannel(channel) || (state != kLinkStateOnLine && state != kLinkStateBootMode)) return 0;
  const auto index = static_cast<std::size_t>(channel);
  {
    std::lock_guard lock(lock_);
    boot_.pollTargetPending = true;
    boot_.BootTarget = channel;
    records_[index].identityCounter = kChallengeIdentityCounter;
    // An old challenge must not come back when no answer does.
    records_[index].challenge = 0;
  }
  SendBootFrame(channel, boot::kChallengeRequestFrame);

  bool ended = false;
  for (int round = 0; round < kChallengeRounds; ++round) {
    if (!BootPause(kChallengePause)) {
      ended = true;
      break;
    }
    const int now = GetLinkState(channel);
    if (state == kLinkStateBootMode) {
      // A boot loader always sends identity frames: its challenge is in the next one.
      std::lock_guard lock(lock_);
      if (boot_.identityArrived || now != kLinkStateBootMode) break;
      continue;
    }
    bool pending = false;
    {
      std::lock_guard lock(lock_);
      pending = boot_.pollTargetPending;
    }
    if (!pending || now != kLinkStateOnLine) break;
  }
  std::lock_guard lock(lock_);
  const std::uint32_t challenge = records_[index].challenge;
  boot_.BootTarget = kNoChannel;
  return ended ? 0 : challenge;
}

bool TQzComm::Core::EnterBootMode(int channel) {
  if (!HoldsBootSession()) return false;
  if (channel == kInterfaceChannel) return EnterInterfaceBootMode();
  const int state = GetLinkState(channel);
  if (!IsEcuChannel(channel) || (state != kLinkStateOnLine && state != kLinkStateBootMode)) return false;
  std::uint32_t challenge = 0;
  {
    std::lock_guard lock(lock_);
    EcuNodeRecord& record = records_[static_cast<std::size_t>(channel)];
    boot_.BootTarget = channel;
    // The fourth identity frame in a row after the handshake shows the boot loader.
    record.identityCounter = 0;
    record.identityFlag = false;
    challenge = record.challenge;
  }
  if (challenge == 0) return false;
  const EcuCommandFrame handshake = boot::HandshakeFrame(challenge);
  for (int attempt = 0; attempt < kHandshakeTries; ++attempt) {
    if (GetLinkState(channel) != kLinkStateOnLine) return false;  // the ECU went away: nothing more is sent
    SendBootFrame(channel, handshake);
    for (int round = 0; round < kHandshakeRounds; ++round) {
      if (!BootPause(kHandshakePause)) return false;
      const int now = GetLinkState(channel);
      if (now == kLinkStateBootMode) return true;
      if (now != kLinkStateOnLine) break;
    }
  }
  return false;
}

bool TQzComm::Core::LeaveBootMode(int channel) {
  if (!HoldsBootSession()) return false;
  if (channel == kInterfaceChannel) return LeaveInterfaceBootMode();
  if (!IsEcuChannel(channel)) return false;
  const int state = GetLinkState(channel);
  if (state == kLinkStateOnLine) return true;
  if (state != kLinkStateBootMode) return false;
  for (int attempt = 0; attempt < kLeaveTries; ++attempt) {
    SendBootFrame(channel, boot::kLeaveFrame);
    for (int round = 0; round < kLeaveRounds; ++round) {
      if (!BootPause(kLeavePause)) return false;
      if (GetLinkState(channel) == kLinkStateOnLine) return true;
    }
  }
  return false;
}

bool TQzComm::Core::EraseFlash(int channel) {
  if (!HoldsBootSession()) return false;
  // The interface's boot loader erases as it starts.
  if (channel == kInterfaceChannel) return EnterBootMode(kInterfaceChannel);
  if (channel < 0 || channel > kLastErasableChannel || GetLinkState(channel) != kLinkStateBootMode)
    return false;
  return SendAndExpect(channel, boot::kEraseFrame, boot::kEraseAnswer);
}

bool TQzComm::Core::ProgramRecord(int channel, std::span<const std::uint8_t, 8> record,
                                  std::span<const std::uint8_t, 8> answer) {
  if (!HoldsBootSession()) return false;
  if (GetLinkState(channel) != kLinkStateBootMode) {
    SetLastError(LinkErrorCode::BootModeNotReached);
    return false;
  }
  return SendAndExpect(channel, record, answer);
}

bool TQzComm::Core::WaitBootMode(int channel) {
  if (!HoldsBootSession()) return false;
  for (int round = 0; round < kBootModePolls; ++round) {
    if (GetLinkState(channel) == kLinkStateBootMode) return true;
    ClearPollDone();
    if (!AwaitNextPoll()) break;
  }
  SetLastError(LinkErrorCode::BootModeNotReached);
  return false;
}

bool TQzComm::Core::SendFrames(int channel, std::span<const std::uint8_t> frames,
                               std::span<std::uint8_t> answers, int count) {
  if (!HoldsBootSession() || count < 1 || count > kMaxBlockFrames) return false;
  const std::size_t length = static_cast<std::size_t>(count) * usb::kFrameSize;
  if (frames.size() < length || answers.size() < length) return false;
  if (!WaitBootMode(channel)) return false;

  SetLastError(LinkErrorCode::None);  // the worker records a failed step from here on
  // A boot loader that restarts inside the block (its ECU lost power for a moment) comes back with a
  // fresh challenge, and the channel leaves boot mode meanwhile if the link sees it off.
  const auto challenge = [&] {
    std::lock_guard lock(lock_);
    return IsEcuChannel(channel) ? records_[static_cast<std::size_t>(channel)].challenge : 0u;
  };
  const std::uint32_t challengeBefore = challenge();
  bool leftBootMode = false;
  auto completion = std::make_shared<Completion>();
  PostFrameBlock(channel, frames.first(length), completion);
  const auto state = [&] { return completion->state.load(std::memory_order_acquire); };
  // The answer counts once a poll after it still finds the channel in boot mode: an ECU that lost
  // power inside the block leaves the interface's answer incomplete.
  const auto settled = [&] {  // under the poll lock
    return state() == Completion::Failed || (state() == Completion::Done && polls_ > blockEndPoll_);
  };
  for (int round = 0; round < kBlockRounds; ++round) {
    if (!AwaitNextPoll(settled)) break;
    if (state() == Completion::Failed) {
      // The worker names the step that failed; a block it never ran was dropped with the link.
      std::lock_guard lock(lock_);
      if (lastError_ == LinkErrorCode::None) lastError_ = LinkErrorCode::BootModeLost;
      return false;
    }
    leftBootMode = leftBootMode || GetLinkState(channel) != kLinkStateBootMode;
    if (!WaitBootMode(channel)) {
      SetLastError(LinkErrorCode::BootModeLost);
      return false;
    }
    bool answered = false;
    {
      std::lock_guard lock(pollMutex_);
      answered = settled();
    }
    if (!answered) continue;
    if (leftBootMode || challenge() != challengeBefore) {
      SetLastError(LinkErrorCode::BootLoaderRestarted);
      return false;
    }
    if (TakeFrameBlockAnswer(answers.first(length))) return true;
  }
  std::lock_guard lock(lock_);
  if (lastError_ == LinkErrorCode::None) lastError_ = LinkErrorCode::NoBlockAnswer;
  return false;
}

bool TQzComm::Core::ReadIdentity(int channel, std::span<const std::uint8_t, 8> frame,
                                 std::span<std::uint8_t, 8> answer) {
  // Identity frames come only from the ECU channels.
  if (!HoldsBootSession() || !IsEcuChannel(channel) || GetLinkState(channel) != kLinkStateBootMode)
    return false;
  EcuCommandFrame request{};
  std::copy(frame.begin(), frame.end(), request.begin());
  for (int attempt = 0; attempt < kIdentityTries; ++attempt) {
    {
      std::lock_guard lock(lock_);
      boot_.BootTarget = channel;
      boot_.pollTargetPending = true;
      boot_.lastIdentity = kNoIdentity;
    }
    SendBootFrame(channel, request);
    Post(Command(ThreadCommand::Poll));  // read the answer soon after the frame
    for (int round = 0; round < kIdentityPolls; ++round) {
      if (!AwaitNextPoll() || GetLinkState(channel) != kLinkStateBootMode) return false;
      std::lock_guard lock(lock_);
      boot_.pollTargetPending = true;
      if (boot_.identityArrived) {
        boot_.identityArrived = false;
        std::copy(boot_.lastIdentity.begin(), boot_.lastIdentity.end(), answer.begin());
        return true;
      }
    }
  }
  return false;
}

bool TQzComm::Core::SendAndExpect(int channel, std::span<const std::uint8_t, 8> frame,
                                  std::span<const std::uint8_t, 8> expected) {
  if (!HoldsBootSession() || !IsEcuChannel(channel) || GetLinkState(channel) != kLinkStateBootMode)
    return false;
  SetLastError(LinkErrorCode::None);
  EcuCommandFrame request{};
  std::copy(frame.begin(), frame.end(), request.begin());
  // Whether the boot loader answered at all, for the code a failure leaves.
  bool answered = false;
  for (int attempt = 0; attempt < kExpectTries; ++attempt) {
    {
      std::lock_guard lock(lock_);
      boot_.BootTarget = channel;
      boot_.pollTargetPending = true;
    }
    // The stored identity stays: a boot loader that repeats its last answer is not answering anew.
    SendBootFrame(channel, request);
    Post(Command(ThreadCommand::Poll));
    for (int round = 0; round < kExpectPolls; ++round) {
      if (!AwaitNextPoll()) return false;
      if (GetLinkState(channel) != kLinkStateBootMode) {
        SetLastError(LinkErrorCode::BootModeLost);
        return false;
      }
      std::lock_guard lock(lock_);
      boot_.pollTargetPending = true;
      if (boot_.identityArrived) {
        boot_.identityArrived = false;
        if (std::equal(expected.begin(), expected.end(), boot_.lastIdentity.begin())) return true;
      }
      // A different answer that is not the expected one: send the frame again at once.
      if (boot_.newIdentity) {
        answered = true;
        break;
      }
    }
  }
  SetLastError(answered ? LinkErrorCode::WrongBootAnswer : LinkErrorCode::NoBootAnswer);
  return false;
}
