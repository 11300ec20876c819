#pragma once
// The ECU's own auto-calibration, as the simulated ECU runs it: frame 0x10 starts the general wizard,
// 0x12 the MAP calibration, 0x11 ends a running one (outcome 1). A run walks a list of phases, each
// for its time on the ECU's clock, and reports through the live words as the live frames are served:
// the step in the status word (bits 9-13), the progress (VID 38), the range bits and the outcome
// (VID 39), the correction (VID 5) and the assist values (VID2 0-55). At one phase the ECU changes
// some of its own configuration words, as a calibrating ECU does.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "link/usb/UsbRequests.h"
#include "platform/Clock.h"

namespace sim {

inline constexpr std::uint8_t kFrameStartCalibrationWizard = 0x10;
inline constexpr std::uint8_t kFrameEndCalibrationWizard = 0x11;
inline constexpr std::uint8_t kFrameStartMapCalibration = 0x12;

// What the ECU reports while one phase runs.
struct SimCalibrationPhase {
  int step = 10;
  std::uint16_t rangeBits = 0;  // VID 39 bits 8-14
  bool stepProgress = false;    // VID 38 bits 5-9 rise through the phase (the wizard's green banner)
  std::int16_t correction = 0;  // VID 5, 0.1 %
};

class SimAutoCalibration {
 public:
  SimAutoCalibration();

  std::vector<SimCalibrationPhase> generalPhases;  // steps 10 to 19 by default
  std::vector<SimCalibrationPhase> mapPhases;      // steps 20 to 23 by default
  plat::Ms phaseTime{2000};
  int outcome = 0;  // reported at the end of a run that was not ended by the host
  // Entering this phase (0 first) the ECU writes these configuration words (index, value).
  int configurationChangePhase = 2;
  std::vector<std::pair<int, std::int16_t>> configurationChanges;
  // VID2 words 0-55 while a run reports; word 3's high byte holds the condition flags.
  std::array<std::int16_t, 56> assist{};

  // The live words of a fresh ECU that never ran a calibration (outcome 13).
  static constexpr int kNeverRun = 13;
  static constexpr int kCanceled = 1;

  void start(bool mapCalibration, plat::Ms now);
  void end(plat::Ms now);
  bool running() const { return phases_ != nullptr; }

  // Brings the live words and the configuration up to `now`.
  void advance(plat::Ms now, std::array<std::int16_t, usb::kVidWords>& vid,
               std::array<std::int16_t, usb::kVid2Words>& vid2,
               std::array<std::int16_t, usb::kCnfWords>& cnf);

 private:
  void finish(int code, std::array<std::int16_t, usb::kVidWords>& vid);

  const std::vector<SimCalibrationPhase>* phases_ = nullptr;
  plat::Ms startedAt_{0};
  int changedAtPhase_ = -1;
  std::optional<int> pendingEnd_;  // an end asked by the host, reported at the next frame
};

}  // namespace sim
