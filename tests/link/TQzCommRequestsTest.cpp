// The request API: readers of the mirrors, and the bounds and outcomes of the requests that wait.

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "support/LinkRig.h"

using linktest::LinkRig;
using linktest::Ms;

namespace {

// Brings up ECUs on channels 0 and 1, starts on line and runs two ticks, so that channel 0 is at
// state 2 before a request is made.
void OnLine(LinkRig& rig) {
  rig.device.attachEcu(0);
  rig.device.attachEcu(1);
  rig.startOnLine();
  rig.ticks(2);
  ASSERT_EQ(rig.comm->GetLinkState(0), 2);
}

// CPU time of the calling thread alone, so the sleep test measures only the waiting thread. For
// example, tv_sec 2 with tv_nsec 500000000 gives 2.5 seconds.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

TEST(TQzCommRequests, ReadersTakeTheMirrorsAndBoundTheirIndexes) {
  LinkRig rig;
  sim::SimEcu first;
  first.vid[16] = 3000;
  first.vid[17] = 0;
  first.vid[18] = 3001;
  first.vid[19] = 0;
  first.vid[20] = -5;
  first.vid[21] = 2;
  first.vid[22] = 0;
  first.vid[23] = 0;
  first.vid[71] = 71;
  first.vid2[0x76] = 0x00FE;
  // GetSerialNumber(0) is expected as 0x00128000: word 0x79 gives the high half and 0x78 the low.
  // The 0x8000, negative as an int16, does not spread its sign into the high half.
  first.vid2[0x78] = static_cast<std::int16_t>(0x8000);
  first.vid2[0x79] = 0x0012;
  first.vid2[127] = -127;
  sim::SimEcu second;
  second.vid[5] = 55;
  second.vid2[9] = 99;
  rig.device.attachEcu(0, first);
  rig.device.attachEcu(1, second);
  // The test expects this number both from channel 1 and from the interface channel.
  rig.device.setSerialNumber(4000123);
  std::array<std::uint8_t, usb::kObdStatusSize> obd{};
  obd[0] = 6;
  obd[20] = 0x33;
  rig.device.setObdStatus(obd);
  rig.startOnLine();
  rig.ticks(2);

  const TQzComm& comm = *rig.comm;
  EXPECT_EQ(comm.GetVidWord(71), 71);
  // Indexes outside the mirrors read 0: vid ends at 71 and vid2 at 127. GetMapPage answers 9 for
  // channels 4 and -1, and an empty map slot reads 0 as well.
  EXPECT_EQ(comm.GetVidWord(72), 0);
  EXPECT_EQ(comm.GetVidWord(-1), 0);
  EXPECT_EQ(comm.GetVid2Word(127), -127);
  EXPECT_EQ(comm.GetVid2Word(128), 0);
  EXPECT_EQ(comm.GetSecondVidWord(5), 55);
  EXPECT_EQ(comm.GetSecondVid2Word(9), 99);
  EXPECT_EQ(comm.GetMapPage(0), 31);
  EXPECT_EQ(comm.GetMapPage(4), 9);
  EXPECT_EQ(comm.GetMapPage(-1), 9);
  EXPECT_EQ(comm.GetSerialNumber(0), 0x00128000u);
  EXPECT_EQ(comm.GetSerialNumber(1), 4000123u);
  EXPECT_EQ(comm.GetSerialNumber(2), 0u) << "no ECU there";
  EXPECT_EQ(comm.GetSerialNumber(kInterfaceChannel), 4000123u);
  EXPECT_EQ(comm.GetAveragePetrolTime(), 3000);  // (3000 + 3001) / 2, truncated
  EXPECT_EQ(comm.GetAverageGasTime(), -1);       // (-5 + 2) / 2, toward zero
  EXPECT_EQ(comm.GetInterfaceVersion(), 0x300);
  EXPECT_EQ(comm.GetEcuTableWord(3, 4), 0);
  EXPECT_EQ(comm.GetMapByte(16, 0), 0);
  EXPECT_EQ(comm.GetMapByte(0, -1), 0);
  EXPECT_EQ(comm.GetCnf2Word(64), 0);
  std::array<std::uint8_t, usb::kObdStatusSize> obdCopy{};
  EXPECT_TRUE(comm.GetObdStatus(obdCopy));
  EXPECT_EQ(obdCopy, obd);
  std::array<std::uint8_t, usb::kInterfaceInfoSize> info{};
  comm.GetInterfaceInfo(info);
  EXPECT_EQ(info, rig.device.interfaceInfo());

  // Two ticks after the unplug the interface is at state 0, and its info and the serial numbers of
  // the interface and channel 0 read as zero.
  rig.device.unplug();
  rig.ticks(2);
  ASSERT_EQ(comm.GetLinkState(kInterfaceChannel), 0);
  comm.GetInterfaceInfo(info);
  EXPECT_EQ(info, (std::array<std::uint8_t, usb::kInterfaceInfoSize>{}));
  EXPECT_EQ(comm.GetSerialNumber(kInterfaceChannel), 0u);
  EXPECT_EQ(comm.GetSerialNumber(0), 0u);
}

// Each read returns Done and leaves a copy equal to the device's. GetMapByte(row, col) reads
// map[row * 16 + col], so (3, 5) reads byte 53 and (15, 15) byte 255. RefreshConfig reaches the
// device exactly once.
TEST(TQzCommRequests, ReadsBringTheInterfacesCopiesIntoChannelZero) {
  LinkRig rig;
  OnLine(rig);
  ASSERT_EQ(rig.comm->RefreshConfig(), LinkResult::Done);
  ASSERT_EQ(rig.comm->ReadCnf(), LinkResult::Done);
  ASSERT_EQ(rig.comm->ReadCnf2(), LinkResult::Done);
  ASSERT_EQ(rig.comm->ReadMap(), LinkResult::Done);

  std::array<std::int16_t, usb::kCnfWords> cnf{};
  rig.comm->CopyCnf(cnf);
  EXPECT_EQ(cnf, rig.device.cnfCopy());
  std::array<std::int16_t, usb::kCnf2Words> cnf2{};
  rig.comm->CopyCnf2(cnf2);
  EXPECT_EQ(cnf2, rig.device.cnf2Copy());
  EXPECT_EQ(rig.comm->GetCnf2Word(63), rig.device.cnf2Copy()[63]);
  const auto map = rig.device.mapCopy();
  EXPECT_EQ(rig.comm->GetMapByte(3, 5), map[3 * 16 + 5]);
  EXPECT_EQ(rig.comm->GetMapByte(15, 15), map[255]);
  EXPECT_EQ(rig.device.count(usb::kRequestRefreshConfig), 1);
}

// With no ECU, channel 0 stays at state 1, and both requests return NotOnLine without adding
// anything to the device log.
TEST(TQzCommRequests, ReadsAreNotPostedWhileTheEcuIsOffLine) {
  LinkRig rig;
  rig.startOnLine();  // an interface without ECUs
  ASSERT_EQ(rig.comm->GetLinkState(0), 1);
  const std::size_t from = rig.logSize();
  EXPECT_EQ(rig.comm->ReadCnf(), LinkResult::NotOnLine);
  EXPECT_EQ(rig.comm->RefreshConfig(), LinkResult::NotOnLine);
  EXPECT_EQ(rig.logSize(), from);
}

TEST(TQzCommRequests, AReadWithTheDeviceGoneFailsWithinATick) {
  LinkRig rig;
  OnLine(rig);
  ASSERT_EQ(rig.comm->ReadCnf(), LinkResult::Done);
  // The channel still shows state 2, so ReadCnf is posted. It must end Failed or LinkLost within
  // one poll period of virtual time and take the channel out of state 2.
  rig.device.unplug();  // the link has not noticed yet
  ASSERT_EQ(rig.comm->GetLinkState(0), 2);
  const Ms start = rig.loop.clock().now();
  const LinkResult result = rig.comm->ReadCnf();
  EXPECT_TRUE(result == LinkResult::Failed || result == LinkResult::LinkLost);
  EXPECT_LE(rig.loop.clock().now() - start, TQzComm::kPollPeriod);
  EXPECT_NE(rig.comm->GetLinkState(0), 2);
}

TEST(TQzCommRequests, AWaitThatNobodyAnswersEndsAtItsBound) {
  LinkRig rig;
  OnLine(rig);
  // A slow write holds the worker up in real time far longer than the read's bound in virtual time.
  rig.comm->SetLockstep(false);
  auto latencies = rig.device.latencies();
  latencies.answer = Ms(3000);
  rig.device.setLatencies(latencies);
  rig.comm->WriteCnf(std::array<std::int16_t, usb::kCnfWords>{});
  const Ms start = rig.loop.clock().now();
  // The wait counts in virtual time and ends Timeout after at least kRequestPause times
  // kRequestRounds.
  EXPECT_EQ(rig.comm->ReadCnf2(), LinkResult::Timeout);
  EXPECT_GE(rig.loop.clock().now() - start, TQzComm::kRequestPause * TQzComm::kRequestRounds);
}

// ReadCnf is called from a plain thread with no event loop while the device answers after 80 ms.
// It must end Done after at least 0.08 s of wall time, with CPU time under half of that, which a
// busy wait would exceed.
TEST(TQzCommRequests, AWaitOnAThreadWithoutALoopSleepsRatherThanSpins) {
  LinkRig rig;
  OnLine(rig);
  rig.comm->SetLockstep(false);
  auto latencies = rig.device.latencies();
  latencies.answer = Ms(80);  // within the read's time-outs
  rig.device.setLatencies(latencies);

  LinkResult result = LinkResult::Timeout;
  double cpu = 0;
  std::chrono::steady_clock::duration wall{};
  std::thread upgrade([&] {
    const double cpuStart = ThreadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    result = rig.comm->ReadCnf();
    wall = std::chrono::steady_clock::now() - wallStart;
    cpu = ThreadCpuSeconds() - cpuStart;
  });
  upgrade.join();
  EXPECT_EQ(result, LinkResult::Done);
  const double wallSeconds = std::chrono::duration<double>(wall).count();
  EXPECT_GE(wallSeconds, 0.08);
  EXPECT_LT(cpu, 0.5 * wallSeconds);
}

// A map write returns Done after 30 to 60 ms of virtual time. Once the write request stalls,
// WriteMap returns Failed with no virtual time passing.
TEST(TQzCommRequests, WriteMapWaitsAtLeastSixRoundsAndStopsWhenTheLinkGoes) {
  LinkRig rig;
  OnLine(rig);
  std::array<std::uint8_t, usb::kMapSize> map{};
  Ms start = rig.loop.clock().now();
  EXPECT_EQ(rig.comm->WriteMap(map), LinkResult::Done);
  EXPECT_GE(rig.loop.clock().now() - start, Ms(30));
  EXPECT_LT(rig.loop.clock().now() - start, Ms(60));

  rig.device.injectFault(usb::kRequestWriteMap, sim::SimInterface::Fault::Stall);
  start = rig.loop.clock().now();
  EXPECT_EQ(rig.comm->WriteMap(map), LinkResult::Failed);
  EXPECT_EQ(rig.loop.clock().now() - start, Ms(0));
}
