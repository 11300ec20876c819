/*
 * Checks the USB transfer helpers against a scripted fake device that records every request it
 * receives. The helpers covered are vendor requests, the ready query, the read loops and their
 * bounds, whole-chunk and single writes, and the endpoint choice from a configuration layout. Each
 * case builds a fresh ScriptedDevice, queues its answers, and calls one helper. It then checks
 * both the return value and what the device recorded: read sizes asked, write sizes sent and
 * control setups.
 */
#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <vector>

#include "link/usb/UsbTransfers.h"

using namespace usb;

namespace {

// A device whose answers are scripted: each bulk read or write takes the next entry (bytes moved,
// or -1); each control transfer answers with the scripted reply.
class ScriptedDevice : public Device {
 public:
  // A copy of one control transfer as it arrived, taken before the scripted reply overwrites the
  // data bytes.
  struct Control {
    ControlSetup setup;
    std::vector<std::uint8_t> data;
    Ms timeout;
  };

  // Consumed from the front. Once readResults is empty, every read fails with -1. Once
  // writeResults is empty, every write reports the whole block as moved.
  std::deque<int> readResults;
  std::deque<int> writeResults;
  // Each read's buffer size and each write's length are recorded, whether the transfer succeeds or
  // fails.
  std::vector<std::size_t> readAsks;
  std::vector<std::size_t> writeSizes;
  std::vector<Control> controls;
  // The default of 12 matches the 12-byte data stage, so an unscripted control transfer reports
  // full success.
  int controlResult = 12;
  std::vector<std::uint8_t> controlReply;
  // Shared by every read on one device, so delivered bytes count 0, 1, 2 and so on across reads.
  // For example, reads of 100 and then 44 deliver 0..99 and then 100..143, which is counting(144)
  // when nothing is lost or duplicated.
  std::uint8_t nextByte = 0;

  int control(const ControlSetup& setup, std::span<std::uint8_t> data, Ms timeout) override {
    controls.push_back({setup, {data.begin(), data.end()}, timeout});
    // Copies only as far as the shorter of the reply and the buffer, so a 4-byte reply leaves the
    // rest of the buffer untouched.
    for (std::size_t i = 0; i < controlReply.size() && i < data.size(); ++i) data[i] = controlReply[i];
    return controlResult;
  }
  int bulkRead(std::uint8_t, std::span<std::uint8_t> buffer, Ms) override {
    readAsks.push_back(buffer.size());
    if (readResults.empty()) return -1;
    const int result = readResults.front();
    readResults.pop_front();
    // A result of 0 or -1 writes nothing and leaves nextByte where it was.
    for (int i = 0; i < result; ++i) buffer[static_cast<std::size_t>(i)] = nextByte++;
    return result;
  }
  int bulkWrite(std::uint8_t, std::span<const std::uint8_t> data, Ms) override {
    writeSizes.push_back(data.size());
    if (writeResults.empty()) return static_cast<int>(data.size());
    const int result = writeResults.front();
    writeResults.pop_front();
    return result;
  }
  FoundEndpoints endpoints() const override { return {}; }
};

// Bytes 0..n-1. They are uint8_t, so n up to 256 gives distinct values.
std::vector<std::uint8_t> counting(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

}  // namespace

// The request code appears both in the setup and as byte 0 of the 12-byte data stage. The third
// argument lands in byte 8, as the second call with 136 shows.
TEST(VendorRequest, SetupAndDataStageLayout) {
  ScriptedDevice device;
  ASSERT_TRUE(VendorRequest(device, 13, 0, Ms(5000)));
  ASSERT_EQ(device.controls.size(), 1u);
  const auto& sent = device.controls[0];
  EXPECT_EQ(sent.setup.requestType, 0x40);
  EXPECT_EQ(sent.setup.request, 0x0D);
  EXPECT_EQ(sent.setup.value, 0);
  EXPECT_EQ(sent.setup.index, 0);
  EXPECT_EQ(sent.timeout, Ms(5000));
  EXPECT_EQ(sent.data, (std::vector<std::uint8_t>{0x0D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  ASSERT_TRUE(VendorRequest(device, 32, 136, Ms(100)));
  EXPECT_EQ(device.controls[1].data, (std::vector<std::uint8_t>{32, 0, 0, 0, 0, 0, 0, 0, 136, 0, 0, 0}));
}

// A code of 0x109 does not fit in one byte and is refused before any transfer, which is why three
// calls leave only two recorded controls.
TEST(VendorRequest, FailsOnAFailedTransferAndOnCodesBeyondOneByte) {
  ScriptedDevice device;
  device.controlResult = -1;
  EXPECT_FALSE(VendorRequest(device, 9, 0, Ms(100)));
  device.controlResult = 4;  // fewer bytes than sent still counts as done
  EXPECT_TRUE(VendorRequest(device, 9, 0, Ms(100)));
  EXPECT_FALSE(VendorRequest(device, 0x109, 0, Ms(100)));
  EXPECT_EQ(device.controls.size(), 2u);
}

TEST(UsbReady, StatusWordDecidesAndShortOrFailedRepliesNeverReadAsReady) {
  struct Case {
    int result;
    std::vector<std::uint8_t> reply;
    ReadyStatus expected;
  };
  // The first four bytes form the status word: all zero means Ready, and any non-zero byte among
  // them means NotReady. A -1 transfer is Failed rather than NotReady.
  const Case cases[] = {
      {12, {0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9}, ReadyStatus::Ready},
      {12, {5, 0, 0, 0}, ReadyStatus::NotReady},
      {12, {0, 0, 0, 1}, ReadyStatus::NotReady},
      {2, {0, 0}, ReadyStatus::NotReady},  // the status word did not arrive whole
      {-1, {}, ReadyStatus::Failed},
  };
  for (const Case& c : cases) {
    ScriptedDevice device;
    device.controlResult = c.result;
    device.controlReply = c.reply;
    // The padding makes the device fill all 12 bytes, not just the two that count as arrived.
    if (c.result == 2) device.controlReply.resize(12, 0xFF);  // stale bytes must not be read
    EXPECT_EQ(UsbReady(device), c.expected) << "result " << c.result;
    ASSERT_EQ(device.controls.size(), 1u);
    EXPECT_EQ(device.controls[0].setup.requestType, 0xC0);
    EXPECT_EQ(device.controls[0].setup.request, 0x25);
    EXPECT_EQ(device.controls[0].data.size(), 12u);
    EXPECT_EQ(device.controls[0].timeout, Ms(5000));
  }
}

// The buffer needs 144 bytes, and every read asks for 128 whatever is still missing. {4,128,128}
// reaches 132 after two reads, and the third brings 260 in total, of which bytes 0..143 are kept.
// A failure leaves the buffer unchanged even after earlier successful reads.
TEST(CollectRead, ReadsOf128UntilTheLengthHasArrived) {
  struct Case {
    std::vector<int> reads;
    bool ok;
  };
  const Case cases[] = {
      {{128, 0, 16}, true},  // an empty read simply goes on
      {{100, 44}, true},     {{20, 20, 20, 20, 20, 20, 20, 4}, true},
      {{128, 128}, true},     // more than needed: only the first 144 bytes count
      {{4, 128, 128}, true},  // the last read may bring up to 127 bytes more
      {{128, -1}, false},    {{-1}, false},
  };
  for (const Case& c : cases) {
    ScriptedDevice device;
    device.readResults.assign(c.reads.begin(), c.reads.end());
    std::vector<std::uint8_t> out(144, 0xEE);
    EXPECT_EQ(CollectRead(device, 0x85, out, Ms(100)), c.ok) << ::testing::PrintToString(c.reads);
    EXPECT_EQ(device.readAsks, std::vector<std::size_t>(c.reads.size(), 128));
    if (c.ok) {
      EXPECT_EQ(out, counting(144));
    } else {
      EXPECT_EQ(out, std::vector<std::uint8_t>(144, 0xEE)) << "a failed read leaves the buffer alone";
    }
  }
}

// Reads pieces of kDrainPiece and returns the bytes thrown away. Only a failed read ends it: in
// {0,20,-1}, the zero-length read is followed by two more reads, and 20 bytes are dropped.
TEST(DrainIn, ReadsUntilNothingComesAndStopsAtItsBound) {
  struct Case {
    std::vector<int> reads;
    std::size_t dropped;
    std::size_t readsMade;
  };
  const Case cases[] = {
      {{}, 0, 1},                     // an empty pipe costs one read that brings nothing
      {{144, -1}, 144, 2},            // one answer an earlier request left
      {{512, 512, 40, -1}, 1064, 4},  // a long one, in pieces
      {{0, 20, -1}, 20, 3},           // a stray zero-length packet first
  };
  for (const Case& c : cases) {
    ScriptedDevice device;
    device.readResults.assign(c.reads.begin(), c.reads.end());
    EXPECT_EQ(DrainIn(device, 0x85, Ms(10)), c.dropped) << ::testing::PrintToString(c.reads);
    EXPECT_EQ(device.readAsks, std::vector<std::size_t>(c.readsMade, kDrainPiece));
  }
  ScriptedDevice endless;  // a device that never stops sending holds the link no longer than this
  endless.readResults.assign(1000, 64);
  // 1000 scripted reads exceed the bound, so exactly kMaxDrainReads reads of 64 are counted.
  EXPECT_EQ(DrainIn(endless, 0x85, Ms(10)), 64u * kMaxDrainReads);
  EXPECT_EQ(endless.readAsks.size(), static_cast<std::size_t>(kMaxDrainReads));
}

// A single empty read goes on (case {128,0,16} above), but kMaxEmptyReadsInARow of them end the
// collection as a failure.
TEST(CollectRead, GivesUpOnADeviceThatOnlySendsEmptyPackets) {
  ScriptedDevice device;
  device.readResults.assign(1000, 0);
  std::vector<std::uint8_t> out(20);
  EXPECT_FALSE(CollectRead(device, 0x85, out, Ms(100)));
  EXPECT_EQ(device.readAsks.size(), static_cast<std::size_t>(kMaxEmptyReadsInARow));
}

// Unlike CollectRead, each ask is the remainder: 256, then 256-100=156, then 156 again after the
// empty read, then 156-150=6.
TEST(CollectRest, EachReadAsksForWhatIsMissing) {
  ScriptedDevice device;
  device.readResults = {100, 0, 150, 6};
  std::vector<std::uint8_t> out(256);
  ASSERT_TRUE(CollectRest(device, 0x85, out, Ms(100)));
  EXPECT_EQ(device.readAsks, (std::vector<std::size_t>{256, 156, 156, 6}));
  EXPECT_EQ(out, counting(256));
}

// 136 bytes split into 128 and 8, and each piece must move completely. A 7-byte result for the
// 8-byte piece fails, and a short first piece (100 of 128) stops before a second write.
TEST(ExactChunks, PiecesOf128AndTheRemainderEachMovedWhole) {
  ScriptedDevice writer;
  const auto block = counting(136);
  EXPECT_TRUE(WriteExactChunks(writer, 0x02, block, Ms(100)));
  EXPECT_EQ(writer.writeSizes, (std::vector<std::size_t>{128, 8}));

  ScriptedDevice shortWriter;
  shortWriter.writeResults = {128, 7};
  EXPECT_FALSE(WriteExactChunks(shortWriter, 0x02, block, Ms(100)));

  ScriptedDevice stopsEarly;
  stopsEarly.writeResults = {100};
  EXPECT_FALSE(WriteExactChunks(stopsEarly, 0x02, block, Ms(100)));
  EXPECT_EQ(stopsEarly.writeSizes.size(), 1u);

  ScriptedDevice reader;
  reader.readResults = {128, 8};
  std::vector<std::uint8_t> answer(136);
  EXPECT_TRUE(ReadExactChunks(reader, 0x85, answer, Ms(100)));
  EXPECT_EQ(reader.readAsks, (std::vector<std::size_t>{128, 8}));
  EXPECT_EQ(answer, block);

  ScriptedDevice shortReader;
  // The first 128-byte ask returns only 64, which already fails the call.
  shortReader.readResults = {64, 64, 8};
  EXPECT_FALSE(ReadExactChunks(shortReader, 0x85, answer, Ms(100)));
}

// Each call issues exactly one write of the full length, so 159 of 160 fails without a second
// write.
TEST(SingleWrite, OneWriteThatMustMoveTheWholeBlock) {
  ScriptedDevice device;
  const auto block = counting(160);
  EXPECT_TRUE(SingleWrite(device, 0x02, block, Ms(100)));
  device.writeResults = {159};
  EXPECT_FALSE(SingleWrite(device, 0x02, block, Ms(100)));
  EXPECT_EQ(device.writeSizes, (std::vector<std::size_t>{160, 160}));
}

// The layout nests interfaces, then alternate settings, then endpoints. Only one interface holding
// one setting with exactly two endpoints is accepted, and bulk endpoints fill in or out by their
// address.
TEST(ConfigurationLayout, ExactlyOneInterfaceOneSettingTwoEndpoints) {
  const EndpointLayout bulkIn{0x81, kTransferTypeBulk};
  const EndpointLayout bulkOut{0x03, kTransferTypeBulk};
  const EndpointLayout secondIn{0x86, kTransferTypeBulk};
  const EndpointLayout interruptIn{0x83, 0x03};

  auto found = CheckConfigurationLayout({{{{bulkIn, bulkOut}}}});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->in, 0x81);
  EXPECT_EQ(found->out, 0x03);

  EXPECT_FALSE(CheckConfigurationLayout({{{{bulkIn, bulkOut, secondIn}}}}));           // three endpoints
  EXPECT_FALSE(CheckConfigurationLayout({{{{bulkIn, bulkOut}}, {{bulkIn}}}}));         // two interfaces
  EXPECT_FALSE(CheckConfigurationLayout({{{{bulkIn, bulkOut}, {bulkIn, bulkOut}}}}));  // two settings
  // An empty layout has no interface and is rejected.
  EXPECT_FALSE(CheckConfigurationLayout({}));

  // Two IN endpoints pass, but leave OUT where the link had it.
  found = CheckConfigurationLayout({{{{bulkIn, secondIn}}}});
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->out);
  // A default Endpoints holds kDefaultOutEndpoint. takeFrom overwrites only the fields that found
  // has, and keeps the later IN endpoint, 0x86.
  Endpoints endpoints;
  endpoints.takeFrom(*found);
  EXPECT_EQ(endpoints.in, 0x86);
  EXPECT_EQ(endpoints.out, kDefaultOutEndpoint);

  // An interrupt endpoint counts toward the two but is not used.
  found = CheckConfigurationLayout({{{{interruptIn, bulkOut}}}});
  ASSERT_TRUE(found);
  // The interrupt endpoint is not kTransferTypeBulk, so in stays empty while out is still taken.
  EXPECT_FALSE(found->in);
  EXPECT_EQ(found->out, 0x03);
}
