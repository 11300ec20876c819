// The windows' re-reads of the configuration: they wait for changes still to be sent, for a connect
// sequence and for one another, and a change made while one runs is kept and sent.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "session/ConfigReread.h"
#include "session/ConfigSend.h"
#include "session/SessionRig.h"
#include "support/FakeMainWindow.h"
#include "support/SessionLinkStaging.h"

using sessiontest::Ms;
using sessiontest::SaneEcu;
using sessiontest::SessionRig;

TEST(ConfigReread, WaitsWhileAChangeIsToBeSentOrAConnectRunsAndGivesWayToAnotherReread) {
  struct Case {
    const char* what;
    std::function<void(EcuSession&)> set;
    RereadResult result;
  };
  const Case cases[] = {
      {"configuration send due", [](EcuSession& s) { s.SendDueIn(OwedBlock::Configuration, 3); },
       RereadResult::PutOff},
      {"map send due", [](EcuSession& s) { s.SendDueIn(OwedBlock::MapPage0, 1); }, RereadResult::PutOff},
      {"send running", [](EcuSession& s) { s.ClaimSend(); }, RereadResult::PutOff},
      {"connect sequence running",
       [](EcuSession& s) { SessionLinkTestAccess::Stage(s, SessionLinkState::Connecting); },
       RereadResult::PutOff},
      {"another re-read running", [](EcuSession& s) { s.ClaimReread(); }, RereadResult::Busy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMainWindow window;
    EcuSession session(window);
    c.set(session);
    int reads = 0;
    EXPECT_EQ(RereadConfiguration(session, [&] { return ++reads > 0; }), c.result);
    EXPECT_EQ(reads, 0);
  }

  FakeMainWindow window;
  EcuSession session(window);
  session.SendDueIn(OwedBlock::MapPage1, 8);  // a page no ECU exchanges is never sent: nothing to wait for
  int reads = 0;
  std::optional<RereadResult> nested;
  const auto read = [&] {
    ++reads;
    if (!nested) nested = RereadConfiguration(session, [&] { return ++reads > 0; });
    return true;
  };
  EXPECT_EQ(RereadConfiguration(session, read), RereadResult::Read);
  EXPECT_EQ(nested, RereadResult::Busy) << "a re-read started inside another";
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(session.RereadInProgress());
  EXPECT_EQ(RereadConfiguration(session, [] { return false; }), RereadResult::Failed);
}

// The edit arrives while the re-read waits for the first block; the main timer ticks meanwhile.
TEST(ConfigReread, AChangeMadeWhileItRunsIsKeptAndSentAndReadBackAfterwards) {
  SessionRig rig;
  rig.device.attachEcu(0, SaneEcu());
  ASSERT_TRUE(rig.startOnLine());
  rig.device.clearLog();
  auto edit = rig.loop.createTimer();
  edit->setInterval(Ms(350));
  edit->setOnTimer([&] {
    rig.session.WriteWord(ConfigBlock::Cnf, 5, 321);
    MarkConfigChanged(rig.session);
    edit->setEnabled(false);
  });
  edit->setEnabled(true);

  EXPECT_EQ(RereadConfigurationFromEcu(rig.session, *rig.comm), RereadResult::PutOff);
  EXPECT_EQ(rig.session.WorkingCnf()[5], 321);
  EXPECT_EQ(rig.device.count(usb::kRequestWriteCnf), 0) << "no send started inside the read";
  EXPECT_EQ(RereadConfigurationFromEcu(rig.session, *rig.comm), RereadResult::PutOff) << "the send is due";

  rig.loop.advance(Ms(3000));
  std::int16_t atEcu = 0;
  rig.device.withEcu(0, [&](sim::SimEcu& ecu) { atEcu = ecu.cnf[5]; });
  EXPECT_EQ(atEcu, 321);
  EXPECT_EQ(RereadConfigurationFromEcu(rig.session, *rig.comm), RereadResult::Read);
  EXPECT_EQ(rig.session.WorkingCnf()[5], 321);
}

// A change the ECU has not taken (its send gave up, or a locked ECU refused it) does not hold a
// re-read off: the read takes every word the ECU changed by itself and keeps the user's change, still
// owed; the change then goes out over the ECU's words as they are, and a change the user took back
// owes the ECU nothing.
TEST(ConfigReread, TakesWhatTheEcuChangedAndKeepsAChangeItHasNotTaken) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "refused by the lock" : "the send gave up");
    SessionRig rig;
    sim::SimEcu ecu = SaneEcu();
    ecu.setLocked(locked);
    rig.device.attachEcu(0, ecu);
    ASSERT_TRUE(rig.startOnLine());
    rig.device.setIgnoreWrites(!locked);
    const std::int16_t before = rig.session.WorkingCnf()[5];
    rig.session.WriteWord(ConfigBlock::Cnf, 5, 321);
    MarkConfigChanged(rig.session);
    ASSERT_TRUE(rig.loop.advanceUntil([&] { return rig.session.SendFailed(); }, Ms(5000)));
    ASSERT_FALSE(rig.session.SendInProgress());
    rig.device.withEcu(0, [](sim::SimEcu& e) { e.cnf[6] = 4321; });

    EXPECT_EQ(RereadConfigurationFromEcu(rig.session, *rig.comm), RereadResult::Read);
    EXPECT_EQ(rig.session.WorkingCnf()[6], 4321) << "what the ECU changed";
    EXPECT_EQ(rig.session.EcuCnf()[6], 4321) << "owed no more";
    EXPECT_EQ(rig.session.WorkingCnf()[5], 321) << "the user's change";
    EXPECT_NE(rig.session.EcuCnf()[5], 321) << "still owed";

    if (locked) {
      // Taken back by the user: nothing is owed, and the status bar no longer says a send failed.
      rig.session.WriteWord(ConfigBlock::Cnf, 5, before);
      MarkConfigChanged(rig.session);
      rig.loop.advance(Ms(1000));
      EXPECT_FALSE(rig.session.Debt(OwedBlock::Configuration).refusedByLock);
      EXPECT_EQ(rig.window.panel(StatusPanel::StatusComm), "On Line");
      rig.device.withEcu(0, [](sim::SimEcu& e) { e.setLocked(false); });
      rig.loop.advance(Ms(3000));
      EXPECT_EQ(rig.device.count(usb::kRequestWriteCnf), 0) << "nothing was owed";
    } else {
      rig.device.setIgnoreWrites(false);
      rig.session.WriteWord(ConfigBlock::Cnf, 7, 77);  // the user's next change
      MarkConfigChanged(rig.session);
      ASSERT_TRUE(rig.loop.advanceUntil([&] { return !rig.session.SendFailed(); }, Ms(10000)));
    }
    std::array<std::int16_t, kCnfWords> atEcu{};
    rig.device.withEcu(0, [&](sim::SimEcu& e) { atEcu = e.cnf; });
    EXPECT_EQ(atEcu[6], 4321) << "not written over with the words from before the read";
    EXPECT_EQ(atEcu, rig.session.WorkingCnf());
  }
}
