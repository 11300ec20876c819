#pragma once
// The re-reads of the ECU's configuration that a calibration window makes: on the first tick of a
// running calibration and then every 16th, and after it ends one on each tick until the countdown
// reaches 0. Each window keeps its own. A re-read takes what the ECU calibrated whatever change of the
// user's waits for the ECU (session/ConfigReread.h); only while a send is due or running does it stay
// due, and go on a later tick. A tick that runs inside a read (its waits let the timers tick), the
// window's own or the other calibration window's, counts down as usual but starts no second read: the
// running one brings the configuration.

class CalibrationConfigReread {
 public:
  // A tick while a calibration runs.
  void RunningTick();
  // A tick while none runs.
  void IdleTick();

  int ConfigRereadCountdown() const { return countdown_; }

 private:
  void ReadIfDue();

  int countdown_ = 0;
  bool due_ = false;
};
