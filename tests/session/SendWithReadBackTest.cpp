// Debounced sends with read-back, driven by the main timer against the simulated interface device,
// on virtual time.

#include <gtest/gtest.h>

#include "platform/MessageText.h"
#include "session/ConfigRead.h"
#include "session/ConfigReread.h"
#include "session/MapPageRecords.h"
#include "session/SessionRig.h"
#include "support/FilledMapPage.h"

using sessiontest::Ms;
using sessiontest::SaneEcu;
using sessiontest::SessionRig;
using sessiontest::WordsOf;

namespace {

std::int16_t EcuCnfWord(sim::SimInterface& device, int word) {
  std::int16_t value = 0;
  device.withEcu(0, [&](sim::SimEcu& ecu) { value = ecu.cnf[static_cast<std::size_t>(word)]; });
  return value;
}

MapPage EcuMap(sim::SimInterface& device) {
  MapPage page{};
  device.withEcu(0, [&](sim::SimEcu& ecu) { page = ecu.maps[0]; });
  return page;
}

void Edit(SessionRig& rig, int word, std::int16_t value) {
  rig.session.WriteWord(ConfigBlock::Cnf, word, value);
  MarkConfigChanged(rig.session);
}

// The ECU got CNF written twice (the read-backs before the third never count), the first time after
// the 400 ms wait and the read of both blocks that every send begins with, each time with `word5` in
// word 5.
void ExpectTwoWritesAfter(const SessionRig& rig, Ms edited, std::int16_t word5) {
  const auto writes = rig.entries(usb::kRequestWriteCnf);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_GE(writes[0].time - edited, Ms(350));
  EXPECT_LE(writes[0].time - edited,
            Ms(600) + 2 * kFirstAcceptedRead * ConfigReadPause(rig.session.PlatformNumber()));
  for (const auto& write : writes) EXPECT_EQ((WordsOf<usb::kCnfWords>(write.data)[5]), word5);
}

// Brings `ecu`, a sane ECU whose configuration is locked, on line and clears the log.
bool StartLockedOnLine(SessionRig& rig, sim::SimEcu& ecu) {
  ecu = SaneEcu();
  ecu.setLocked(true);
  rig.device.attachEcu(0, ecu);
  if (!rig.startOnLine()) return false;
  rig.device.clearLog();
  return true;
}

}  // namespace

TEST(SendWithReadBack, OneEditReachesTheEcuAfterTheWaitAndIsReadBack) {
  struct Case {
    std::uint16_t firmware;
    int cnf2Reads;
    int cnf2Writes;
  };
  // The block read first (once: the ECU holds it as last read) and read back 3 times; the second
  // block, which the edit left as the ECU holds it, only read first.
  for (const Case& c : {Case{0x188, 1, 0}, Case{0x187, 0, 0}}) {
    SCOPED_TRACE(c.firmware);
    SessionRig rig;
    rig.device.attachEcu(0, SaneEcu());
    ASSERT_TRUE(rig.startOnLine());
    // Firmware this old never completes a connect, so the ECU is switched after connecting. To the
    // link that is another ECU; the session takes its connection as a connect would.
    rig.timer1->setEnabled(false);
    rig.device.withEcu(0, [&](sim::SimEcu& ecu) {
      ecu.setFirmwareVersion(c.firmware);
      ecu.hasCnf2 = c.firmware > 0x187;
    });
    rig.loop.advance(Ms(1000));
    ASSERT_EQ(rig.comm->GetEcuIdentity().firmware, c.firmware);
    SessionLinkTestAccess::AdoptConnection(rig.session, rig.comm->GetConnection());
    rig.session.IdentifyEcu(rig.session.PlatformNumber(), c.firmware);
    rig.timer1->setEnabled(true);
    ASSERT_EQ(rig.device.count(usb::kRequestWriteCnf), 0) << "a sane configuration is not sent back";
    rig.device.clearLog();
    rig.window.panelWrites.clear();

    const Ms edited = rig.now();
    Edit(rig, 5, 321);
    rig.loop.advance(Ms(3000));

    ExpectTwoWritesAfter(rig, edited, 321);
    EXPECT_EQ(EcuCnfWord(rig.device, 5), 321);
    EXPECT_EQ(rig.device.count(usb::kRequestReadCnf), 1 + 3);
    EXPECT_EQ(rig.device.count(usb::kRequestReadCnf2), c.cnf2Reads);
    EXPECT_EQ(rig.device.count(usb::kRequestWriteCnf2), c.cnf2Writes);
    EXPECT_EQ(rig.window.writes(StatusPanel::StatusComm, "Enviando Configuración"), 1);
    EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), "On Line");
    EXPECT_FALSE(rig.session.SendInProgress());
    EXPECT_TRUE(rig.window.messages.empty());
  }
}

TEST(SendWithReadBack, ABurstOfEditsIsSentOnceWithTheLastBlock) {
  SessionRig rig;
  rig.device.attachEcu(0, SaneEcu());
  ASSERT_TRUE(rig.startOnLine());
  rig.device.clearLog();

  Edit(rig, 5, 1);
  rig.loop.advance(Ms(100));
  Edit(rig, 5, 2);
  rig.loop.advance(Ms(100));
  const Ms lastEdit = rig.now();
  Edit(rig, 5, 3);
  rig.loop.advance(Ms(3000));

  ExpectTwoWritesAfter(rig, lastEdit, 3);
}

TEST(SendWithReadBack, AnEcuThatNeverHoldsTheBlockGetsTenAttemptsAndTheFailureIsShown) {
  SessionRig rig;
  rig.device.attachEcu(0, SaneEcu());
  ASSERT_TRUE(rig.startOnLine());
  rig.device.clearLog();
  rig.device.setIgnoreWrites(true);

  Edit(rig, 5, 321);
  rig.loop.advance(Ms(3000));
  EXPECT_EQ(rig.device.count(usb::kRequestWriteCnf), 10);
  EXPECT_EQ(rig.device.count(usb::kRequestReadCnf), 1 + 10) << "read first, then 10 read-backs";
  EXPECT_TRUE(rig.window.messages.empty()) << "no message box: the status bar says it";
  EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), kSendFailedText);
  EXPECT_EQ(rig.session.WorkingCnf()[5], 321) << "the working configuration keeps the edit";
  EXPECT_TRUE(rig.session.ConfigUnsaved());
  rig.loop.advance(Ms(500));
  EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), kSendFailedText) << "it stays until a send succeeds";

  rig.device.setIgnoreWrites(false);
  Edit(rig, 5, 322);
  rig.loop.advance(Ms(3000));
  EXPECT_EQ(EcuCnfWord(rig.device, 5), 322);
  EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), "On Line");
}

TEST(SendWithReadBack, ALockedEcuGetsNothingAndTheMessageComesOncePerConnection) {
  SessionRig rig;
  sim::SimEcu ecu;
  ASSERT_TRUE(StartLockedOnLine(rig, ecu));

  Edit(rig, 5, 321);
  rig.loop.advance(Ms(1000));
  Edit(rig, 6, 300);
  rig.loop.advance(Ms(1000));
  EXPECT_EQ(rig.device.count(usb::kRequestWriteCnf), 0);
  EXPECT_EQ(rig.device.count(usb::kRequestReadCnf), 0);
  ASSERT_EQ(rig.window.messages.size(), 1u);
  EXPECT_EQ(rig.window.messages[0].text, kLockedConfigurationText);
  EXPECT_EQ(rig.window.messages[0].title, rig.window.windowTitle);
  EXPECT_EQ(rig.window.messages[0].kind, MessageKind::Warning);

  // The ECU leaves and comes back, still locked: a new connection, a new message.
  rig.device.detachEcu(0);
  ASSERT_TRUE(rig.loop.advanceUntil(
      [&] { return rig.session.LinkStateHandled() == SessionLinkState::InterfaceOnly; }, Ms(2000)));
  rig.device.attachEcu(0, ecu);
  ASSERT_TRUE(rig.loop.advanceUntil([&] { return rig.session.IsConnected(); }, Ms(5000)));
  Edit(rig, 5, 321);
  rig.loop.advance(Ms(1000));
  EXPECT_EQ(rig.window.messages.size(), 2u);
  EXPECT_EQ(rig.device.count(usb::kRequestWriteCnf), 0);
}

// A change and a map step a locked ECU refused stay due: they go out, read back, once the ECU takes
// changes, but never after the link dropped, whose connect replaces the working copy.
TEST(SendWithReadBack, ChangesALockedEcuRefusedGoOutOnceItUnlocksButNotAfterAReconnect) {
  for (const bool reconnect : {false, true}) {
    SCOPED_TRACE(reconnect ? "the ECU leaves and comes back unlocked" : "the ECU unlocks");
    SessionRig rig;
    sim::SimEcu ecu;
    ASSERT_TRUE(StartLockedOnLine(rig, ecu));

    Edit(rig, 5, 321);
    rig.session.WriteMapByte(0, 17, 40);
    MarkMapChanged(rig.session, 0);
    rig.loop.advance(Ms(1500));
    EXPECT_EQ(rig.device.count(usb::kRequestWriteCnf), 0);
    EXPECT_EQ(rig.device.count(usb::kRequestWriteMap), 0);
    EXPECT_EQ(rig.window.messages.size(), 1u);
    EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), kSendFailedText);

    if (reconnect) {
      rig.device.detachEcu(0);
      ASSERT_TRUE(rig.loop.advanceUntil(
          [&] { return rig.session.LinkStateHandled() == SessionLinkState::InterfaceOnly; }, Ms(2000)));
      ecu.setLocked(false);
      rig.device.attachEcu(0, ecu);
      ASSERT_TRUE(rig.loop.advanceUntil([&] { return rig.session.IsConnected(); }, Ms(5000)));
    } else {
      rig.device.withEcu(0, [](sim::SimEcu& e) { e.setLocked(false); });
    }
    rig.loop.advance(Ms(5000));
    if (reconnect) {
      EXPECT_EQ(rig.device.count(usb::kRequestWriteCnf), 0);
      EXPECT_EQ(rig.device.count(usb::kRequestWriteMap), 0);
      EXPECT_EQ(rig.session.WorkingCnf()[5], ecu.cnf[5])
          << "the ECU's configuration replaced the working copy";
    } else {
      EXPECT_EQ(EcuCnfWord(rig.device, 5), 321);
      EXPECT_EQ(EcuMap(rig.device)[17], 40);
      // The block is read again (once, as the ECU holds it as last read) before the first write,
      // as the ECU may have changed it while the change waited, and read back after the last.
      EXPECT_EQ(rig.device.count(usb::kRequestReadCnf), 1 + rig.device.count(usb::kRequestWriteCnf) + 1)
          << "read first and read back";
    }
    EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), "On Line");
    EXPECT_EQ(rig.window.messages.size(), 1u);
  }
}

TEST(SendWithReadBack, AMapChangeIsSentWithReadBackAndADirectSendDuringAnotherIsKept) {
  SessionRig rig;
  rig.device.attachEcu(0, SaneEcu());
  ASSERT_TRUE(rig.startOnLine());
  rig.device.clearLog();

  MapPage page{};
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(200 - i % 50);
  rig.session.WriteMapPage(0, page);
  MarkMapChanged(rig.session, 0);
  rig.loop.advance(Ms(5000));
  EXPECT_EQ(EcuMap(rig.device), page);
  // Read first (a stable read of 4, each of 3 requests, each after its page selection told twice),
  // then 3 read-backs.
  EXPECT_EQ(rig.device.count(usb::kRequestWriteMap), 2);
  EXPECT_EQ(rig.device.count(usb::kRequestReadMap), 3 * (kFirstAcceptedRead + 1) + 9);
  EXPECT_EQ(rig.frames(0x9A), 2 * (kFirstAcceptedRead + 1) + 6);
  EXPECT_EQ(rig.frames(0x01), 3 * (kFirstAcceptedRead + 1) + 9);

  // A window that clears the map while a configuration send waits: the page is sent afterwards.
  rig.device.clearLog();
  MapPage cleared{};
  auto window = rig.loop.createTimer();
  window->setInterval(Ms(30));
  window->setOnTimer([&] {
    if (!rig.session.SendInProgress()) return;
    rig.session.WriteMapPage(0, cleared);
    SendMapPage(rig.session, *rig.comm, 0);
    window->setEnabled(false);
  });
  Edit(rig, 5, 321);
  window->setEnabled(true);
  rig.loop.advance(Ms(6000));
  EXPECT_FALSE(window->enabled()) << "the window ran during the send";
  EXPECT_EQ(EcuMap(rig.device), cleared);
  EXPECT_EQ(EcuCnfWord(rig.device, 5), 321);
}

// A configuration edit cuts a map send short after a write the ECU did not take: once the
// configuration is held, the page is sent again until the ECU holds it too.
TEST(SendWithReadBack, AMapSendCutShortByAConfigurationEditGoesOutAfterIt) {
  SessionRig rig;
  rig.device.attachEcu(0, SaneEcu());
  ASSERT_TRUE(rig.startOnLine());
  rig.device.clearLog();
  MapPage page = EcuMap(rig.device);
  page[17] = static_cast<std::uint8_t>(page[17] + 9);
  rig.session.WriteMapPage(0, page);
  rig.device.setIgnoreWrites(true);
  MarkMapChanged(rig.session, 0);
  auto user = rig.loop.createTimer();
  user->setInterval(Ms(10));
  user->setOnTimer([&] {
    if (rig.device.count(usb::kRequestWriteMap) == 0) return;
    rig.device.setIgnoreWrites(false);
    Edit(rig, 5, 321);
    user->setEnabled(false);
  });
  user->setEnabled(true);
  rig.loop.advance(Ms(10000));

  ASSERT_FALSE(user->enabled()) << "the edit came during the map send";
  EXPECT_EQ(EcuMap(rig.device), page);
  EXPECT_EQ(EcuCnfWord(rig.device, 5), 321);
  EXPECT_EQ(rig.session.SendsNotHeld(), 0);
  EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), "On Line");
}

TEST(SendWithReadBack, ClearingAPageSendsItAtOnceAndMarksTheConfigurationUnsaved) {
  SessionRig rig;
  rig.device.attachEcu(0, SaneEcu());
  rig.device.withEcu(0, [](sim::SimEcu& ecu) { ecu.maps[0].fill(50); });
  ASSERT_TRUE(rig.startOnLine());
  rig.session.MarkSaved();
  rig.device.clearLog();

  ClearMapPage(rig.session, *rig.comm, 0);  // returns once the ECU holds the zero map
  EXPECT_EQ(EcuMap(rig.device), MapPage{});
  EXPECT_EQ(rig.session.WorkingMapPage(0), MapPage{});
  EXPECT_EQ(rig.device.count(usb::kRequestWriteMap), 2);
  EXPECT_EQ(rig.session.Debt(OwedBlock::MapPage0).dueInTicks, 0);
  EXPECT_TRUE(rig.session.ConfigUnsaved());

  // Pages 1 and 2 never reach the ECU; other page numbers change nothing.
  rig.session.WriteMapPage(2, FilledMapPage(9));
  rig.session.WriteMapPage(0, FilledMapPage(9));
  ClearMapPage(rig.session, *rig.comm, 2);
  ClearMapPage(rig.session, *rig.comm, 3);
  ClearMapPage(rig.session, *rig.comm, -1);
  EXPECT_EQ(rig.session.WorkingMapPage(2), MapPage{});
  EXPECT_EQ(rig.session.WorkingMapPage(0)[0], 9);
  EXPECT_EQ(rig.device.count(usb::kRequestWriteMap), 2);
}

TEST(SendWithReadBack, AChangeWhileTheMainTimerIsStoppedRunsOneTick) {
  SessionRig rig;
  rig.device.attachEcu(0, SaneEcu());
  ASSERT_TRUE(rig.startOnLine());
  rig.timer1->setEnabled(false);
  const int refreshes = rig.window.refreshDashboardCalls;

  Edit(rig, 5, 321);
  EXPECT_EQ(rig.window.refreshDashboardCalls, refreshes + 1);
  EXPECT_EQ(rig.session.Debt(OwedBlock::Configuration).dueInTicks, kSendDelayTicks - 1);
  EXPECT_FALSE(rig.session.TimerBusy());

  rig.timer1->setEnabled(true);
  Edit(rig, 5, 322);
  EXPECT_EQ(rig.window.refreshDashboardCalls, refreshes + 1);
  EXPECT_EQ(rig.session.Debt(OwedBlock::Configuration).dueInTicks, kSendDelayTicks);
}

// The ECU changes words of its own (a calibration settling words 20 and 21, a map cell it learns)
// while the user's step waits or while its send runs: the send puts the step over what the ECU holds
// at that moment, so that the ECU ends up with both, and the working copy takes the ECU's words.
TEST(SendWithReadBack, AStepGoesOverTheWordsTheEcuChangedMeanwhile) {
  enum class When { WhileTheStepWaits, AfterTheFirstWrite };
  for (const When when : {When::WhileTheStepWaits, When::AfterTheFirstWrite}) {
    SCOPED_TRACE(when == When::WhileTheStepWaits ? "while the step waits" : "after the first write");
    SessionRig rig;
    rig.device.attachEcu(0, SaneEcu());
    ASSERT_TRUE(rig.startOnLine());
    rig.device.clearLog();
    MapPage step = rig.session.WorkingMapPage(0);
    step[17] = static_cast<std::uint8_t>(step[17] + 9);

    // Each block is changed by the ECU once: at once, or once the send has written that block.
    bool cnfChanged = false;
    bool mapChanged = false;
    const auto due = [&](int writeRequest) {
      return when == When::WhileTheStepWaits || rig.device.count(writeRequest) > 0;
    };
    auto ecuSettles = rig.loop.createTimer();
    ecuSettles->setInterval(Ms(10));
    ecuSettles->setOnTimer([&] {
      if (!cnfChanged && due(usb::kRequestWriteCnf)) {
        rig.device.withEcu(0, [](sim::SimEcu& ecu) {
          ecu.cnf[20] = 112;
          ecu.cnf[21] = 95;
        });
        cnfChanged = true;
      }
      if (!mapChanged && due(usb::kRequestWriteMap)) {
        rig.device.withEcu(
            0, [](sim::SimEcu& ecu) { ecu.maps[0][40] = static_cast<std::uint8_t>(ecu.maps[0][40] + 5); });
        mapChanged = true;
      }
    });
    ecuSettles->setEnabled(true);
    MapPage ecuMap = EcuMap(rig.device);
    Edit(rig, 5, 321);
    rig.session.WriteMapPage(0, step);
    MarkMapChanged(rig.session, 0);
    rig.loop.advance(Ms(10000));

    ASSERT_TRUE(cnfChanged && mapChanged);
    EXPECT_EQ(EcuCnfWord(rig.device, 5), 321) << "the step reached the ECU";
    EXPECT_EQ(EcuCnfWord(rig.device, 20), 112) << "the ECU keeps its calibration";
    EXPECT_EQ(EcuCnfWord(rig.device, 21), 95);
    ecuMap[17] = step[17];
    ecuMap[40] = static_cast<std::uint8_t>(ecuMap[40] + 5);
    EXPECT_EQ(EcuMap(rig.device), ecuMap) << "the ECU holds the map step and its own cell";
    EXPECT_EQ(rig.session.WorkingCnf()[20], 112) << "the working copy took the ECU's words";
    EXPECT_EQ(rig.session.WorkingCnf()[21], 95);
    EXPECT_EQ(rig.session.WorkingMapPage(0), ecuMap);
    EXPECT_FALSE(rig.session.OwesConfiguration());
    EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), "On Line");
  }
}

// An unsaved step the ECU holds, then the ECU changes words of its own and a window reads the
// configuration again: the step stays, so the notice line never says that the ECU's configuration
// replaced the unsaved changes; it says that the ECU changed its configuration itself. A read that
// finds nothing new says nothing.
TEST(SendWithReadBack, AReadThatKeepsTheUnsavedStepSaysTheEcuChangedItsWordsNotThatItReplacedTheStep) {
  SessionRig rig;
  rig.device.attachEcu(0, SaneEcu());
  ASSERT_TRUE(rig.startOnLine());
  rig.session.MarkSaved();
  Edit(rig, 5, 321);
  rig.loop.advance(Ms(3000));
  ASSERT_EQ(EcuCnfWord(rig.device, 5), 321);
  ASSERT_TRUE(rig.session.ConfigUnsaved());

  rig.window.notices.clear();
  ASSERT_EQ(RereadConfigurationFromEcu(rig.session, *rig.comm), RereadResult::Read);
  EXPECT_TRUE(rig.window.notices.empty()) << "nothing new was read";

  rig.device.withEcu(0, [](sim::SimEcu& ecu) {
    ecu.cnf[20] = 112;
    ecu.cnf[21] = 95;
  });
  ASSERT_EQ(RereadConfigurationFromEcu(rig.session, *rig.comm), RereadResult::Read);
  EXPECT_EQ(rig.session.WorkingCnf()[5], 321);
  EXPECT_EQ(rig.session.WorkingCnf()[20], 112);
  ASSERT_EQ(rig.window.notices.size(), 1u);
  EXPECT_EQ(rig.window.notices[0], plat::englishMessageText(1077));
  EXPECT_TRUE(rig.session.ConfigUnsaved());
}

// On a locked ECU a step is refused and the status bar says so; once the user takes the step back
// (configuration and map alike), nothing is owed, and "On Line" comes back without anything written,
// then or when the ECU is unlocked.
TEST(SendWithReadBack, AStepTakenBackOnALockedEcuLeavesNothingOwed) {
  SessionRig rig;
  sim::SimEcu ecu;
  ASSERT_TRUE(StartLockedOnLine(rig, ecu));
  const std::int16_t word5 = rig.session.WorkingCnf()[5];
  const std::uint8_t cell = rig.session.WorkingMapPage(0)[17];
  Edit(rig, 5, static_cast<std::int16_t>(word5 + 1));
  rig.session.WriteMapByte(0, 17, static_cast<std::uint8_t>(cell + 1));
  MarkMapChanged(rig.session, 0);
  rig.loop.advance(Ms(1500));
  ASSERT_EQ(rig.window.panel(StatusPanel::StatusComm), kSendFailedText);

  Edit(rig, 5, word5);
  rig.session.WriteMapByte(0, 17, cell);
  MarkMapChanged(rig.session, 0);
  rig.loop.advance(Ms(1500));
  EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), "On Line");
  rig.device.withEcu(0, [](sim::SimEcu& e) { e.setLocked(false); });
  rig.loop.advance(Ms(3000));
  EXPECT_EQ(rig.device.count(usb::kRequestWriteCnf), 0);
  EXPECT_EQ(rig.device.count(usb::kRequestWriteMap), 0);
  EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), "On Line");
}
