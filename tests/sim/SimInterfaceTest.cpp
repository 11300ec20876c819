/*
 * Drives the simulated interface through SimBackend and the SimHost helper, the way a host program
 * would, mostly on a virtual clock. Each test opens a handle, sends vendor requests and bulk data,
 * and checks several things: the replies, the ECU state behind the interface, the request log and
 * the recorded violations. Faults, latencies, versions, unplugging and boot loader mode are set on
 * the device between calls. The clock is moved by hand to cross each latency. Two tests run on the
 * real clock with a second thread, showing that an abort or unplug ends a wait and that state
 * changes made during traffic are served.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Clock.h"
#include "sim/BootImage.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"
#include "support/SimHost.h"

using namespace simtest;
using sim::SimEcu;
using sim::SimInterface;

namespace {

// Shares one virtual clock, a device built on it and a backend over that device; the handle and
// the SimHost exist only once connect() has run.
class SimDeviceTest : public ::testing::Test {
 protected:
  // Every test starts with an ECU attached at index 0, the one withEcu(0, ...) reaches.
  void SetUp() override { device.attachEcu(0); }

  // Each call replaces both the handle and the host; emplace rebuilds host in the same optional,
  // so every SimHost& a test got earlier now names the new one.
  SimHost& connect() {
    auto opened = backend.open();
    EXPECT_EQ(opened.result, usb::OpenResult::Ok);
    handle = std::move(opened.device);
    host.emplace(*handle);
    return *host;
  }

  // Takes the interface's current configuration copy, replaces word 0 and returns it as bytes, so
  // a write can be told apart from the original on read-back.
  std::vector<std::uint8_t> cnfWithFirstWord(std::int16_t first) {
    auto words = device.cnfCopy();
    words[0] = first;
    return wordsToBytes(words);
  }

  // Time moves only when a test advances it or a timed wait runs out, as the time-out checks below
  // measure.
  plat::VirtualClock clock;
  SimInterface device{clock};
  sim::SimBackend backend{device};
  // Some tests reset it to release the device, for example to see the open-handle count fall to 0.
  std::unique_ptr<usb::Device> handle;
  std::optional<SimHost> host;
};

}  // namespace

TEST_F(SimDeviceTest, OpensWithTheDescriptorEndpointsAndRejectsOtherLayouts) {
  device.setEndpoints(0x81, 0x03);
  device.setActiveConfiguration(0);
  auto opened = backend.open();
  ASSERT_EQ(opened.result, usb::OpenResult::Ok);
  EXPECT_EQ(opened.device->endpoints().in, 0x81);
  EXPECT_EQ(opened.device->endpoints().out, 0x03);
  // Configuration 0 was active, so opening selected configuration 1 once.
  EXPECT_EQ(device.setConfigurationCount(), 1);
  opened.device.reset();
  backend.open();
  // With configuration 1 already active, a second open selects nothing and the count stays 1.
  EXPECT_EQ(device.setConfigurationCount(), 1) << "configuration 1 is selected only when it differs";

  const usb::EndpointLayout in{0x85, usb::kTransferTypeBulk}, out{0x02, usb::kTransferTypeBulk};
  const usb::EndpointLayout extra{0x86, usb::kTransferTypeBulk};
  // Each layout departs from the one interface, one setting and two endpoints that opens; all
  // three must be reported Unusable, not NoDevice.
  const usb::ConfigurationLayout unusable[] = {
      {{{{in, out, extra}}}},        // three endpoints
      {{{{in, out}}, {{in, out}}}},  // two interfaces
      {{{{in, out}, {in, out}}}},    // two alternate settings
  };
  for (const auto& layout : unusable) {
    device.setConfigurationLayout(layout);
    EXPECT_EQ(backend.open().result, usb::OpenResult::Unusable);
  }
  device.setEndpoints(0x85, 0x02);
  device.setClaimFails(true);
  // A failed interface claim makes the device unusable too; no handle may stay open and no request
  // may reach the device.
  EXPECT_EQ(backend.open().result, usb::OpenResult::Unusable);
  EXPECT_EQ(device.openHandles(), 0);
  EXPECT_TRUE(device.log().empty()) << "a refused device is not used";

  device.setClaimFails(false);
  device.setProductId(0x0010);
  // Product id 0x0010 is still accepted; 0x0042 is not, and that is reported as NoDevice rather
  // than Unusable.
  EXPECT_EQ(backend.open().result, usb::OpenResult::Ok);
  device.setProductId(0x0042);
  EXPECT_EQ(backend.open().result, usb::OpenResult::NoDevice);
}

TEST_F(SimDeviceTest, TwoInEndpointsLeaveNoWayToWrite) {
  device.setConfigurationLayout({{{{{0x81, usb::kTransferTypeBulk}, {0x82, usb::kTransferTypeBulk}}}}});
  SimHost& host = connect();
  // With two IN endpoints the handle has no OUT endpoint. SimHost falls back to
  // usb::kDefaultOutEndpoint, and a write through it fails.
  EXPECT_FALSE(handle->endpoints().out);
  EXPECT_EQ(host.endpoints().out, usb::kDefaultOutEndpoint);
  const std::uint8_t frame[8] = {};
  EXPECT_FALSE(host.singleWrite(usb::kRequestEcuFrame, frame));
}

TEST_F(SimDeviceTest, InterfaceRecordsCarryVersionPresenceIdentityAndObd) {
  device.setVersion(0x300);
  device.setPlatform(0x2A);
  device.setSerialNumber(4000123);
  device.attachEcu(2);
  SimHost& host = connect();

  // The read-time request is answered with exactly 4 bytes.
  ASSERT_TRUE(host.request(usb::kRequestReadTime, 0, Ms(5000)));
  EXPECT_EQ(host.readOnce(4, Ms(1000)), 4);

  auto status = host.collect(usb::kRequestInterfaceStatus, usb::kInterfaceStatusSize, Ms(2000));
  ASSERT_TRUE(status);
  EXPECT_EQ(le32(*status, 0), 0x300u);
  // With ECUs attached at 0 and 2, the four words after the version read 1, 0, 1, 0.
  EXPECT_EQ(le32(*status, 4), 1u);
  EXPECT_EQ(le32(*status, 8), 0u);
  EXPECT_EQ(le32(*status, 12), 1u);
  EXPECT_EQ(le32(*status, 16), 0u);

  auto info = host.collect(usb::kRequestInterfaceInfo, usb::kInterfaceInfoSize, Ms(2000));
  ASSERT_TRUE(info);
  // The info record holds the version as 16 bits at 0, the platform at 2 and the 32-bit serial
  // number at 4.
  EXPECT_EQ(le16(*info, 0), 0x300);
  EXPECT_EQ(le16(*info, 2), 0x2A);
  EXPECT_EQ(le32(*info, 4), 4000123u);

  // A byte changed on the device's OBD status must come back, with every other byte, through the
  // OBD status request.
  std::array<std::uint8_t, usb::kObdStatusSize> obd = device.obdStatus();
  obd[20] = 0x33;
  device.setObdStatus(obd);
  auto read = host.collect(usb::kRequestObdStatus, usb::kObdStatusSize, Ms(2000));
  ASSERT_TRUE(read);
  EXPECT_TRUE(std::equal(obd.begin(), obd.end(), read->begin()));
  EXPECT_TRUE(device.violations().empty());
}

TEST_F(SimDeviceTest, VersionGatesDecideWhichRequestsTheInterfaceKnows) {
  struct Case {
    std::uint32_t version;
    bool info, obd, clearDtcs, analysisRead, analysisWrite, refresh, linkEnds;
  };
  // Taken in order, the rows show where each request appears: clearing DTCs from 0x117, info from
  // 0x118, OBD status from 0x122, analysis read from 0x134, analysis write from 0x140 and refresh
  // from 0x252. Of these versions only 0x40 knows the link-ends request.
  const Case cases[] = {
      {0x40, false, false, false, false, false, false, true},
      {0x113, false, false, false, false, false, false, false},
      {0x117, false, false, true, false, false, false, false},
      {0x118, true, false, true, false, false, false, false},
      {0x121, true, false, true, false, false, false, false},
      {0x122, true, true, true, false, false, false, false},
      {0x134, true, true, true, true, false, false, false},
      {0x140, true, true, true, true, true, false, false},
      {0x251, true, true, true, true, true, false, false},
      {0x252, true, true, true, true, true, true, false},
  };
  SimHost& host = connect();
  for (const Case& c : cases) {
    device.setVersion(c.version);
    SCOPED_TRACE(c.version);
    EXPECT_EQ(host.request(usb::kRequestInterfaceInfo), c.info);
    EXPECT_EQ(host.request(usb::kRequestObdStatus), c.obd);
    EXPECT_EQ(host.request(usb::kRequestClearDtcs), c.clearDtcs);
    EXPECT_EQ(host.request(usb::kRequestReadAnalysis), c.analysisRead);
    EXPECT_EQ(host.request(usb::kRequestWriteAnalysis), c.analysisWrite);
    EXPECT_EQ(host.request(usb::kRequestRefreshConfig), c.refresh);
    EXPECT_EQ(host.request(usb::kRequestLinkEnds), c.linkEnds);
    // Reads up to 65536 bytes at a time until readOnce returns a negative value, so no reply from
    // this version is read by the next one's checks.
    while (host.readOnce(1 << 16) >= 0) {
    }  // the answers nobody read
  }
  // The boot loader knows only its own few requests.
  device.setBootLoader(true);
  // In the boot loader, info and status are still answered, and status word 0 reads 27 instead of
  // the 0x252 set last.
  EXPECT_TRUE(host.collect(usb::kRequestInterfaceInfo, usb::kInterfaceInfoSize));
  EXPECT_FALSE(host.request(usb::kRequestLiveFrame));
  EXPECT_FALSE(host.request(usb::kRequestReadCnf));
  auto status = host.collect(usb::kRequestInterfaceStatus, 20);
  ASSERT_TRUE(status);
  EXPECT_EQ(le32(*status, 0), 27u);
}

TEST_F(SimDeviceTest, RepliesLeaveInPacketsAsAFullSpeedDeviceSendsThem) {
  SimHost& host = connect();
  const std::uint8_t in = host.endpoints().in;
  std::vector<std::uint8_t> buffer(128);
  ASSERT_TRUE(host.request(usb::kRequestLiveFrame));
  // The 144-byte live frame fills the 128-byte buffer with whole packets; the remaining 16 bytes
  // come in the next read.
  EXPECT_EQ(handle->bulkRead(in, buffer, Ms(100)), 128);
  EXPECT_EQ(handle->bulkRead(in, buffer, Ms(100)), 16);

  ASSERT_TRUE(host.request(usb::kRequestInterfaceInfo));
  EXPECT_EQ(handle->bulkRead(in, buffer, Ms(2000)), 64) << "a zero-length packet ends the 64-byte record";
  ASSERT_TRUE(host.request(usb::kRequestObdStatus));
  // The 128-byte OBD status ends on a packet boundary and, unlike the 64-byte record, no empty
  // packet follows it, so the next read has nothing to end it.
  EXPECT_EQ(handle->bulkRead(in, buffer, Ms(2000)), 128);
  const plat::Ms before = clock.now();
  EXPECT_EQ(handle->bulkRead(in, buffer, Ms(2000)), -1) << "no zero-length packet after 128 bytes";
  EXPECT_EQ(clock.now() - before, Ms(2000)) << "the host waited for its time-out";

  // Reading the record only as far as its 64 bytes leaves the zero-length packet in the pipe.
  ASSERT_TRUE(host.request(usb::kRequestInterfaceInfo));
  std::vector<std::uint8_t> exact(64);
  EXPECT_EQ(handle->bulkRead(in, exact, Ms(100)), 64);
  // The leftover empty packet is a successful read of 0 bytes, not the -1 of a failed one.
  EXPECT_EQ(handle->bulkRead(in, exact, Ms(100)), 0);

  // A reply in short packets still collects to its length.
  device.setReplyPacketLimit(20);
  ASSERT_TRUE(host.request(usb::kRequestLiveFrame));
  // With 20-byte packets the first read stops at 20 though the buffer takes 128; CollectRead
  // gathers the remaining 124 of the 144 bytes.
  EXPECT_EQ(handle->bulkRead(in, buffer, Ms(100)), 20);
  std::vector<std::uint8_t> rest(124);
  EXPECT_TRUE(usb::CollectRead(*handle, in, rest, Ms(100)));
  // collect also gathers a fresh frame across the short packets; engine speed reads 850 as the
  // attached ECU has it.
  const auto frame = host.collect(usb::kRequestLiveFrame, usb::kLiveFrameSize);
  ASSERT_TRUE(frame);
  EXPECT_EQ(le16(*frame, 2 * kVidEngineSpeed), 850);
}

TEST_F(SimDeviceTest, LiveFramesCarryTheEcuValuesAndIdentityFramesPassTheHostCheck) {
  device.withEcu(0, [](SimEcu& ecu) {
    ecu.setEngineSpeed(2500);
    ecu.setFirmwareVersion(0x452);
    ecu.setPlatform(0x1A);
    ecu.setSerialNumber(0x00128000);
    ecu.setMapPage(31);
  });
  SimHost& host = connect();
  auto frame = host.collect(usb::kRequestLiveFrame, usb::kLiveFrameSize);
  ASSERT_TRUE(frame);
  EXPECT_EQ(le16(*frame, 2 * kVidEngineSpeed), 2500);
  EXPECT_EQ(le16(*frame, 2 * kVidFirmwareVersion), 0x452);
  // A frame from the running application must not pass as an identity frame.
  EXPECT_FALSE(usb::IsIdentityFrame(std::span<const std::uint8_t, usb::kLiveFrameSize>(frame->data(), 144)));

  auto vid2 = host.collect(usb::kRequestVid2Frame, usb::kVid2FrameSize);
  ASSERT_TRUE(vid2);
  EXPECT_EQ(le16(*vid2, 2 * kVid2PlatformNumber), 0x1A);
  EXPECT_EQ(le16(*vid2, 2 * kVid2SerialLow), 0x8000);
  EXPECT_EQ(le16(*vid2, 2 * kVid2SerialHigh), 0x0012);
  // The lock word carries the map page shifted left by two, so page 31 reads 124.
  EXPECT_EQ(le16(*vid2, 2 * kVid2LockWord), 31 << 2);

  device.withEcu(0, [](SimEcu& ecu) {
    // Once the ECU is in its boot loader, its live frame becomes an identity frame: bytes 8 to 11
    // hold this challenge most significant byte first, and four fixed bytes follow.
    ecu.bootLoader.challenges.next = 0x31323334;
    ecu.enterBootLoader();
  });
  frame = host.collect(usb::kRequestLiveFrame, usb::kLiveFrameSize);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(usb::IsIdentityFrame(std::span<const std::uint8_t, usb::kLiveFrameSize>(frame->data(), 144)));
  EXPECT_EQ((std::vector<std::uint8_t>(frame->begin() + 8, frame->begin() + 16)),
            (std::vector<std::uint8_t>{0x31, 0x32, 0x33, 0x34, 0xA6, 0x95, 0xC4, 0xAA}));
  vid2 = host.collect(usb::kRequestVid2Frame, usb::kVid2FrameSize);
  ASSERT_TRUE(vid2) << "the second group is still answered, empty, while the boot loader runs";
  EXPECT_EQ(*vid2, std::vector<std::uint8_t>(usb::kVid2FrameSize, 0));

  // VID words 4 to 7 all 0xFFFF also read as an identity frame.
  std::array<std::uint8_t, usb::kLiveFrameSize> ones{};
  // The rest of the array stays zero, so only bytes 8 to 15 decide the check.
  std::fill(ones.begin() + 8, ones.begin() + 16, 0xFF);
  EXPECT_TRUE(usb::IsIdentityFrame(ones));
}

TEST_F(SimDeviceTest, AWrittenConfigurationReadsBackAsWritten) {
  SimHost& host = connect();
  std::array<std::int16_t, usb::kCnfWords> words{};
  // Words fall from 1000 by 7 each and word 5 is negative, so a shifted word or a lost sign would
  // show on read-back.
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::int16_t>(1000 - 7 * i);
  words[5] = -20;
  const auto bytes = wordsToBytes(words);
  // The write is announced by a request, then sent as one bulk write on the OUT endpoint; the ECU
  // must end up holding the same words.
  ASSERT_TRUE(host.request(usb::kRequestWriteCnf, 0, Ms(5000)));
  ASSERT_TRUE(usb::SingleWrite(*handle, host.endpoints().out, bytes, Ms(100)));
  EXPECT_EQ(host.collect(usb::kRequestReadCnf, usb::kCnfSize), bytes);
  device.withEcu(0, [&](SimEcu& ecu) { EXPECT_EQ(ecu.cnf, words); });

  std::array<std::int16_t, usb::kCnf2Words> words2{};
  // Word 63 is set to 0x7FFF, the largest int16.
  words2[63] = 0x7FFF;
  ASSERT_TRUE(host.singleWrite(usb::kRequestWriteCnf2, wordsToBytes(words2)));
  EXPECT_EQ(host.collect(usb::kRequestReadCnf2, usb::kCnf2Size), wordsToBytes(words2));

  const auto log = device.log();
  // The log entry for the write request carries the bulk data that followed it.
  const auto write =
      std::find_if(log.begin(), log.end(), [](const auto& e) { return e.code == usb::kRequestWriteCnf; });
  ASSERT_NE(write, log.end());
  EXPECT_EQ(write->data, bytes);
  EXPECT_TRUE(device.violations().empty());
}

TEST_F(SimDeviceTest, AnEcuWithoutSecondBlockAnswersAConstantBlock) {
  device.attachEcu(0, [] {
    SimEcu old;
    old.setFirmwareVersion(0x187);
    old.hasCnf2 = false;
    return old;
  }());
  SimHost& host = connect();
  std::vector<std::uint8_t> ones(usb::kCnf2Size, 0x11);
  // With hasCnf2 false the write is still accepted, yet both reads return all zeros, the same each
  // time.
  ASSERT_TRUE(host.singleWrite(usb::kRequestWriteCnf2, ones));
  EXPECT_EQ(host.collect(usb::kRequestReadCnf2, usb::kCnf2Size),
            std::vector<std::uint8_t>(usb::kCnf2Size, 0));
  EXPECT_EQ(host.collect(usb::kRequestReadCnf2, usb::kCnf2Size),
            std::vector<std::uint8_t>(usb::kCnf2Size, 0));
}

TEST_F(SimDeviceTest, TheRightKeyUnlocksALockedConfiguration) {
  device.withEcu(0, [](SimEcu& ecu) {
    ecu.configurationKey = 0x1234;
    ecu.setLocked(true);
  });
  SimHost& host = connect();
  // The original is kept so the locked write can be shown to leave it in place.
  const auto original = wordsToBytes(device.cnfCopy());
  const auto changed = cnfWithFirstWord(-1);
  ASSERT_TRUE(host.singleWrite(usb::kRequestWriteCnf, changed));
  EXPECT_EQ(host.collect(usb::kRequestReadCnf, usb::kCnfSize), original)
      << "a locked ECU keeps its configuration";

  auto lockWord = [&] {
    auto vid2 = host.collect(usb::kRequestVid2Frame, usb::kVid2FrameSize);
    // A failed read yields 0xFFFF, whose bit 0 is set, so a failed read never looks unlocked.
    return vid2 ? le16(*vid2, 2 * kVid2LockWord) : 0xFFFF;
  };
  EXPECT_EQ(lockWord() & 1, 1);
  // The ECU frame is 0x15 followed by the key, most significant byte first: 0x12 0x35 misses key
  // 0x1234 and keeps bit 0 set, while 0x12 0x34 clears it.
  const std::uint8_t wrongKey[8] = {0x15, 0x12, 0x35};
  ASSERT_TRUE(host.singleWrite(usb::kRequestEcuFrame, wrongKey));
  EXPECT_EQ(lockWord() & 1, 1);
  const std::uint8_t rightKey[8] = {0x15, 0x12, 0x34};
  ASSERT_TRUE(host.singleWrite(usb::kRequestEcuFrame, rightKey));
  EXPECT_EQ(lockWord() & 1, 0);

  ASSERT_TRUE(host.singleWrite(usb::kRequestWriteCnf, changed));
  EXPECT_EQ(host.collect(usb::kRequestReadCnf, usb::kCnfSize), changed);
}

TEST_F(SimDeviceTest, CommandFramesActOnTheEcuAndAreRecorded) {
  device.withEcu(0, [](SimEcu& ecu) {
    ecu.vid[kVidStoredErrorsLow] = 0x0101;
    ecu.maps[3].fill(77);
  });
  SimHost& host = connect();
  const std::uint8_t toggle[8] = {0x00};
  const std::uint8_t clear[8] = {0x02};
  const std::uint8_t page3[8] = {0x9A, 3};
  const std::uint8_t sendMap[8] = {0x01};
  const std::uint8_t injector[8] = {0x30, 2, 1};
  // Four frames go out before the map send, so afterwards the ECU holds five, the fourth being the
  // 0x30 frame with its argument 2.
  for (const auto* frame : {toggle, clear, page3, injector})
    ASSERT_TRUE(host.singleWrite(usb::kRequestEcuFrame, {frame, 8}));
  EXPECT_NE(host.collectRest(usb::kRequestReadMap, usb::kMapSize), std::vector<std::uint8_t>(256, 77))
      << "the interface's map copy changes only when the ECU sends its map";
  ASSERT_TRUE(host.singleWrite(usb::kRequestEcuFrame, {sendMap, 8}));
  EXPECT_EQ(host.collectRest(usb::kRequestReadMap, usb::kMapSize), std::vector<std::uint8_t>(256, 77));

  device.withEcu(0, [](SimEcu& ecu) {
    // The 0x02 frame zeroed the stored-errors word that was set to 0x0101, and the 0x9A frame
    // selected page 3.
    EXPECT_EQ(ecu.fuelMode(), sim::kFuelModePetrol);
    EXPECT_EQ(ecu.vid[kVidStoredErrorsLow], 0);
    EXPECT_EQ(ecu.mapPage(), 3);
    ASSERT_EQ(ecu.frames.size(), 5u);
    EXPECT_EQ(ecu.frames[3][0], 0x30);
    EXPECT_EQ(ecu.frames[3][1], 2);
  });

  // A map written while page 3 is selected lands in page 3 and, with the next 0x01, in the copy.
  std::vector<std::uint8_t> map(usb::kMapSize);
  // The bytes run from 255 down to 0 across the 256-byte map, so a misplaced chunk shows on
  // read-back.
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(255 - i);
  ASSERT_TRUE(host.chunkWrite(usb::kRequestWriteMap, map));
  EXPECT_EQ(host.collectRest(usb::kRequestReadMap, usb::kMapSize), map);
  device.withEcu(0,
                 [&](SimEcu& ecu) { EXPECT_TRUE(std::equal(map.begin(), map.end(), ecu.maps[3].begin())); });
}

TEST_F(SimDeviceTest, InterfaceCopiesFollowTheEcuAfterTheirLatencies) {
  SimInterface::Latencies latencies;
  latencies.writeVisible = Ms(50);
  latencies.refresh = Ms(80);
  latencies.mapToInterface = Ms(100);
  device.setLatencies(latencies);
  SimHost& host = connect();
  const auto before = wordsToBytes(device.cnfCopy());
  const auto changed = cnfWithFirstWord(4321);
  ASSERT_TRUE(host.singleWrite(usb::kRequestWriteCnf, changed));
  // At 49 ms the read still shows the old words; the write becomes visible exactly at the 50 ms
  // writeVisible mark.
  clock.advance(Ms(49));
  EXPECT_EQ(host.collect(usb::kRequestReadCnf, usb::kCnfSize), before);
  clock.advance(Ms(1));
  EXPECT_EQ(host.collect(usb::kRequestReadCnf, usb::kCnfSize), changed);

  // Changed in the ECU behind the interface's back: visible only after a refresh.
  device.withEcu(0, [](SimEcu& ecu) { ecu.cnf[1] = 555; });
  ASSERT_TRUE(host.request(usb::kRequestRefreshConfig));
  // The refresh lands at 80 ms: at 79 ms word 1 still reads 11, the copy's old value.
  clock.advance(Ms(79));
  EXPECT_EQ(device.cnfCopy()[1], 11);
  clock.advance(Ms(1));
  EXPECT_EQ(device.cnfCopy()[1], 555);

  // Below version 0x252 there is no refresh request: the interface keeps up by itself.
  device.setVersion(0x251);
  device.withEcu(0, [](SimEcu& ecu) { ecu.cnf[2] = -9; });
  // At 0x251 the refresh request is refused, yet the copy shows -9 at once without any clock
  // advance.
  EXPECT_FALSE(host.request(usb::kRequestRefreshConfig));
  EXPECT_EQ(device.cnfCopy()[2], -9);
}

TEST_F(SimDeviceTest, InjectedFaults) {
  SimHost& host = connect();
  device.injectFault(usb::kRequestInterfaceStatus, SimInterface::Fault::Stall);
  EXPECT_FALSE(host.request(usb::kRequestInterfaceStatus));
  EXPECT_TRUE(host.collect(usb::kRequestInterfaceStatus, 20)) << "stalled once only";

  // Passing true keeps the stall for every request of that code until clearFaults().
  device.injectFault(usb::kRequestLiveFrame, SimInterface::Fault::Stall, true);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(host.request(usb::kRequestLiveFrame));
  device.clearFaults();
  EXPECT_TRUE(host.collect(usb::kRequestLiveFrame, usb::kLiveFrameSize));

  // Timeout makes the request itself fail only after its full 5000 ms on the virtual clock.
  device.injectFault(usb::kRequestReadTime, SimInterface::Fault::Timeout);
  plat::Ms before = clock.now();
  EXPECT_FALSE(host.request(usb::kRequestReadTime, 0, Ms(5000)));
  EXPECT_EQ(clock.now() - before, Ms(5000));

  // NoReply accepts the request but sends nothing, so the read waits out its 100 ms time-out and
  // returns -1.
  device.injectFault(usb::kRequestReadCnf, SimInterface::Fault::NoReply);
  EXPECT_TRUE(host.request(usb::kRequestReadCnf));
  before = clock.now();
  EXPECT_EQ(host.readOnce(128), -1);
  EXPECT_EQ(clock.now() - before, Ms(100));

  device.injectFault(usb::kRequestReadTime, SimInterface::Fault::StrayZlp);
  ASSERT_TRUE(host.request(usb::kRequestReadTime));
  // The first reply arrives whole; a zero-length packet then sits in the pipe ahead of the second
  // reply.
  EXPECT_EQ(host.readOnce(4), 4);
  ASSERT_TRUE(host.request(usb::kRequestReadTime));
  EXPECT_EQ(host.readOnce(4), 0) << "the stray packet comes first";
  EXPECT_EQ(host.readOnce(4), 4);

  // Log entry 0 is the stalled status request, kept and marked as refused.
  const auto stalled = device.log()[0];
  EXPECT_TRUE(stalled.refused);
  EXPECT_EQ(stalled.code, usb::kRequestInterfaceStatus);
}

TEST_F(SimDeviceTest, IgnoredWritesAndWrongReadBack) {
  SimHost& host = connect();
  const auto original = wordsToBytes(device.cnfCopy());
  device.setIgnoreWrites(true);
  // Ignored writes still succeed on the bus; only the read-back shows that nothing changed.
  ASSERT_TRUE(host.singleWrite(usb::kRequestWriteCnf, cnfWithFirstWord(999)));
  EXPECT_EQ(host.collect(usb::kRequestReadCnf, usb::kCnfSize), original);

  device.setIgnoreWrites(false);
  // Two reads then differ from each other, and the second also differs from the original.
  device.setWrongReadBack(5);
  auto first = host.collect(usb::kRequestReadCnf, usb::kCnfSize);
  auto second = host.collect(usb::kRequestReadCnf, usb::kCnfSize);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_NE(*second, original);

  device.setWrongReadBack(std::nullopt);
  // The hook gets the running count of configuration reads: third is read 4 and keeps word 5 at
  // 15, fourth is read 5 and gets 77.
  device.setCnfReadHook([](int read, std::array<std::int16_t, usb::kCnfWords>& words) {
    if (read >= 5) words[5] = 77;  // reads 1 to 3 came before the hook
  });
  auto third = host.collect(usb::kRequestReadCnf, usb::kCnfSize);
  auto fourth = host.collect(usb::kRequestReadCnf, usb::kCnfSize);
  ASSERT_TRUE(third && fourth);
  EXPECT_EQ(le16(*third, 10), 15);
  EXPECT_EQ(le16(*fourth, 10), 77);
}

TEST_F(SimDeviceTest, FrameBlockIsAnsweredByTheBootLoaderAfterItsReadyDelay) {
  SimInterface::Latencies latencies;
  latencies.frameBlockReady = Ms(30);
  device.setLatencies(latencies);
  std::vector<std::uint8_t> block, expected;
  device.withEcu(0, [&](SimEcu& ecu) {
    ecu.enterBootLoader();
    ecu.flash().erase();
    // The 17 records sit at consecutive word addresses from the flash's first word; each adds its
    // frame to the block and its answer to the reply expected back.
    for (std::uint32_t i = 0; i < 17; ++i) {
      const auto record = sim::MakeBootRecord(ecu.flash().firstWordAddress() + 4 * i, i);
      block.insert(block.end(), record.frame.begin(), record.frame.end());
      expected.insert(expected.end(), record.answer.begin(), record.answer.end());
    }
  });
  SimHost& host = connect();
  ASSERT_TRUE(
      host.chunkWrite(usb::kRequestBlockWriteChannel0, block, static_cast<std::uint32_t>(block.size())));
  // Until frameBlockReady's 30 ms have passed, the device reports not ready.
  EXPECT_EQ(usb::UsbReady(*handle), usb::ReadyStatus::NotReady);
  clock.advance(Ms(30));
  EXPECT_EQ(usb::UsbReady(*handle), usb::ReadyStatus::Ready);
  ASSERT_TRUE(
      host.request(usb::kRequestBlockReadChannel0, static_cast<std::uint32_t>(block.size()), Ms(1000)));
  std::vector<std::uint8_t> answer(block.size());
  ASSERT_TRUE(usb::ReadExactChunks(*handle, host.endpoints().in, answer, Ms(100)));
  EXPECT_EQ(answer, expected);
  device.withEcu(0, [](SimEcu& ecu) { EXPECT_EQ(ecu.bootFrames.size(), 17u); });

  const auto log = device.log();
  // argument2 of the logged write is the block length, 136.
  EXPECT_EQ(log[0].argument2, 136u);
  EXPECT_EQ(log[0].data, block);
  // The status request code was counted twice, as many times as UsbReady was called above.
  EXPECT_EQ(device.count(sim::kStatusRequestCode), 2);
  EXPECT_TRUE(device.violations().empty());

  // An ECU running its application does not answer; neither does anything with "never ready".
  device.withEcu(0, [](SimEcu& ecu) { ecu.leaveBootLoader(); });
  // With the ECU back in its application, even 100 ms after the write the device stays not ready.
  ASSERT_TRUE(host.chunkWrite(usb::kRequestBlockWriteChannel0, block, 136));
  clock.advance(Ms(100));
  EXPECT_EQ(usb::UsbReady(*handle), usb::ReadyStatus::NotReady);
  device.withEcu(0, [](SimEcu& ecu) { ecu.enterBootLoader(); });
  device.setNeverReady(true);
  ASSERT_TRUE(host.chunkWrite(usb::kRequestBlockWriteChannel0, block, 136));
  clock.advance(Ms(100));
  EXPECT_EQ(usb::UsbReady(*handle), usb::ReadyStatus::NotReady);
}

TEST_F(SimDeviceTest, ClearTroubleCodesAndTheAnalysisBlock) {
  auto obd = device.obdStatus();
  // Bytes 20 to 51 are filled and byte 52 is marked; clearing must zero exactly that 32-byte range
  // and leave byte 52.
  for (std::size_t i = 20; i < 52; ++i) obd[i] = 0xAB;
  obd[52] = 0xCD;
  device.setObdStatus(obd);
  SimHost& host = connect();
  const std::uint8_t clear[8] = {0x14};
  ASSERT_TRUE(host.singleWrite(usb::kRequestClearDtcs, clear));
  obd = device.obdStatus();
  EXPECT_TRUE(std::all_of(obd.begin() + 20, obd.begin() + 52, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(obd[52], 0xCD);

  std::vector<std::uint8_t> block(usb::kAnalysisBlockSize);
  // The pattern repeats every 251 bytes, a period that no power-of-two chunk boundary lines up
  // with.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i % 251);
  ASSERT_TRUE(host.chunkWrite(usb::kRequestWriteAnalysis, block));
  EXPECT_EQ(host.collectRest(usb::kRequestReadAnalysis, usb::kAnalysisBlockSize), block);
  EXPECT_TRUE(device.violations().empty());
}

TEST_F(SimDeviceTest, AfterUnplugEveryRequestFailsAndAfterReplugTheDeviceEnumeratesAgain) {
  SimHost& host = connect();
  ASSERT_TRUE(host.collect(usb::kRequestInterfaceStatus, 20));
  device.unplug();
  const std::uint8_t frame[8] = {};
  std::vector<std::uint8_t> buffer(128);
  EXPECT_FALSE(host.request(usb::kRequestInterfaceStatus));
  EXPECT_FALSE(host.request(usb::kRequestReadCnf));
  // Both bulk directions return -1, and UsbReady reports Failed rather than NotReady.
  EXPECT_EQ(handle->bulkRead(host.endpoints().in, buffer, Ms(100)), -1);
  EXPECT_EQ(handle->bulkWrite(host.endpoints().out, frame, Ms(100)), -1);
  EXPECT_EQ(usb::UsbReady(*handle), usb::ReadyStatus::Failed);
  EXPECT_EQ(backend.open().result, usb::OpenResult::NoDevice);

  device.replug();
  EXPECT_FALSE(host.request(usb::kRequestInterfaceStatus)) << "the old handle stays dead";
  handle.reset();
  // Dropping the old handle leaves no open handle before a fresh connect.
  EXPECT_EQ(device.openHandles(), 0);
  SimHost& again = connect();
  EXPECT_TRUE(again.collect(usb::kRequestInterfaceStatus, 20));
}

TEST_F(SimDeviceTest, InterfaceBootLoaderComesAndGoesThroughTheBus) {
  device.setVersion(0x118);
  device.setPlatform(0x11);
  device.setBootLoaderProductId(0x0010);
  SimInterface::Latencies latencies;
  latencies.reenumerate = Ms(1500);
  device.setLatencies(latencies);
  SimHost& host = connect();
  auto info = host.collect(usb::kRequestInterfaceInfo, 64);
  ASSERT_TRUE(info);
  // Sending the info record back with the enter request takes the device off the bus, so the old
  // handle fails and no device opens.
  ASSERT_TRUE(host.singleWrite(usb::kRequestEnterInterfaceBoot, *info));
  EXPECT_FALSE(host.request(usb::kRequestInterfaceStatus));
  EXPECT_EQ(backend.open().result, usb::OpenResult::NoDevice);
  clock.advance(Ms(1500));
  // After the 1500 ms reenumerate latency it opens in its boot loader; host, boot and back all
  // name the same rebuilt SimHost.
  SimHost& boot = connect();
  auto status = boot.collect(usb::kRequestInterfaceStatus, 20);
  ASSERT_TRUE(status);
  EXPECT_EQ(le32(*status, 0), 27u);
  EXPECT_TRUE(boot.request(usb::kRequestLeaveInterfaceBoot, 0, Ms(5000)));
  clock.advance(Ms(1500));
  SimHost& back = connect();
  status = back.collect(usb::kRequestInterfaceStatus, 20);
  ASSERT_TRUE(status);
  EXPECT_EQ(le32(*status, 0), 0x118u);

  // Not a platform with an interface boot loader: the request is unknown.
  device.setPlatform(0x12);
  // Platform 0x11 accepted the request; with 0x12 the same request is refused.
  EXPECT_FALSE(back.request(usb::kRequestEnterInterfaceBoot));
}

TEST_F(SimDeviceTest, RequestLogRecordsSetupDataAndTimeAndFlagsLayoutBreaches) {
  SimHost& host = connect();
  clock.advance(Ms(250));
  ASSERT_TRUE(host.request(usb::kRequestWriteCnf, 0, Ms(5000)));
  const auto entry = device.log().back();
  EXPECT_EQ(entry.time, Ms(250));
  // The setup packet is a vendor OUT request (0x40) with request 0x0D and wLength 12; the 12 data
  // bytes begin with the same code 0x0D.
  EXPECT_EQ(entry.setupPacket, (std::array<std::uint8_t, 8>{0x40, 0x0D, 0, 0, 0, 0, 0x0C, 0}));
  EXPECT_EQ(entry.requestData, (std::vector<std::uint8_t>{0x0D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(device.violations().empty());

  // A new request before the announced data, a mismatched code word, a stray write.
  ASSERT_TRUE(host.request(usb::kRequestInterfaceStatus));
  auto data = usb::VendorRequestData(9, 0);
  // The mismatched control fails with -1, while the stray bulk write is taken in full.
  EXPECT_EQ(handle->control({0x40, 10, 0, 0}, data, Ms(100)), -1);
  const std::uint8_t stray[4] = {};
  EXPECT_EQ(handle->bulkWrite(host.endpoints().out, stray, Ms(100)), 4);
  EXPECT_EQ(device.violations().size(), 3u);
}

// A simulator that runs for hours keeps the recent requests only; the counts cover them all, a
// reader that follows the log goes on from what is kept, and a write's data still reaches its entry.
TEST_F(SimDeviceTest, ARecentLogKeepsItsSizeWhileTheCountsCoverEveryRequest) {
  SimHost& host = connect();
  // Only the 10 newest entries are kept from here on.
  device.keepRecentLog(10);
  // followed starts at logged(), the total of every request logged so far.
  std::size_t followed = device.logged();
  for (int round = 0; round < 100; ++round) {
    ASSERT_TRUE(host.collect(usb::kRequestInterfaceStatus, usb::kInterfaceStatusSize));
    ASSERT_TRUE(host.collect(usb::kRequestLiveFrame, usb::kLiveFrameSize));
  }
  EXPECT_EQ(device.log().size(), 10u);
  EXPECT_EQ(device.count(usb::kRequestInterfaceStatus), 100);
  EXPECT_EQ(device.count(usb::kRequestLiveFrame), 100);
  EXPECT_EQ(device.counts().size(), 2u);
  EXPECT_EQ(device.logged(), 200u);
  // followed lies before the kept window, so logFrom returns all 10 kept entries and moves
  // followed to 190, the index of the oldest.
  EXPECT_EQ(device.logFrom(&followed).size(), 10u);
  EXPECT_EQ(followed, 190u) << "moved on to the oldest entry kept";

  // Even in the trimmed log, the chunked write's data reaches its own entry.
  ASSERT_TRUE(host.chunkWrite(usb::kRequestWriteCnf, cnfWithFirstWord(77)));
  EXPECT_EQ(device.log().back().code, usb::kRequestWriteCnf);
  EXPECT_EQ(device.log().back().data, cnfWithFirstWord(77));
  followed = 200;
  // Index 200 is the write, the only entry logged since the loop.
  EXPECT_EQ(device.logFrom(&followed).size(), 1u);

  // clearLog empties both the kept entries and the counts.
  device.clearLog();
  EXPECT_TRUE(device.log().empty());
  EXPECT_EQ(device.count(usb::kRequestInterfaceStatus), 0);
}

TEST(SimDevice, AbortOrUnplugEndsAWaitOnTheRealClock) {
  SimInterface device;  // on the system clock
  device.attachEcu(0);
  sim::SimBackend backend(device);
  auto opened = backend.open();
  ASSERT_EQ(opened.result, usb::OpenResult::Ok);
  SimHost host(*opened.device);
  // The fault holds the read-time request until its 60000 ms time-out, so only the abort from the
  // other thread after 50 ms can end it sooner.
  device.injectFault(usb::kRequestReadTime, SimInterface::Fault::Timeout);
  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    opened.device->abortTransfers();
  });
  // A time-out the wait never reaches unless the abort fails to end it.
  const Ms unreached(60000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(host.request(usb::kRequestReadTime, 0, unreached));
  EXPECT_LT(std::chrono::steady_clock::now() - start, unreached);
  aborter.join();
  // After the abort, a further request on the same handle also fails.
  EXPECT_FALSE(host.request(usb::kRequestInterfaceStatus));

  // Pulled out while a transfer waits: it fails at once.
  auto again = backend.open();
  ASSERT_EQ(again.result, usb::OpenResult::Ok);
  SimHost second(*again.device);
  device.injectFault(usb::kRequestReadTime, SimInterface::Fault::Timeout);
  // Unplugging from another thread after 50 ms must end the held request well before its time-out.
  std::thread unplugger([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device.unplug();
  });
  const auto pulled = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.request(usb::kRequestReadTime, 0, unreached));
  EXPECT_LT(std::chrono::steady_clock::now() - pulled, unreached);
  unplugger.join();
}

TEST_F(SimDeviceTest, ServesOneLinkThreadWhileATestChangesItsState) {
  std::atomic<bool> stop{false};
  std::atomic<int> exchanges{0};
  SimHost& host = connect();
  // The link thread keeps collecting live frames and counts the successful ones, while the main
  // thread changes ECU state beneath it.
  std::thread link([&] {
    while (!stop) {
      if (host.collect(usb::kRequestLiveFrame, usb::kLiveFrameSize)) ++exchanges;
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // a margin, not a bound
  for (int i = 0; exchanges < 500 && std::chrono::steady_clock::now() < deadline; ++i) {
    device.withEcu(0, [i](SimEcu& ecu) { ecu.setEngineSpeed(static_cast<std::int16_t>(i)); });
    // ECU 1 is attached at i = 0, 50, 100 and detached at 25, 75, so it comes and goes every 50
    // iterations while exchanges run.
    if (i % 50 == 25) device.detachEcu(1);
    if (i % 50 == 0) device.attachEcu(1);
  }
  // The loop ends at 500 exchanges or at the deadline; if the deadline ends it, the last
  // expectation fails.
  stop = true;
  link.join();
  EXPECT_GE(exchanges.load(), 500);
}
