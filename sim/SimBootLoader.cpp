/*
 * Implements the simulated boot loader's frame handling. act() classifies each frame as a
 * challenge request, handshake, leave, injected wrong answer, erase or record, and returns an
 * answer plus any effect on the device. takeFrame() queues single-frame answers in pending_, and
 * identityBytes() moves them into the answer register as live reads happen. takeBlockFrame()
 * returns each answer directly instead. The one-shot faults in `faults` are consumed as they fire:
 * power loss goes back to None, and wrong answers count up in `given`.
 */
#include "sim/SimBootLoader.h"

#include <algorithm>

#include "link/BootLoaderConstants.h"
#include "link/usb/ByteOrder.h"
#include "sim/SimPlatforms.h"

namespace sim {

void SimBootLoader::start(int platform) {
  // For example, a platform of 300 becomes kSimPlatformCount - 1.
  platform_ = std::clamp(platform, 0, kSimPlatformCount - 1);
  challenge_ = challenges.take();
  pending_.clear();
  // Fills the register, so the first live read after entry already shows the signature.
  register_ = signature();
}

BootAnswer SimBootLoader::signature() const {
  switch (faults.signature) {
    case BootFaults::Signature::Unknown:
      return kUnknownBootSignature;
    case BootFaults::Signature::EntryZero:
      return SimPlatformOf(0).signature;
    case BootFaults::Signature::Own:
      break;
  }
  return SimPlatformOf(platform_).signature;
}

std::optional<BootAnswer> SimBootLoader::wrongAnswerFor(const BootFrame& frame, const SimFlash& flash) {
  if (!faults.wrongAnswer) return std::nullopt;
  BootFaults::WrongAnswer& wrong = *faults.wrongAnswer;
  BootAnswer right;
  if (wrong.erase) {
    // In erase mode only the exact erase frame is answered wrongly; every other frame goes on to
    // normal handling.
    if (frame != boot::kEraseFrame) return std::nullopt;
    right = boot::kEraseAnswer;
  } else {
    const RecordWord record = ReadRecordFrame(frame);
    // Words are 4 bytes apart: record 2 matches firstWordAddress() + 8.
    if (record.address != flash.firstWordAddress() + 4 * static_cast<std::uint32_t>(wrong.record))
      return std::nullopt;
    right = MakeBootRecord(record.address, record.data).answer;
  }
  // With times == -1 there is no limit; otherwise the fault stops after `times` wrong answers.
  if (wrong.times >= 0 && wrong.given >= wrong.times) return std::nullopt;
  ++wrong.given;
  // Flips bytes 4-7 of the correct answer. The fixed mask flips every bit; `varying` XORs with the
  // count 1, 2, 3, ..., so each wrong answer differs from the last.
  const std::uint32_t mask = wrong.varying ? static_cast<std::uint32_t>(wrong.given) : 0xFFFFFFFF;
  usb::PutLe32(right.data() + 4, usb::Le32(right.data() + 4) ^ mask);
  return right;
}

SimBootLoader::Outcome SimBootLoader::act(const BootFrame& frame, SimFlash& flash) {
  // Gives a fresh challenge but no answer, so the register keeps its value.
  if (frame == boot::kChallengeRequestFrame) {
    challenge_ = challenges.take();
    return {};
  }
  if (frame == boot::HandshakeFrame(challenge_)) return {signature()};
  if (frame == boot::kLeaveFrame) {
    // The image must be intact unless startIncompleteImage is set; otherwise, or with refuseLeave,
    // the refusal answer goes out.
    if (!faults.refuseLeave && (flash.intact() || faults.startIncompleteImage))
      return {std::nullopt, Effect::StartApplication};
    return {boot::kRefusedAnswer};
  }
  // A wrong answer stands for a frame the boot loader did not manage to act on.
  if (auto wrong = wrongAnswerFor(frame, flash)) return {wrong};
  if (frame == boot::kEraseFrame) {
    flash.erase();
    // The flash is erased before power fails, so it stays erased. Resetting the switch makes the
    // fault fire only once.
    if (faults.powerLoss == BootFaults::PowerLoss::AfterErase) {
      faults.powerLoss = BootFaults::PowerLoss::None;
      return {std::nullopt, Effect::PowerLoss};
    }
    if (faults.eraseNeverConfirmed) return {};
    return {boot::kEraseAnswer};
  }
  // The record is programmed first, so a power loss after record N leaves word N written.
  const BootAnswer answer = ProgramRecordFrame(flash, frame);
  if (faults.powerLoss == BootFaults::PowerLoss::AfterRecord &&
      ReadRecordFrame(frame).address ==
          flash.firstWordAddress() + 4 * static_cast<std::uint32_t>(faults.powerLossRecord)) {
    faults.powerLoss = BootFaults::PowerLoss::None;
    return {std::nullopt, Effect::PowerLoss};
  }
  return {answer};
}

SimBootLoader::Effect SimBootLoader::takeFrame(const BootFrame& frame, SimFlash& flash, plat::Ms now) {
  if (faults.silent) return Effect::None;
  const Outcome outcome = act(frame, flash);
  if (outcome.answer) {
    // Only the erase answer is delayed, by eraseTime. A negative answerLatencyReads counts as 0.
    const plat::Ms due = frame == boot::kEraseFrame ? now + eraseTime : now;
    pending_.push_back({*outcome.answer, std::max(faults.answerLatencyReads, 0), due});
  }
  return outcome.effect;
}

SimBootLoader::Effect SimBootLoader::takeBlockFrame(const BootFrame& frame, int frameInBlock, SimFlash& flash,
                                                    std::optional<BootAnswer>& answer) {
  answer.reset();
  // Checked before silent and before act(). With powerLossBlockFrames 2, frames 0 and 1 are acted
  // on, and frame 2 cuts the power without being taken.
  if (faults.powerLoss == BootFaults::PowerLoss::InsideBlock && frameInBlock >= faults.powerLossBlockFrames) {
    faults.powerLoss = BootFaults::PowerLoss::None;
    return Effect::PowerLoss;
  }
  if (faults.silent) return Effect::None;
  const Outcome outcome = act(frame, flash);
  answer = outcome.answer;
  return outcome.effect;
}

std::array<std::uint8_t, 16> SimBootLoader::identityBytes(plat::Ms now) {
  // Answers leave strictly in order: a ready answer waits behind an unready front. With a latency
  // of 1, the first read only counts the answer down to 0, and the second read puts it in the
  // register.
  while (!pending_.empty() && pending_.front().readsLeft == 0 && pending_.front().due <= now) {
    register_ = pending_.front().answer;
    pending_.pop_front();
  }
  for (Pending& pending : pending_)
    if (pending.readsLeft > 0) --pending.readsLeft;
  std::array<std::uint8_t, 16> bytes{};
  // The register's 8 bytes fill bytes 0-7, and the challenge check bytes start at byte 8.
  std::copy(register_.begin(), register_.end(), bytes.begin());
  const auto check = boot::IdentityCheckBytes(challenge_);
  std::copy(check.begin(), check.end(), bytes.begin() + 8);
  return bytes;
}

}  // namespace sim
