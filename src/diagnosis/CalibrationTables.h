#pragma once
// What the ECU's auto-calibration words mean on screen, shared by the wizard and the monitor: the
// step instructions, the outcome texts with their banner and progress, and the reading of the step,
// progress and range-light bits.

#include <cstdint>
#include <optional>

// Steps 10 to 23 mean that a calibration is running.
constexpr int kFirstRunningStep = 10;
constexpr int kLastRunningStep = 23;
constexpr bool IsCalibrationRunning(int step) {
  return step >= kFirstRunningStep && step <= kLastRunningStep;
}

// Bits 9-13 of unit 1's status word.
constexpr int CalibrationStep(std::uint16_t statusWord) {
  return (statusWord >> 9) & 0x1F;
}
// Bits 0-4 of the calibration status word: the outcome of the last calibration.
constexpr int CalibrationResult(std::uint16_t calibrationStatus) {
  return calibrationStatus & 0x1F;
}
// The overall progress (bits 0-4) and the step progress (bits 5-9), each in 31sts, as percentages
// truncated towards zero.
constexpr int OverallProgressPercent(std::uint16_t calibrationProgress) {
  return (calibrationProgress & 0x1F) * 100 / 31;
}
constexpr int StepProgressPercent(std::uint16_t calibrationProgress) {
  return ((calibrationProgress >> 5) & 0x1F) * 100 / 31;
}

// The string-table id of a running step's instruction (10 to 23); none for any other step: no
// calibration runs then, and the windows show the outcome instead.
std::optional<int> CalibrationStepTextId(int step);

enum class CalibrationBanner { Green, Amber, Red, Dark };

// What the wizard shows for an outcome code (0-31).
struct CalibrationOutcomeView {
  int textId;  // 4544 + code; ids without an entry give an empty text
  CalibrationBanner banner;
  int progress;
  bool textShownByWizard;  // codes 2 and 13 are shown empty by the wizard, as they stand by the monitor
};
CalibrationOutcomeView CalibrationOutcome(int code);

enum class RangeLight { Green, Yellow, Red, Dark };

// A range light from its two bits of the calibration status: both set green, one yellow, none red.
RangeLight RangeLightOf(std::uint16_t calibrationStatus, int firstBit, int secondBit);
inline constexpr int kMapRangeBits[2] = {8, 12};
inline constexpr int kPetrolTimeRangeBits[2] = {9, 13};
inline constexpr int kRpmRangeBits[2] = {10, 14};
