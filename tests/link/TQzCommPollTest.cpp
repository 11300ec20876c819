// The poll cycle against the simulated interface device: which requests each tick sends, the live
// data it brings, the version gates, the identity frames of an ECU in its boot loader, and what a
// lost channel does.

#include <gtest/gtest.h>

#include "session/PlatformTable.h"
#include "support/LinkRig.h"

using linktest::LinkRig;
using Codes = std::vector<int>;

namespace {

// The request codes of one interface step when the interface version is high enough for all four.
// Lower versions drop the later codes, as the cases of InterfaceVersionGatesTheInterfaceStep show.
const Codes kInterfaceStep = {7, 29, 57, 63};

}  // namespace

// With ECUs on channels 0 and 2 the ticks go round as interface step, channel 0 ({3, 45}), channel
// 2 ({5, 47}). Each channel is read every third tick, and channels 1 and 3, with nothing attached,
// are skipped and stay at state 1.
TEST(TQzCommPoll, TwoEcusAreReadInTurnBetweenInterfaceSteps) {
  LinkRig rig;
  rig.device.attachEcu(0);
  rig.device.attachEcu(2);
  rig.device.withEcu(0, [](sim::SimEcu& ecu) { ecu.setEngineSpeed(2345); });
  rig.device.withEcu(2, [](sim::SimEcu& ecu) { ecu.setEngineSpeed(777); });
  rig.start();
  rig.ticks(2);
  // The two ticks after start send nothing, so the cycle compared below begins on the third tick.
  ASSERT_TRUE(rig.device.log().empty());

  const auto ticks = rig.codesPerTick(8);
  const std::vector<Codes> expected = {kInterfaceStep, {3, 45}, {5, 47},        kInterfaceStep,
                                       {3, 45},        {5, 47}, kInterfaceStep, {3, 45}};
  EXPECT_EQ(ticks, expected);
  EXPECT_EQ(rig.comm->GetVidWord(32), 2345);
  EXPECT_EQ(rig.comm->GetSecondVidWord(32), 0) << "channel 1 has no ECU";
  EXPECT_EQ(rig.comm->GetLinkState(0), 2);
  EXPECT_EQ(rig.comm->GetLinkState(1), 1);
  EXPECT_EQ(rig.comm->GetLinkState(2), 2);
  EXPECT_EQ(rig.comm->GetLinkState(3), 1);
}

TEST(TQzCommPoll, EngineSpeedArrivesWithinThreeTicksOfTheFirstRequest) {
  LinkRig rig;
  rig.device.attachEcu(0);
  rig.device.withEcu(0, [](sim::SimEcu& ecu) { ecu.setEngineSpeed(3120); });
  rig.start();
  rig.ticks(2);
  // Counts the ticks until channel 0's mirror shows the speed that was set, giving up after 10. A
  // channel read every third tick must land within 1 to 3 of them.
  const int ticks = rig.ticksUntil([&] { return rig.comm->GetVidWord(32) == 3120; }, 10);
  EXPECT_GE(ticks, 1);
  EXPECT_LE(ticks, 3);
}

TEST(TQzCommPoll, InterfaceVersionGatesTheInterfaceStep) {
  struct Case {
    std::uint32_t version;
    Codes step;
    int interfaceState;  // GetLinkState(255)
    int channelState;    // GetLinkState(0), with an ECU attached
  };
  // Version 27 is the case in which the device is put into its boot loader instead of being given
  // a version. There the step is only {7, 29, 57} and the interface is at state 3. From 0x117 up
  // the step grows: {7, 29} at 0x117, 57 added from 0x118 to 0x121, and 63 from 0x122.
  const Case cases[] = {
      {27, {7, 29, 57}, 3, 1},    {0x117, {7, 29}, 2, 2},         {0x118, {7, 29, 57}, 2, 2},
      {0x121, {7, 29, 57}, 2, 2}, {0x122, {7, 29, 57, 63}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    LinkRig rig;
    rig.device.attachEcu(0);
    if (c.version == 27)
      rig.device.setBootLoader(true);
    else
      rig.device.setVersion(c.version);
    rig.start();
    rig.ticks(2);
    const auto ticks = rig.codesPerTick(2);
    EXPECT_EQ(ticks[0], c.step);
    // In its boot loader the interface's channels are never read.
    EXPECT_EQ(ticks[1], c.version == 27 ? c.step : Codes({3, 45}));
    EXPECT_EQ(rig.comm->GetLinkState(kInterfaceChannel), c.interfaceState);
    EXPECT_EQ(rig.comm->GetLinkState(0), c.channelState);
    EXPECT_EQ(rig.comm->GetInterfaceVersion(), c.version);
    EXPECT_TRUE(rig.device.violations().empty());
  }
}

// When channel 0's ECU enters its boot loader, four live-frame requests pass before the channel
// shows state 3, and four more after it leaves before it is back at 2. In between, no second-group
// frame is asked for, the vid2 mirror reads 0 and the map page reads 9.
TEST(TQzCommPoll, IdentityFramesNeedFourInARowEachWay) {
  LinkRig rig;
  rig.device.attachEcu(0);
  rig.device.withEcu(0, [](sim::SimEcu& ecu) { ecu.vid2[0x76] = 0x10; });
  rig.startOnLine();
  rig.ticks(8);  // four live frames: the counter is at 0
  ASSERT_EQ(rig.comm->GetLinkState(0), 2);
  ASSERT_EQ(rig.comm->GetMapPage(0), 4);

  // Counts the live-frame requests of channel 0 until the link state becomes `state`.
  const auto framesUntil = [&](int state) {
    int frames = 0;
    // The 40-tick bound stops the loop if the state never comes, so a broken count shows as a
    // wrong number rather than a hang.
    for (int tick = 0; tick < 40 && rig.comm->GetLinkState(0) != state; ++tick) {
      const std::size_t from = rig.logSize();
      rig.ticks(1);
      const Codes codes = rig.codes(from);
      // Only this tick's new log entries are counted, so each request is counted once.
      frames += static_cast<int>(std::count(codes.begin(), codes.end(), usb::kRequestLiveFrame));
    }
    return frames;
  };

  rig.device.withEcu(0, [](sim::SimEcu& ecu) { ecu.enterBootLoader(); });
  EXPECT_EQ(framesUntil(3), 4);
  const std::size_t from = rig.logSize();
  rig.ticks(6);
  const Codes inBoot = rig.codes(from);
  EXPECT_EQ(std::count(inBoot.begin(), inBoot.end(), usb::kRequestVid2Frame), 0)
      << "no second group in boot mode";
  EXPECT_EQ(rig.comm->GetVid2Word(0x76), 0);
  EXPECT_EQ(rig.comm->GetMapPage(0), 9);
  EXPECT_EQ(rig.comm->GetLinkState(0), 3);

  rig.device.withEcu(0, [](sim::SimEcu& ecu) { ecu.leaveBootLoader(); });
  EXPECT_EQ(framesUntil(2), 4);
  // Two more ticks let a read of the second group refill the vid2 mirror with the ECU's 0x10.
  rig.ticks(2);
  EXPECT_EQ(rig.comm->GetVid2Word(0x76), 0x10);
}

TEST(TQzCommPoll, AChannelThatLeavesIsReset) {
  LinkRig rig;
  rig.device.attachEcu(0);
  rig.startOnLine();
  rig.ticks(1);
  // A fresh simulated ECU reports 850 at the word index that the other tests read the set engine
  // speed from.
  ASSERT_EQ(rig.comm->GetVidWord(32), 850);
  rig.device.detachEcu(0);
  // Within two ticks of the detach, channel 0's mirror is cleared and the channel drops to state
  // 1. The interface stays at state 2 and the link kind stays the USB interface.
  rig.ticks(2);
  EXPECT_EQ(rig.comm->GetVidWord(32), 0);
  EXPECT_EQ(rig.comm->GetLinkState(0), 1);
  EXPECT_EQ(rig.comm->GetLinkState(kInterfaceChannel), 2);
  EXPECT_EQ(rig.comm->GetLinkKind(), LinkKind::UsbInterface);
}

TEST(TQzCommPoll, AFailedChannelReadLeavesTheInterfaceOnLineUntilTheReconnect) {
  LinkRig rig;
  rig.device.attachEcu(0);
  rig.startOnLine();
  rig.ticks(3);
  rig.device.injectFault(usb::kRequestLiveFrame, sim::SimInterface::Fault::Stall);
  // The stalled live-frame request takes down only channel 0, at most four ticks after the fault
  // is set.
  ASSERT_GT(rig.ticksUntil([&] { return rig.comm->GetLinkState(0) != 2; }, 4), 0);
  const int failedAt = rig.tickNow();
  EXPECT_EQ(rig.comm->GetLinkState(0), 1);
  EXPECT_EQ(rig.comm->GetLinkState(kInterfaceChannel), 2);
  EXPECT_EQ(rig.comm->GetVidWord(32), 0);

  const int back = rig.ticksUntil([&] { return rig.comm->GetLinkState(0) == 2; }, 60);
  EXPECT_EQ(back, 29) << "the reconnect 28 ticks later, then one interface step";
  // The backend's last recorded time, divided by the poll period, gives the tick of the reconnect:
  // 28 ticks after the failure.
  EXPECT_EQ(rig.backend->times().back() / TQzComm::kPollPeriod, failedAt + 28);
}

// A pending boot target on channel 2 holds the cycle there. After the interface step and channel
// 0's read, two ticks send only {5} to channel 2 instead of going on. The link then clears
// pollTargetPending and keeps the identity it saw and the channel's challenge.
TEST(TQzCommPoll, APendingBootTargetHoldsTheCycleOnItsChannel) {
  LinkRig rig;
  rig.device.attachEcu(0);
  rig.device.attachEcu(2);
  rig.device.withEcu(2, [](sim::SimEcu& ecu) { ecu.enterBootLoader(); });
  rig.startOnLine();
  rig.ticks(2);  // a fresh record takes the first identity frame at once
  ASSERT_EQ(rig.comm->GetLinkState(2), 3);

  rig.comm->WithBootExchange([](TQzComm::BootExchange& boot, auto) {
    boot.BootTarget = 2;
    boot.pollTargetPending = true;
  });
  const auto ticks = rig.codesPerTick(5);
  const std::vector<Codes> expected = {kInterfaceStep, {3, 45}, {5}, {5}, kInterfaceStep};
  EXPECT_EQ(ticks, expected);
  rig.comm->WithBootExchange([](TQzComm::BootExchange& boot, auto records) {
    EXPECT_FALSE(boot.pollTargetPending);
    EXPECT_TRUE(boot.identityArrived);
    EXPECT_TRUE(boot.newIdentity);
    EXPECT_EQ(boot.lastIdentity, PlatformTable[0x16].BootSignature);
    EXPECT_EQ(records[2].challenge, 0x00B007C4u);
  });
}
