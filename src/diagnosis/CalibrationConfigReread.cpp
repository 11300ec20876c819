#include "diagnosis/CalibrationConfigReread.h"

#include "diagnosis/DiagnosisLink.h"
#include "session/ConfigReread.h"
#include "session/MainWindowAccess.h"

namespace {

constexpr int kRereadBelow = 5;
constexpr int kRestartAt = 20;

}  // namespace

void CalibrationConfigReread::RunningTick() {
  --countdown_;
  if (countdown_ < kRereadBelow) {
    countdown_ = kRestartAt;
    due_ = true;
  }
  ReadIfDue();
}

void CalibrationConfigReread::IdleTick() {
  if (countdown_ > 0) {
    --countdown_;
    due_ = true;
  }
  ReadIfDue();
}

void CalibrationConfigReread::ReadIfDue() {
  if (!due_ || !FMain) return;
  const RereadResult result =
      RereadConfiguration(FMain->Session, [] { return CurrentDiagnosisLink().ReadConfiguration(); });
  if (result != RereadResult::PutOff) due_ = false;
}
