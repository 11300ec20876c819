#pragma once
// The re-reads of the ECU's configuration that a calibration window makes: on the first tick of a
// running calibration and then every 16th, and after it ends one on each tick until the countdown
// reaches 0. Each window keeps its own. A re-read waits its turn (session/ConfigReread.h): while a
// change is still to be sent or another read runs, for instance when the window's tick runs inside
// the other calibration window's read, it stays due and goes on a later tick. A tick inside the
// window's own read counts down as usual; a re-read that falls due then is the one already running.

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
