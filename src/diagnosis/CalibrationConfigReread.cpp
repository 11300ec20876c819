#include "diagnosis/CalibrationConfigReread.h"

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
  const RereadResult result = RereadConfiguration(FMain->Session, [] { return FMain->ReadConfiguration(); });
  // Only a send due or running, or a connect, is waited for. Inside another read's waits it gives up,
  // as it does inside its own: that read brings the configuration for both, and waiting would chain
  // the two windows' reads without a pause.
  if (result != RereadResult::PutOff) due_ = false;
}
