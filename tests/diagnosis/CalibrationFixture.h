#pragma once
// The calibration windows behind a faked main window and a faked link: live words set by the test,
// configuration re-reads counted, frames recorded with their time. Ticks are driven by hand.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "diagnosis/CalibrationTables.h"
#include "link/LiveWords.h"
#include "support/FakeMainWindow.h"

class CalibrationFixture : public ::testing::Test {
 protected:
  CalibrationFixture() {
    main.SetLinkState(2);
    session.IdentifyEcu(0x16, 0x379);
    link.linkState[0] = 2;
  }

  // The step as the main timer copies it into the session's status word (4 cylinders kept).
  void SetStep(int step) {
    session.Unit1.StatusWord = static_cast<std::uint16_t>(WithCylinderCount(0, 4) | (step << 9));
  }
  void SetOutcome(int code, std::uint16_t lightBits = 0) {
    link.vid[kVidCalibrationStatus] = static_cast<std::int16_t>(lightBits | code);
  }

  FakeProgramWindow main;
  EcuSession& session = main.Session;
  FakeLink& link = main.link;
};
