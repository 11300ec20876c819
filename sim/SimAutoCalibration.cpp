/*
 * Runs the simulated ECU's calibration as a pure function of the time since start(). start() picks
 * a phase list and notes the start time. advance(), called for each live frame, derives the phase
 * index from the elapsed time and writes the step, progress, range bits, correction and assist
 * words into the caller's arrays. finish() writes the outcome once the phases run out, or at the
 * next advance() after end().
 */
#include "sim/SimAutoCalibration.h"

#include "link/LiveWords.h"

namespace sim {

namespace {

// Bits 9-13 of the status word (0x3E00), which carry the step.
constexpr std::uint16_t kStepMask = 0x1F << 9;
// Bits 8-14 of VID 39 (0x7F00), which carry the range bits.
constexpr std::uint16_t kRangeMask = 0x7F << 8;
// The largest 5-bit value: overall progress reaches 31 only on a successful finish.
constexpr int kFull = 31;

}  // namespace

SimAutoCalibration::SimAutoCalibration() {
  // The range lights go through every colour; the correction drifts as the nozzles are measured.
  const std::uint16_t ranges[] = {0x0000, 0x1300, 0x0700, 0x7700, 0x4500};
  for (int step = 10; step <= 19; ++step) {
    const int i = step - 10;
    // For example, step 11 gets i = 1: range bits 0x1300, step progress on, correction 170.
    generalPhases.push_back({step, ranges[i % 5], i % 2 == 1, static_cast<std::int16_t>(150 + 20 * i)});
  }
  for (int step = 20; step <= 23; ++step) {
    const int i = step - 20;
    // For example, step 20 gets i = 0: range bits ranges[1] = 0x1300, step progress on, correction
    // 100.
    mapPhases.push_back({step, ranges[(i + 1) % 5], i % 2 == 0, static_cast<std::int16_t>(100 + 10 * i)});
  }
  // The injector and pressure corrections an ECU settles on.
  configurationChanges = {{20, 112}, {21, 95}};
  for (std::size_t word = 0; word < assist.size(); ++word)
    assist[word] = static_cast<std::int16_t>(word == 3 ? 0x0500 : 100 * (word + 1));
  assist[kVid2AssistRpmStable] = 800;
  assist[kVid2AssistMapStable] = 400;
  assist[kVid2AssistShortTermFuel] = -12;
}

void SimAutoCalibration::start(bool mapCalibration, plat::Ms now) {
  phases_ = mapCalibration ? &mapPhases : &generalPhases;
  // An empty list leaves running() false, so advance() does nothing and no outcome is ever
  // written.
  if (phases_->empty()) phases_ = nullptr;
  startedAt_ = now;
  changedAtPhase_ = -1;
  pendingEnd_.reset();
}

void SimAutoCalibration::end(plat::Ms) {
  if (running()) pendingEnd_ = kCanceled;
}

void SimAutoCalibration::advance(plat::Ms now, std::array<std::int16_t, usb::kVidWords>& vid,
                                 std::array<std::int16_t, usb::kVid2Words>& vid2,
                                 std::array<std::int16_t, usb::kCnfWords>& cnf) {
  if (!running()) return;
  // The host's end shows only at the next live frame, as outcome kCanceled (1).
  if (pendingEnd_) return finish(*pendingEnd_, vid);
  const auto count = static_cast<long long>(phases_->size());
  const long long elapsed = (now - startedAt_).count();
  // A phaseTime of zero or less counts as 1 ms, so the division and modulo below never divide by
  // zero.
  const long long length = phaseTime.count() > 0 ? phaseTime.count() : 1;
  const long long index = elapsed / length;
  if (index >= count) return finish(outcome, vid);
  const SimCalibrationPhase& phase = (*phases_)[static_cast<std::size_t>(index)];
  const long long within = elapsed % length;

  // Compares with >= rather than ==, so the words are still written if no frame fell inside that
  // phase. changedAtPhase_ is reset by start(), so this runs once per run.
  if (index >= configurationChangePhase && changedAtPhase_ < configurationChangePhase) {
    for (const auto& [word, value] : configurationChanges)
      if (word >= 0 && static_cast<std::size_t>(word) < usb::kCnfWords)
        cnf[static_cast<std::size_t>(word)] = value;
    changedAtPhase_ = static_cast<int>(index);
  }
  // Example with 10 phases of 2000 ms at 5000 ms elapsed: index 2, within 1000, overall (4000 +
  // 1000) * 31 / 20000 = 7.
  const int overall = static_cast<int>((index * length + within) * kFull / (count * length));
  // Runs from 1 at a phase's start to 30 just before its end (1 + 1999 * 30 / 2000 = 30 for 2000
  // ms), and goes into bits 5-9.
  const int stepProgress = phase.stepProgress ? static_cast<int>(1 + within * (kFull - 1) / length) : 0;
  vid[kVidStatusWord] = static_cast<std::int16_t>((vid[kVidStatusWord] & ~kStepMask) | (phase.step << 9));
  vid[kVidCalibrationProgress] = static_cast<std::int16_t>(overall | (stepProgress << 5));
  vid[kVidCalibrationStatus] =
      static_cast<std::int16_t>((vid[kVidCalibrationStatus] & ~kRangeMask) | phase.rangeBits);
  vid[kVidCorrection] = phase.correction;
  for (std::size_t word = 0; word < assist.size(); ++word) vid2[word] = assist[word];
}

void SimAutoCalibration::finish(int code, std::array<std::int16_t, usb::kVidWords>& vid) {
  phases_ = nullptr;
  pendingEnd_.reset();
  // The whole of VID 39 is replaced, which drops the range bits. Success (code 0) shows progress
  // 31; kCanceled shows progress 0 and status 1.
  vid[kVidStatusWord] = static_cast<std::int16_t>(vid[kVidStatusWord] & ~kStepMask);
  vid[kVidCalibrationProgress] = static_cast<std::int16_t>(code == 0 ? kFull : 0);
  vid[kVidCalibrationStatus] = static_cast<std::int16_t>(code & 0x1F);
}

}  // namespace sim
