#pragma once
// The re-reads of the ECU's configuration that a calibration window makes: on the first tick of a
// running calibration and then every 16th, and after it ends one on each tick until the countdown
// reaches 0. Each window keeps its own. A tick that runs inside the window's own re-read (the read's
// waits let the window's timer tick) counts down as usual but starts no second read.

class CalibrationConfigReread {
 public:
  // A tick while a calibration runs.
  void RunningTick();
  // A tick while none runs.
  void IdleTick();

  int ConfigRereadCountdown() const { return countdown_; }
  bool Reading() const { return reading_; }

 private:
  void Read();

  int countdown_ = 0;
  bool reading_ = false;
};
