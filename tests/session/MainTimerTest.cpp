// The main timer's states and the connect sequence against the simulated interface device, on
// virtual time.

#include <gtest/gtest.h>

#include "session/ConfigRead.h"
#include "session/PlatformTable.h"
#include "session/SessionRig.h"

using sessiontest::Ms;
using sessiontest::SaneEcu;
using sessiontest::SessionRig;
using sessiontest::WordsOf;

// Firmware versions print as the top hex digit, a point, then the low two hex digits in lower
// case, so 0x1B gives "0.1b". The model text takes the cylinder count from bit 5 upward of its
// second argument, as the two constants below build it.
TEST(MainTimerTexts, VersionModelAndSerialNumberTexts) {
  EXPECT_EQ(FirmwareVersionText(0x379), "3.79");
  EXPECT_EQ(FirmwareVersionText(0x251), "2.51");
  EXPECT_EQ(FirmwareVersionText(0x1B), "0.1b");
  EXPECT_EQ(InterfaceVersionText(0x300), "Trellik V 3.00");

  const std::uint16_t fourCylinders = 4 << 5;
  const std::uint16_t sixCylinders = 6 << 5;
  EXPECT_EQ(EcuModelText(0x16, fourCylinders), PlatformTable[0x16].DisplayNameUpTo4);
  EXPECT_EQ(EcuModelText(0x16, sixCylinders), PlatformTable[0x16].DisplayNameOver4);
  // Platform numbers that land on an empty table entry, run past the table or are negative all
  // fall back to the generic name.
  for (std::int32_t none : {0, 29, 67, 255, 256, -128})
    EXPECT_EQ(EcuModelText(none, fourCylinders), "Dolvex") << none;

  // Serial numbers above 4,000,000 show only the part above it. 4,000,000 itself and small numbers
  // show whole, and 0 and all-ones show nothing.
  EXPECT_EQ(SerialNumberText(4000123), " #123");
  EXPECT_EQ(SerialNumberText(4000000), " #4000000");
  EXPECT_EQ(SerialNumberText(123), " #123");
  EXPECT_EQ(SerialNumberText(0), "");
  EXPECT_EQ(SerialNumberText(0xFFFFFFFF), "");
}

TEST(MainTimer, AnEcuComingOnLineIsIdentifiedReadSanitisedAndShown) {
  struct Case {
    std::uint32_t interfaceVersion;
    const char* interfaceText;
  };
  // The same connect runs against two interfaces. Version 3 is shown as a port name rather than as
  // a version text.
  for (const Case& c : {Case{0x300, "Trellik V 3.00"}, Case{3, "COM 3"}}) {
    SCOPED_TRACE(c.interfaceText);
    SessionRig rig;
    rig.device.setVersion(c.interfaceVersion);
    sim::SimEcu ecu;  // serial 4,000,123, firmware 0x379, platform 0x16, four cylinders
    // Words 9 and 10 start away from the values the sanitising puts there, so the reset is visible
    // in the working configuration.
    ecu.cnf[9] = 20;
    ecu.cnf[10] = 30;
    rig.device.attachEcu(0, ecu);

    ASSERT_TRUE(rig.startOnLine(Ms(5000)));
    // Kept to bound when the first write back to the ECU may come.
    const Ms onLine = rig.now();
    EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), "On Line");
    EXPECT_EQ(rig.window.panel(StatusPanel::TrellikVersion), c.interfaceText);
    EXPECT_EQ(rig.window.panel(StatusPanel::DolvexVersion),
              std::string(PlatformTable[0x16].DisplayNameUpTo4) + " V 3.79 #123");
    EXPECT_FALSE(rig.session.IsConnecting());
    EXPECT_EQ(rig.session.PlatformNumber(), 0x16);
    EXPECT_EQ(rig.session.FirmwareVersion(), 0x379u);
    // Each step shown once: ticks that came while the sequence waited did nothing.
    EXPECT_EQ(rig.window.writes(StatusPanel::StatusComm, "Conectando"), 1);
    EXPECT_EQ(rig.window.writes(StatusPanel::StatusComm, "Identificando"), 1);
    EXPECT_EQ(rig.window.writes(StatusPanel::StatusComm, "Obteniendo Configuración"), 1);

    // The working configuration is the ECU's, sanitised: injector times clamped, the PWM pair reset.
    std::array<std::int16_t, kCnfWords> expected = ecu.cnf;
    expected[6] = 200;
    expected[7] = 1200;
    expected[9] = 40;
    expected[10] = 60;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rig.session.WorkingCnf().begin()));
    EXPECT_TRUE(std::equal(ecu.cnf2.begin(), ecu.cnf2.end(), rig.session.WorkingCnf2().begin()));
    EXPECT_EQ(rig.session.WorkingMapPage(0), ecu.maps[0]);

    // ... and goes back to the ECU on its own.
    rig.device.clearLog();
    // 1.5 s lets the sanitised configuration, which differs from the ECU's, be written back with
    // no edit from the window.
    rig.loop.advance(Ms(1500));
    const auto writes = rig.entries(usb::kRequestWriteCnf);
    ASSERT_FALSE(writes.empty());
    // The wait, then both blocks read first.
    EXPECT_LE(writes[0].time - onLine, Ms(600) + 2 * kFirstAcceptedRead * ConfigReadPause(0x16));
    const auto sent = WordsOf<usb::kCnfWords>(writes[0].data);
    EXPECT_EQ(sent, expected);
  }
}

TEST(MainTimer, ABlankConfigurationIsTriedTwentyFiveTimesThenTheSequenceStartsAgain) {
  SessionRig rig;
  sim::SimEcu ecu = SaneEcu();
  // Zeroing the first 20 words makes every read of the configuration count as blank.
  std::fill_n(ecu.cnf.begin(), 20, std::int16_t{0});
  rig.device.attachEcu(0, ecu);
  rig.start();

  // Polling every 50 ms for up to two minutes of virtual time leaves room for all 25 attempts.
  ASSERT_TRUE(rig.loop.advanceUntil(
      [&] { return rig.window.panel(StatusPanel::StatusComm) == "Error Leyendo Configuración"; }, Ms(120000),
      Ms(50)));
  EXPECT_EQ(rig.device.count(usb::kRequestReadCnf), 25 * 4) << "25 attempts, each a stable read of 4";
  EXPECT_FALSE(rig.session.IsConnecting()) << "the sequence ended";
  EXPECT_FALSE(rig.session.IsConnected());

  // One more tick after the error must start the sequence again, adding exactly one "Conectando".
  const int starts = rig.window.writes(StatusPanel::StatusComm, "Conectando");
  rig.loop.advance(Ms(50));
  EXPECT_EQ(rig.window.writes(StatusPanel::StatusComm, "Conectando"), starts + 1);
}

TEST(MainTimer, AnEcuThatReportsNoUsablePlatformNeverCompletesTheSequence) {
  struct Case {
    const char* name;
    std::uint16_t firmware;
    std::uint16_t platform;
  };
  // Firmware 0x200 paired with a valid platform, and a platform number of 0, must both stop the
  // sequence before any configuration is read.
  for (const Case& c : {Case{"firmware without platform", 0x200, 0x16}, Case{"platform 0", 0x226, 0}}) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    sim::SimEcu ecu = SaneEcu();
    ecu.setFirmwareVersion(c.firmware);
    ecu.setPlatform(c.platform);
    rig.device.attachEcu(0, ecu);
    rig.start();
    rig.loop.advance(Ms(8000));
    // Two or more "Conectando" in 8 s show that the sequence gave up and started over rather than
    // hanging.
    EXPECT_GE(rig.window.writes(StatusPanel::StatusComm, "Conectando"), 2);
    EXPECT_EQ(rig.window.writes(StatusPanel::StatusComm, "Obteniendo Configuración"), 0);
    EXPECT_EQ(rig.device.count(usb::kRequestReadCnf), 0);
    EXPECT_FALSE(rig.session.IsConnecting()) << "the sequence ended";
    EXPECT_EQ(rig.session.LinkStateHandled(), SessionLinkState::OffLine);
  }
}

TEST(MainTimer, APlatformNumberOutsideTheTableShowsTheGenericName) {
  SessionRig rig;
  sim::SimEcu ecu = SaneEcu();
  // 0xFF80 lies outside the table, so the model part of the text is the generic name while the
  // version and serial still show.
  ecu.setPlatform(0xFF80);
  rig.device.attachEcu(0, ecu);
  ASSERT_TRUE(rig.startOnLine());
  EXPECT_EQ(rig.window.panel(StatusPanel::DolvexVersion), "Dolvex V 3.79 #123");
}

TEST(MainTimer, InterfaceWithoutEcuOffLineAndBootModeStates) {
  SessionRig rig;
  // With no ECU attached only the interface answers, so the state settles on InterfaceOnly and
  // asks for an interface update.
  rig.device.setVersion(0x251);
  rig.start();
  rig.loop.advance(Ms(500));
  EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), "Dolvex Offline");
  EXPECT_EQ(rig.window.panel(StatusPanel::TrellikVersion), "Trellik V 2.51");
  EXPECT_EQ(rig.window.panel(StatusPanel::DolvexVersion), "");
  EXPECT_EQ(rig.session.LinkStateHandled(), SessionLinkState::InterfaceOnly);
  EXPECT_TRUE(rig.session.InterfaceUpdateNeeded());

  // The notice is raised once per arrival, not on every tick.
  rig.session.InterfaceUpdateNoticed();
  // Forty ticks of 50 ms after the notice is taken must not raise it again.
  rig.loop.advance(Ms(40 * 50));
  EXPECT_FALSE(rig.session.InterfaceUpdateNeeded());

  rig.device.unplug();
  ASSERT_TRUE(rig.loop.advanceUntil(
      [&] { return rig.session.LinkStateHandled() == SessionLinkState::OffLine; }, Ms(3000)));
  EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), "Trellik Offline");
  EXPECT_EQ(rig.window.panel(StatusPanel::TrellikVersion), "");
  // Going off line clears the OBD panel at least once.
  EXPECT_GT(rig.window.resetObdPanelCalls, 0);
  rig.device.replug();
  ASSERT_TRUE(rig.loop.advanceUntil(
      [&] { return rig.session.LinkStateHandled() == SessionLinkState::InterfaceOnly; }, Ms(3000)));
  // A replug counts as a new arrival, so the update notice is raised afresh.
  EXPECT_TRUE(rig.session.InterfaceUpdateNeeded());

  // An ECU in its boot loader: the entry texts once, then only the OBD-II panel.
  sim::SimEcu ecu = SaneEcu();
  ecu.enterBootLoader();
  rig.device.attachEcu(0, ecu);
  ASSERT_TRUE(rig.loop.advanceUntil(
      [&] { return rig.session.LinkStateHandled() == SessionLinkState::BootMode; }, Ms(3000)));
  EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), "Target in Boot Mode");
  EXPECT_EQ(rig.window.panel(StatusPanel::TrellikVersion), "Trellik V 2.51");
  EXPECT_EQ(rig.window.panel(StatusPanel::DolvexVersion), "N.F.");
  // The counters are kept so the next ten ticks can be checked to add one OBD panel update each
  // and nothing else.
  const int clears = rig.window.clearDashboardCalls;
  const std::size_t obdUpdates = rig.window.obdPanelUpdates.size();
  rig.loop.advance(Ms(10 * 50));
  EXPECT_EQ(rig.window.clearDashboardCalls, clears);
  EXPECT_EQ(rig.window.writes(StatusPanel::StatusComm, "Target in Boot Mode"), 1);
  EXPECT_EQ(rig.window.obdPanelUpdates.size(), obdUpdates + 10);
}

// A map step made while the connect reads the configuration was made on the previous connection's
// map: the connect takes the ECU's map over it, as it takes the configuration blocks, and takes no
// longer for it. The step is not sent afterwards.
TEST(MainTimer, AMapStepWhileTheConnectReadsDoesNotHoldItUp) {
  struct Connect {
    Ms onLine{0};
    int readErrors = 0;
    int mapWrites = 0;
    bool mapIsTheEcus = false;
    bool stepMade = false;
  };
  // Runs one whole connect on a fresh rig and returns what it saw. With makeStep set, it edits map
  // 0 once while the configuration is being read.
  const auto connect = [](bool makeStep) {
    SessionRig rig;
    sim::SimEcu ecu = SaneEcu();
    ecu.maps[0][17] = 40;
    rig.device.attachEcu(0, ecu);
    Connect result;
    auto stepper = rig.loop.createTimer();
    stepper->setInterval(Ms(10));
    // The stepper ticks every 10 ms but acts only on the first tick that sees the
    // configuration-read status. It then disables itself, so the step is made once.
    stepper->setOnTimer([&] {
      if (!makeStep || rig.window.panel(StatusPanel::StatusComm) != "Obteniendo Configuración") return;
      // Raises cell 17 of map page 0 by 5 over its working value and marks the page changed, as an
      // edit from a window would.
      rig.session.WriteMapByte(0, 17, static_cast<std::uint8_t>(rig.session.WorkingMapPage(0)[17] + 5));
      MarkMapChanged(rig.session, 0);
      result.stepMade = true;
      stepper->setEnabled(false);
    });
    stepper->setEnabled(true);
    rig.start();
    EXPECT_TRUE(rig.loop.advanceUntil([&] { return rig.session.IsConnected(); }, Ms(120000), Ms(1)));
    result.onLine = rig.now();
    // A further second gives any pending map send its turn, so mapWrites shows whether the step
    // was sent.
    rig.loop.advance(Ms(1000));
    result.readErrors = rig.window.writes(StatusPanel::StatusComm, "Error Leyendo Configuración");
    result.mapWrites = rig.device.count(usb::kRequestWriteMap);
    result.mapIsTheEcus = rig.session.WorkingMapPage(0) == ecu.maps[0];
    return result;
  };

  const Connect plain = connect(false);
  const Connect stepped = connect(true);
  ASSERT_TRUE(stepped.stepMade);
  // 35 ms is the allowance of one poll cycle over the plain connect.
  EXPECT_LE(stepped.onLine, plain.onLine + Ms(35))
      << "at most one poll cycle later; plain connect " << plain.onLine.count() << " ms";
  EXPECT_EQ(stepped.readErrors, 0);
  EXPECT_TRUE(stepped.mapIsTheEcus);
  EXPECT_EQ(stepped.mapWrites, 0) << "the step on the previous connection's map is dropped";
  EXPECT_EQ(plain.readErrors, 0);
  EXPECT_EQ(plain.mapWrites, 0);
}
