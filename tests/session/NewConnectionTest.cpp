// A link that drops and comes back is a new connection, however short the drop: the interface is
// replugged with another ECU between two of the session's looks at the link state (inside one pass
// of the loop), during a send, a re-read and the connect's read. And so is another ECU that takes
// the channel's place with no drop at all, between two of the link's looks at the channel. The
// session must read the new ECU before anything is written to it, and never write the old one's
// configuration into it.

#include <gtest/gtest.h>

#include <atomic>

#include "link/LiveWords.h"
#include "session/ConfigReread.h"
#include "session/SessionRig.h"

namespace {

using namespace sessiontest;

// The ECU connected first: a platform whose sanitising clears items 70 and 79 for this firmware.
sim::SimEcu FirstEcu() {
  sim::SimEcu ecu = SaneEcu();
  ecu.setPlatform(0x35);
  ecu.vid[kVidFirmwareVersion] = 0x400;
  ecu.setSerialNumber(4000111);
  return ecu;
}

// The ECU found after the replug: needs no sanitising, so nothing is ever written to it.
sim::SimEcu SecondEcu() {
  sim::SimEcu ecu = SaneEcu();
  ecu.setPlatform(0x24);
  ecu.cnf[30] = 77;
  ecu.cnf[50] = 123;
  ecu.cnf[70] = 55;
  ecu.setSerialNumber(4000222);
  return ecu;
}

class NewConnection : public testing::Test {
 protected:
  SessionRig rig;
  const sim::SimEcu second = SecondEcu();
  std::atomic<bool> swapped{false};

  NewConnection() { rig.device.attachEcu(0, FirstEcu()); }

  // At the configuration read numbered `at` (counted from now), the interface leaves the bus and
  // comes back with the second ECU, all within one pass of the loop: the session sees the link on
  // line before and after, and nothing between.
  void SwapAtRead(int at) {
    auto reads = std::make_shared<std::atomic<int>>(0);
    rig.device.setCnfReadHook([this, at, reads](int, std::array<std::int16_t, usb::kCnfWords>&) {
      if (++*reads != at) return;
      rig.loop.post([this] { Swap(); });
    });
  }

  void Swap() {
    rig.device.setCnfReadHook({});
    rig.device.unplug();
    ASSERT_TRUE(rig.loop.advanceUntil([&] { return rig.comm->GetLinkState(0) != 2; }, Ms(5000), Ms(35)));
    rig.device.detachEcu(0);
    rig.device.attachEcu(0, second);
    rig.device.clearLog();
    rig.device.replug();
    ASSERT_TRUE(rig.loop.advanceUntil([&] { return rig.comm->GetLinkState(0) == 2; }, Ms(10000), Ms(35)));
    swapped = true;
  }

  // Another ECU takes the channel's place with no gap: the interface never reports it absent.
  void SwapWithoutAGap(const sim::SimEcu& next) {
    rig.device.attachEcu(0, next);
    rig.device.clearLog();
    swapped = true;
  }

  // The change due as the other ECU takes the place is not sent to it: the session connects to it and
  // reads it first. Another ECU of the same model tells itself apart by its serial number only.
  void SameModelWithoutAGap(std::uint32_t firstSerial) {
    rig.device.withEcu(0, [&](sim::SimEcu& ecu) { ecu.setSerialNumber(firstSerial); });
    ASSERT_TRUE(rig.startOnLine());
    rig.loop.advance(Ms(3000));
    // As the first ECU is now, sanitised, so that connecting to it sends nothing.
    sim::SimEcu sameModel;
    rig.device.withEcu(0, [&](sim::SimEcu& ecu) { sameModel = ecu; });
    sameModel.setSerialNumber(4000456);
    sameModel.cnf[30] = 77;
    sameModel.cnf[50] = 123;
    rig.session.WriteWord(ConfigBlock::Cnf, 30, 99);
    MarkConfigChanged(rig.session);
    SwapWithoutAGap(sameModel);
    ExpectConnectedTo(sameModel, 0x35, "#456");
  }

  // Runs until the session has connected to the second ECU.
  void ExpectConnectedToSecond() { ExpectConnectedTo(second, 0x24, "#222"); }

  void ExpectConnectedTo(const sim::SimEcu& next, int platform, const char* serial) {
    ASSERT_TRUE(rig.loop.advanceUntil([&] { return swapped.load(); }, Ms(20000), Ms(10)));
    ASSERT_TRUE(rig.loop.advanceUntil(
        [&] { return rig.session.IsConnected() && rig.session.Connection() == rig.comm->GetConnection(); },
        Ms(20000), Ms(10)));
    rig.loop.advance(Ms(2000));  // any send the connect left due has had its turn
    EXPECT_EQ(rig.session.PlatformNumber(), platform);
    EXPECT_EQ(rig.session.WorkingCnf(), next.cnf);
    EXPECT_NE(rig.window.panel(StatusPanel::DolvexVersion).find(serial), std::string::npos)
        << rig.window.panel(StatusPanel::DolvexVersion);
    rig.device.withEcu(0, [&](sim::SimEcu& ecu) {
      EXPECT_EQ(ecu.cnf, next.cnf) << "the first ECU's configuration was written into the second";
      EXPECT_EQ(ecu.cnf2, next.cnf2);
    });
    EXPECT_EQ(rig.device.count(usb::kRequestWriteCnf), 0);
    EXPECT_EQ(rig.device.count(usb::kRequestWriteCnf2), 0);
  }
};

}  // namespace

TEST_F(NewConnection, DuringASend) {
  ASSERT_TRUE(rig.startOnLine());
  rig.loop.advance(Ms(3000));  // the sanitised configuration has gone to the first ECU
  rig.session.WriteWord(ConfigBlock::Cnf, 30, 99);
  MarkConfigChanged(rig.session);
  SwapAtRead(1);  // the send's first read-back
  ExpectConnectedToSecond();
}

TEST_F(NewConnection, DuringAReread) {
  ASSERT_TRUE(rig.startOnLine());
  rig.loop.advance(Ms(3000));
  rig.timer1->setEnabled(false);  // the re-read runs as a window's does, outside the main timer
  SwapAtRead(2);
  EXPECT_NE(RereadConfigurationFromEcu(rig.session, *rig.comm), RereadResult::Read)
      << "a re-read begun on one ECU took another's configuration";
  rig.timer1->setEnabled(true);
  ExpectConnectedToSecond();
}

TEST_F(NewConnection, DuringTheConnectsRead) {
  SwapAtRead(2);
  rig.start();
  ExpectConnectedToSecond();
}

TEST_F(NewConnection, AnotherEcuOfTheSameModelWithoutAGap) {
  SameModelWithoutAGap(4000111);
}

// The same holds when the first ECU reported no serial number at all: once connected to, a number
// it never gave is another ECU's.
TEST_F(NewConnection, AnEcuWithoutSerialNumberThenOneWithWithoutAGap) {
  SameModelWithoutAGap(0);
}

TEST_F(NewConnection, AnotherModelWithoutAGap) {
  ASSERT_TRUE(rig.startOnLine());
  rig.loop.advance(Ms(3000));
  rig.session.WriteWord(ConfigBlock::Cnf, 30, 99);
  MarkConfigChanged(rig.session);
  SwapWithoutAGap(second);
  ExpectConnectedToSecond();
}
