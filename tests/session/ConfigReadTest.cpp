// Stable reads of the ECU's configuration against the simulated interface device, on virtual time.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "session/ConfigRead.h"
#include "session/SessionRig.h"
#include "support/FilledMapPage.h"

using sessiontest::Ms;
using sessiontest::SessionRig;

namespace {

void FillSession(EcuSession& session, std::int16_t word, std::uint8_t byte) {
  CnfBlock cnf;
  cnf.fill(word);
  Cnf2Block cnf2;
  cnf2.fill(word);
  session.WriteCnf(cnf);
  session.WriteCnf2(cnf2);
  for (int page = 0; page < kMapPages; ++page) session.WriteMapPage(page, FilledMapPage(byte));
}

}  // namespace

TEST(ConfigRead, AConstantEcuIsTakenAtTheFourthReadOfEachBlockWithExactWaits) {
  struct Case {
    std::int32_t platform;
    Ms elapsed;  // pauses before and after the first refresh, between block reads and page reads
  };
  for (const Case& c : {Case{0x16, Ms(2 * 100 + 3 * 100 + 3 * 100 + 4 * 400 + 3 * 100)},
                        Case{0x35, Ms(2 * 350 + 3 * 350 + 3 * 350 + 4 * 400 + 3 * 500)}}) {
    SCOPED_TRACE(c.platform);
    SessionRig rig;
    rig.device.attachEcu(0);
    ASSERT_TRUE(rig.startLinkOnly());
    FillSession(rig.session, 7, 7);
    rig.session.IdentifyEcu(c.platform, rig.session.FirmwareVersion());
    rig.device.clearLog();

    const Ms start = rig.now();
    ASSERT_TRUE(ReadConfigurationFromEcu(rig.session, *rig.comm));
    EXPECT_EQ(rig.now() - start, c.elapsed);

    sim::SimEcu ecu;
    EXPECT_TRUE(std::equal(ecu.cnf.begin(), ecu.cnf.end(), rig.session.WorkingCnf().begin()));
    EXPECT_TRUE(std::equal(ecu.cnf2.begin(), ecu.cnf2.end(), rig.session.WorkingCnf2().begin()));
    EXPECT_EQ(rig.session.WorkingMapPage(0), ecu.maps[0]);
    EXPECT_EQ(rig.session.WorkingMapPage(1), MapPage{}) << "pages 1 and 2 are exchanged with no ECU";
    EXPECT_EQ(rig.session.WorkingMapPage(2), MapPage{});
    EXPECT_FALSE(rig.session.OwesConfiguration());
    EXPECT_FALSE(rig.session.OwesMapPage(0));

    EXPECT_EQ(rig.device.count(usb::kRequestReadCnf), 4);
    EXPECT_EQ(rig.device.count(usb::kRequestReadCnf2), 4);
    EXPECT_EQ(rig.device.count(usb::kRequestReadMap), 12);
    EXPECT_EQ(rig.frames(0x9A), 8);
    EXPECT_EQ(rig.frames(0x01), 12);
    EXPECT_EQ(rig.device.count(usb::kRequestEcuFrame), 20);
    EXPECT_EQ(rig.device.count(usb::kRequestRefreshConfig), 10);
  }
}

TEST(ConfigRead, ABlockIsTakenOnlyWhenTwoSuccessiveReadsAgreeFromTheFourthOn) {
  struct Case {
    const char* name;
    std::function<void(int read, std::array<std::int16_t, usb::kCnfWords>&)> hook;
    bool taken;
    std::int16_t word5;  // CNF word 5 afterwards
    int reads;
    int refreshes;
  };
  const Case cases[] = {
      {"changes between the third and fourth read",
       [](int read, auto& words) {
         if (read >= 4) words[5] = 555;
       },
       true, 555, 5, 4},
      {"changes on every read", [](int read, auto& words) { words[5] = static_cast<std::int16_t>(read); },
       false, -1, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.device.attachEcu(0);
    ASSERT_TRUE(rig.startLinkOnly());
    FillSession(rig.session, -1, 0);
    rig.device.setCnfReadHook(c.hook);
    rig.device.clearLog();

    EXPECT_EQ(ReadCnfStable(rig.session, *rig.comm), c.taken);
    EXPECT_EQ(rig.session.WorkingCnf()[5], c.word5);
    EXPECT_EQ(rig.session.WorkingCnf()[6], c.taken ? 16 : -1)
        << "a block that never agreed leaves CNF as it was";
    EXPECT_EQ(rig.session.WorkingCnf()[0] != rig.session.EcuCnf()[0], !c.taken)
        << "the word is owed while not read";
    EXPECT_EQ(rig.device.count(usb::kRequestReadCnf), c.reads);
    EXPECT_EQ(rig.device.count(usb::kRequestRefreshConfig), c.refreshes);
  }
}

// The ECU's configuration replaces the working copy whole or not at all: a block already taken goes
// back when a later one cannot be read.
TEST(ConfigRead, AReadThatLosesTheEcuLeavesTheWorkingConfigurationAsItWas) {
  struct Case {
    const char* name;
    std::uint8_t faulted;
    Ms at;
  };
  // CNF is read at 200, 300, 400 and 500 ms, CNF2 from then on. A fault while the third read of CNF
  // waits refuses the fourth and the link drops the ECU: its emptied mirror must not pass for two
  // agreeing reads. A fault while CNF2 is read comes after CNF was taken.
  const Case cases[] = {{"while the first block is read", usb::kRequestReadCnf, Ms(350)},
                        {"while the second block is read", usb::kRequestReadCnf2, Ms(650)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.device.attachEcu(0);
    ASSERT_TRUE(rig.startLinkOnly());
    FillSession(rig.session, 1234, 0x55);
    rig.session.IdentifyEcu(0x16, rig.session.FirmwareVersion());
    auto fault = rig.loop.createTimer();
    fault->setInterval(c.at);
    fault->setOnTimer([&] {
      rig.device.injectFault(c.faulted, sim::SimInterface::Fault::Stall, true);
      fault->setEnabled(false);
    });
    fault->setEnabled(true);

    EXPECT_FALSE(ReadConfigurationFromEcu(rig.session, *rig.comm));
    EXPECT_EQ(rig.device.count(usb::kRequestReadCnf), 4);
    EXPECT_EQ(rig.device.count(usb::kRequestReadCnf2) > 0, c.faulted == usb::kRequestReadCnf2);
    EXPECT_EQ(rig.session.WorkingCnf()[0], 1234);
    EXPECT_EQ(rig.session.WorkingCnf()[79], 1234);
    EXPECT_EQ(rig.session.WorkingCnf2()[0], 1234);
    EXPECT_EQ(rig.session.WorkingMapPage(0)[0], 0x55);
    EXPECT_TRUE(rig.session.OwesConfiguration()) << "the ECU's copy goes back as well";
  }
}

// A window's re-read; the connect's read takes the page over the step (MainTimerTest).
TEST(ConfigRead, InAReReadAPendingSendOfThePageFailsThePageReadInsteadOfTakingAnUnreadCopy) {
  SessionRig rig;
  rig.device.attachEcu(0);
  ASSERT_TRUE(rig.startLinkOnly());
  FillSession(rig.session, 0, 0x55);
  rig.session.SendDueIn(OwedBlock::MapPage0, 3);
  rig.session.ClaimReread();
  rig.device.clearLog();

  EXPECT_FALSE(ReadMapPageStable(rig.session, *rig.comm, 0));
  EXPECT_EQ(rig.session.WorkingMapPage(0)[17], 0x55);
  EXPECT_EQ(rig.device.count(usb::kRequestReadMap), 0);
  EXPECT_EQ(rig.session.Debt(OwedBlock::MapPage0).dueInTicks, 3);
}

TEST(ConfigRead, TheReadLockKeepsOutOtherThreadsButNotItsOwner) {
  SessionRig rig;
  rig.device.attachEcu(0);
  ASSERT_TRUE(rig.startLinkOnly());
  rig.device.clearLog();

  {  // a read nested in one of the same thread goes ahead
    std::lock_guard held(rig.session.ConfigReadLock);
    EXPECT_TRUE(ReadCnfStable(rig.session, *rig.comm));
  }
  EXPECT_EQ(rig.device.count(usb::kRequestReadCnf), 4);

  std::promise<void> taken;
  std::promise<void> release;
  std::thread holder([&] {
    std::lock_guard held(rig.session.ConfigReadLock);
    taken.set_value();
    release.get_future().wait();
  });
  taken.get_future().wait();
  EXPECT_FALSE(ReadCnfStable(rig.session, *rig.comm));
  EXPECT_FALSE(ReadMapPageStable(rig.session, *rig.comm, 0));
  release.set_value();
  holder.join();
  EXPECT_EQ(rig.device.count(usb::kRequestReadCnf), 4) << "refused before any request";
  EXPECT_EQ(rig.device.count(usb::kRequestEcuFrame), 0);
}
