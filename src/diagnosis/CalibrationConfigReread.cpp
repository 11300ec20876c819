#include "diagnosis/CalibrationConfigReread.h"

#include "diagnosis/DiagnosisLink.h"

namespace {

constexpr int kRereadBelow = 5;
constexpr int kRestartAt = 20;

}  // namespace

void CalibrationConfigReread::RunningTick() {
  --countdown_;
  if (countdown_ >= kRereadBelow) return;
  countdown_ = kRestartAt;
  Read();
}

void CalibrationConfigReread::IdleTick() {
  if (countdown_ <= 0) return;
  --countdown_;
  Read();
}

void CalibrationConfigReread::Read() {
  if (reading_) return;
  reading_ = true;
  CurrentDiagnosisLink().ReadConfiguration();
  reading_ = false;
}
