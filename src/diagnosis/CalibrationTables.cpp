/*
 * Looks up what the calibration words mean on screen. A running step's instruction id comes from a
 * table indexed from step 10. An outcome code gives a text id, a banner and a progress value, and
 * two status bits give a range light.
 */
#include "diagnosis/CalibrationTables.h"

#include <array>

namespace {

// Steps 10 to 23; 22 and 23 repeat the instructions of 15 and 18.
constexpr std::array<int, 14> kRunningStepTextIds = {4618, 4620, 4621, 4622, 4619, 4625, 4768,
                                                     4624, 4626, 4627, 4628, 4629, 4625, 4626};

constexpr int kFirstOutcomeId = 4544;

}  // namespace

std::optional<int> CalibrationStepTextId(int step) {
  // Step 10 reads index 0 and step 23 reads index 13, the table's last entry.
  if (IsCalibrationRunning(step))
    return kRunningStepTextIds[static_cast<std::size_t>(step - kFirstRunningStep)];
  return std::nullopt;
}

CalibrationOutcomeView CalibrationOutcome(int code) {
  const int id = kFirstOutcomeId + code;
  switch (code) {
    case 0:
      return {id, CalibrationBanner::Green, 100, true};
    case 2:
    case 13:
      return {id, CalibrationBanner::Dark, 0, false};
    default:
      return {id, CalibrationBanner::Red, 0, true};
  }
}

RangeLight RangeLightOf(std::uint16_t calibrationStatus, int firstBit, int secondBit) {
  // Each bit adds 0 or 1. With bits 8 and 12 both set the sum is 2, which is green; with neither
  // set it is 0, which is red.
  const int set = ((calibrationStatus >> firstBit) & 1) + ((calibrationStatus >> secondBit) & 1);
  return set == 2 ? RangeLight::Green : set == 1 ? RangeLight::Yellow : RangeLight::Red;
}
