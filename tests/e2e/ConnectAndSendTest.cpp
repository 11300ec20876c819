// The whole program against the simulated interface device in real time: the main window's 50 ms
// timer runs the connect sequence and the sends, the link thread talks to the simulator, and the
// main window's commands reach the ECU.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/TFMain.h"
#include "platform/qt/QtEventLoop.h"
#include "session/ConfigSend.h"
#include "session/PlatformTable.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"
#include "support/WaitUntil.h"

TEST(ConnectAndSend, AnEcuComesOnLineInTheStatusBarAndTakesTheWindowsChanges) {
  plat::QtEventLoop loop;
  sim::SimInterface device;
  sim::SimEcu ecu;  // serial 4,000,123, firmware 0x379, platform 0x16, four cylinders
  ecu.cnf[9] = 20;  // an implausible PWM pair, put right when the ECU connects
  ecu.cnf[10] = 30;
  device.attachEcu(0, ecu);
  TFMain window(nullptr, std::make_unique<sim::SimBackend>(device));

  ASSERT_TRUE(WaitUntil([&] { return window.Session.IsConnected(); }, 30s));
  EXPECT_EQ(window.StatusPanelText(StatusPanel::StatusComm), "On Line");
  EXPECT_EQ(window.StatusPanelText(StatusPanel::TrellikVersion), "Trellik V 3.00");
  EXPECT_EQ(window.StatusPanelText(StatusPanel::DolvexVersion),
            std::string(PlatformTable[0x16].DisplayNameUpTo4) + " V 3.79 #123");
  std::array<std::int16_t, kCnfWords> expected = ecu.cnf;
  expected[6] = 200;
  expected[7] = 1200;
  expected[9] = 40;
  expected[10] = 60;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), window.Session.WorkingCnf().begin()));

  const auto ecuHolds = [&](int word, std::int16_t value) {
    bool holds = false;
    device.withEcu(0, [&](sim::SimEcu& e) { holds = e.cnf[static_cast<std::size_t>(word)] == value; });
    return holds;
  };
  EXPECT_TRUE(WaitUntil([&] { return ecuHolds(9, 40) && ecuHolds(10, 60); }, 30s))
      << "the sanitised configuration goes back to the ECU";

  // How long a change takes to reach the ECU is measured, not bounded.
  QElapsedTimer sent;
  sent.start();
  window.Session.WriteWord(ConfigBlock::Cnf, 5, 321);
  MarkConfigChanged(window.Session);
  EXPECT_TRUE(WaitUntil([&] { return ecuHolds(5, 321); }, 30s));
  RecordProperty("seconds_to_change_in_ecu", std::to_string(sent.elapsed() / 1000.0));
  std::printf("a change reached the ECU after %.2f s\n", sent.elapsed() / 1000.0);
  EXPECT_TRUE(WaitUntil([&] { return !window.Session.SendInProgress(); }, 30s));
  EXPECT_EQ(window.StatusPanelText(StatusPanel::StatusComm), "On Line");

  window.SBEndWizardClick();
  window.SBClearLogsClick();
  window.SBSyncTimeClick();
  std::vector<sim::Frame> frames;
  std::uint32_t clock = 0;
  ASSERT_TRUE(WaitUntil([&] {
    device.withEcu(0, [&](sim::SimEcu& e) {
      frames = e.frames;
      clock = e.clock;
    });
    return clock != 0 && frames.size() >= 2 && frames.back()[0] == 0x0F;
  }));
  EXPECT_EQ(frames[frames.size() - 2], (sim::Frame{0x11, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(frames.back(), (sim::Frame{0x0F, 0x00, 0xFC, 0x3F, 20, 0, 0, 0}));
  EXPECT_NEAR(static_cast<double>(clock), static_cast<double>(std::time(nullptr)), 5.0);
}
