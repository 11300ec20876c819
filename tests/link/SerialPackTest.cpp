/*
 * Tests a packet codec that turns packets into framed, escaped byte frames written through a port
 * callback, and that turns received bytes back into packets held in a small ring and popped one at
 * a time. Sent records every frame the codec writes, and Receive feeds bytes in and then drains
 * the ring, so send and receive tests can compare the codec's output with hex text. The tests
 * cover exact frames, size limits, every decoder path through framing bytes, the skip after a
 * checked send, ring capacity and reset, round trips, noise, and how port failure and detaching
 * the port change what a send does.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "link/serial/SerialPack.h"
#include "support/SerialHex.h"

namespace {

// Owns a codec whose port copies each written frame and returns true, so writing never leaves the
// codec not ready.
struct Sent {
  serial_pack_t codec;
  std::vector<std::vector<std::uint8_t>> frames;

  Sent() {
    codec.SerialPackSetPort([this](std::span<const std::uint8_t> frame) {
      frames.emplace_back(frame.begin(), frame.end());
      return true;
    });
  }
};

// Feeds all bytes first and then pops until the ring is empty, so it returns every packet those
// bytes completed, in ring order.
std::vector<SerialPacket> Receive(serial_pack_t& codec, const std::vector<std::uint8_t>& bytes) {
  codec.SerialPackRxBytes(bytes);
  std::vector<SerialPacket> packets;
  SerialPacket packet;
  while (codec.SerialPackPop(packet)) packets.push_back(packet);
  return packets;
}

// Only the first `length` bytes of the fixed-size payload belong to the packet.
std::vector<std::uint8_t> Payload(const SerialPacket& packet) {
  return {packet.payload.begin(), packet.payload.begin() + packet.length};
}

std::vector<std::uint8_t> Repeat(std::uint8_t byte, int count) {
  return std::vector<std::uint8_t>(count, byte);
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

// Plain frames start with 03 and end with 04, and 01, 02, 03, 04, 06, 10 and 15 become 10 followed
// by the byte XOR FF; for example, payload 10 gives 03 10 EF 04. 05, FF, 12, 16 and 18 go through
// unchanged. The checked kind starts with 02, ends with 03, escapes 15 as 10 95 and 00 as 10 80,
// and puts one more byte before its 03.
TEST(SerialPack, FramesOnTheWire) {
  struct Case {
    SerialFrameKind kind;
    const char* payload;
    const char* frame;
  };
  const Case cases[] = {
      {SerialKindFrame, "15 00 41", "03 10 EA 00 41 04"},
      {SerialKindChecked, "15 00 41", "02 10 95 10 80 41 D6 03"},
      {SerialKindFrame, "10", "03 10 EF 04"},
      {SerialKindFrame, "01 02 03 04 06 05 FF", "03 10 FE 10 FD 10 FC 10 FB 10 F9 05 FF 04"},
      {SerialKindFrame, "15 00 00 00 50", "03 10 EA 00 00 00 50 04"},
      {SerialKindFrame, "18 00 00 00 40", "03 18 00 00 00 40 04"},
      {SerialKindFrame, "16 00 00 01 00", "03 16 00 00 10 FE 00 04"},
      {SerialKindFrame, "12 15 12 34 00 00 00 00 00", "03 12 10 EA 12 34 00 00 00 00 00 04"},
  };
  // A fresh Sent for each case makes frames[0] that case's only frame.
  for (const Case& c : cases) {
    Sent sent;
    EXPECT_TRUE(sent.codec.SerialPackSend(MakeSerialPacket(c.kind, Hex(c.payload))));
    ASSERT_EQ(sent.frames.size(), 1u) << c.payload;
    EXPECT_EQ(HexText(sent.frames[0]), c.frame) << c.payload;
  }
}

// A payload of 63 bytes is the largest that is sent. Empty payloads, 64 bytes and the raw kind are
// refused before anything reaches the port.
TEST(SerialPack, SendsOneTo63BytesAndRefusesTheRest) {
  Sent sent;
  EXPECT_TRUE(sent.codec.SerialPackSend(MakeSerialPacket(SerialKindFrame, Repeat(0x41, 1))));
  EXPECT_TRUE(sent.codec.SerialPackSend(MakeSerialPacket(SerialKindFrame, Repeat(0x03, 63))));
  EXPECT_TRUE(sent.codec.SerialPackSend(MakeSerialPacket(SerialKindChecked, Repeat(0x90, 63))));
  ASSERT_EQ(sent.frames.size(), 3u);
  // 03, then 63 escapes of two bytes each (126 bytes), then 04: 128.
  EXPECT_EQ(sent.frames[1].size(), 128u);  // every byte escaped
  // 02, 126 escape bytes, the extra byte and 03: 129, so every 90 is escaped in the checked kind.
  EXPECT_EQ(sent.frames[2].size(), 129u);

  EXPECT_FALSE(sent.codec.SerialPackSend(MakeSerialPacket(SerialKindFrame, {})));
  EXPECT_FALSE(sent.codec.SerialPackSend(MakeSerialPacket(SerialKindFrame, Repeat(0x41, 64))));
  EXPECT_FALSE(sent.codec.SerialPackSend(MakeSerialPacket(SerialKindRaw, Repeat(0x41, 5))));
  EXPECT_EQ(sent.frames.size(), 3u);
  EXPECT_TRUE(sent.codec.SerialPackIsReady());  // a refusal is not a port failure
}

TEST(SerialPack, ReceivedBytesToPackets) {
  struct Expected {
    SerialFrameKind kind;
    std::vector<std::uint8_t> bytes;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> input;
    std::vector<Expected> packets;
  };
  // A lone 15 is a raw packet, and 06 or 02 opens a raw or raw-stx sequence that lasts up to 04.
  // Inside a frame a second 03 is data, but 01 drops the frame and starts a raw sequence. A frame
  // longer than 63 bytes after unescaping is dropped, as is a raw sequence longer than 64 bytes
  // counting its markers, and decoding picks up again at the next 03.
  const Case cases[] = {
      {"escaped 03", Hex("03 10 FC 04"), {{SerialKindFrame, Hex("03")}}},
      {"escaped 10", Hex("00 03 10 EF 04 00"), {{SerialKindFrame, Hex("10")}}},
      {"lone 15", Hex("15"), {{SerialKindRaw, Hex("15")}}},
      {"ack sequence", Hex("06 41 04"), {{SerialKindRaw, Hex("06 41 04")}}},
      {"stx sequence", Hex("02 41 04"), {{SerialKindRawStx, Hex("02 41 04")}}},
      {"empty frame", Hex("03 04"), {}},
      {"raw 03 inside a frame", Hex("03 41 03 42 04"), {{SerialKindFrame, Hex("41 03 42")}}},
      {"01 inside a frame", Hex("03 41 01 42 04"), {{SerialKindRaw, Hex("01 42 04")}}},
      {"stray 06 loses the next frame",
       Hex("06 03 41 04 03 42 04"),
       {{SerialKindRaw, Hex("06 03 41 04")}, {SerialKindFrame, Hex("42")}}},
      {"63-byte frame",
       Join({Hex("03"), Repeat(0x41, 63), Hex("04")}),
       {{SerialKindFrame, Repeat(0x41, 63)}}},
      {"64-byte frame is dropped",
       Join({Hex("03"), Repeat(0x41, 64), Hex("04 03 42 04")}),
       {{SerialKindFrame, Hex("42")}}},
      {"64 bytes through escapes is dropped", Join({Hex("03"), Repeat(0x41, 63), Hex("10 EF 04")}), {}},
      {"endless raw sequence is dropped",
       Join({Hex("01"), Repeat(0x41, 70), Hex("03 42 04")}),
       {{SerialKindFrame, Hex("42")}}},
      {"endless stx sequence is dropped",
       Join({Hex("02"), Repeat(0x41, 200), Hex("03 42 04")}),
       {{SerialKindFrame, Hex("42")}}},
      {"raw sequence of 64 bytes fits",
       Join({Hex("01"), Repeat(0x41, 62), Hex("04")}),
       {{SerialKindRaw, Join({Hex("01"), Repeat(0x41, 62), Hex("04")})}}},
      {"stream frame",
       Hex("03 B8 00 00 24 10 FC 79 50 19 46 00 00 00 00 64 00 00 00 00 19 0A 10 FC 20 0F 0F 0F 0F 12 12 12 "
           "12 04 "
           "00"),
       {{SerialKindFrame,
         Hex("B8 00 00 24 03 79 50 19 46 00 00 00 00 64 00 00 00 00 19 0A 03 20 0F 0F 0F 0F 12 12 12 12")}}},
  };
  for (const Case& c : cases) {
    serial_pack_t codec;
    const auto packets = Receive(codec, c.input);
    ASSERT_EQ(packets.size(), c.packets.size()) << c.name;
    for (std::size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(packets[i].kind, c.packets[i].kind) << c.name;
      EXPECT_EQ(HexText(Payload(packets[i])), HexText(c.packets[i].bytes)) << c.name;
    }
  }
}

TEST(SerialPack, AfterACheckedSendInputIsSkippedUpToThe03) {
  Sent sent;
  ASSERT_TRUE(sent.codec.SerialPackSend(MakeSerialPacket(SerialKindChecked, Hex("15 00 41"))));
  // The first 03 ends the skip and is used up by it, so 43 04 after it forms no frame; only the
  // next 03 starts one.
  EXPECT_TRUE(Receive(sent.codec, Hex("41 15 01 42 04 03 43 04")).empty());
  const auto packets = Receive(sent.codec, Hex("03 44 04"));
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(HexText(Payload(packets[0])), "44");
}

TEST(SerialPack, RingHoldsFifteenPackets) {
  serial_pack_t codec;
  // Sixteen one-byte frames and then a sixteenth-plus-one arriving byte by byte: only 15 packets
  // come out, so frames that arrive while the ring is full are lost.
  for (int i = 0; i < 16; ++i) codec.SerialPackRxBytes(Hex("03 00 04"));
  for (int i = 0; i < 16; ++i) codec.SerialPackRxByte(i == 0 ? 0x03 : i == 15 ? 0x04 : 0x41);
  SerialPacket packet;
  int popped = 0;
  while (codec.SerialPackPop(packet)) ++popped;
  EXPECT_EQ(popped, 15);
  // Space again after the pops.
  EXPECT_EQ(Receive(codec, Hex("03 55 04")).size(), 1u);

  codec.SerialPackRxBytes(Hex("03 55 04 03 56"));
  codec.SerialPackReset();  // forgets both the ring and the half frame
  // The half frame 03 56 was forgotten, so 57 04 opens no packet.
  EXPECT_TRUE(Receive(codec, Hex("57 04")).empty());
}

TEST(SerialPack, RandomPayloadsRoundTrip) {
  // A fixed seed makes every run send the same payloads.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> lengths(1, 63);
  // Control bytes are frequent, so escapes are exercised on every frame.
  const std::uint8_t interesting[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x10, 0x15, 0x80, 0xEF, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    Sent sent;
    std::vector<std::uint8_t> payload(lengths(random));
    for (auto& byte : payload) {
      // About one byte in three comes from the control list; the others are uniform.
      byte = random() % 3 == 0 ? interesting[random() % std::size(interesting)]
                               : static_cast<std::uint8_t>(random());
    }
    ASSERT_TRUE(sent.codec.SerialPackSend(MakeSerialPacket(SerialKindFrame, payload)));
    // at(0) throws if the send wrote no frame.
    const auto packets = Receive(sent.codec, sent.frames.at(0));
    ASSERT_EQ(packets.size(), 1u);
    ASSERT_EQ(packets[0].kind, SerialKindFrame);
    ASSERT_EQ(Payload(packets[0]), payload);
  }
}

// Random line noise, heavy in framing bytes: whatever arrives, every packet stays inside its slot.
TEST(SerialPack, NoiseNeverOverrunsAPacket) {
  std::mt19937 random(11);
  const std::uint8_t framing[] = {0x01, 0x02, 0x03, 0x04, 0x06, 0x10, 0x15};
  serial_pack_t codec;
  std::vector<std::uint8_t> chunk(4096);
  SerialPacket packet;
  long packets = 0;
  for (int round = 0; round < 400; ++round) {
    // The framing share goes from 1 percent (round 0) to 40 percent (round 39) and then repeats.
    const int framingShare = 1 + round % 40;  // from framing-heavy to nearly none
    for (auto& byte : chunk) {
      byte = static_cast<int>(random() % 100) < framingShare ? framing[random() % std::size(framing)]
                                                             : static_cast<std::uint8_t>(random());
    }
    codec.SerialPackRxBytes(chunk);
    while (codec.SerialPackPop(packet)) {
      ++packets;
      ASSERT_GE(packet.length, 1);
      ASSERT_LE(packet.length, kSerialPayloadSize);
      if (packet.kind == SerialKindFrame) {
        // Frame payloads hold at most 63 bytes, while a raw sequence may fill the whole slot with
        // its markers.
        ASSERT_LE(packet.length, kSerialPayloadSize - 1);
      }
      ASSERT_TRUE(packet.kind == SerialKindFrame || packet.kind == SerialKindRaw ||
                  packet.kind == SerialKindRawStx);
    }
  }
  EXPECT_GT(packets, 1000);  // the noise did reach the ring
}

TEST(SerialPack, AFailedWriteLeavesTheCodecNotReadyUntilReset) {
  serial_pack_t codec;
  // With no port set, a send counts as done even though nothing is written.
  EXPECT_TRUE(
      codec.SerialPackSend(MakeSerialPacket(SerialKindFrame, Hex("41"))));  // no port: nothing written

  bool fail = true;
  int writes = 0;
  codec.SerialPackSetPort([&](std::span<const std::uint8_t>) {
    ++writes;
    return !fail;
  });
  EXPECT_FALSE(codec.SerialPackSend(MakeSerialPacket(SerialKindFrame, Hex("41"))));
  EXPECT_FALSE(codec.SerialPackIsReady());
  fail = false;
  // Writing no longer fails, but the not-ready state stays until a reset.
  EXPECT_FALSE(codec.SerialPackIsReady());
  codec.SerialPackReset();
  EXPECT_TRUE(codec.SerialPackIsReady());
  EXPECT_TRUE(codec.SerialPackSend(MakeSerialPacket(SerialKindFrame, Hex("41"))));
  // One failed write and one after the reset; no call in between reached the port.
  EXPECT_EQ(writes, 2);
}

// The link thread closes its port right after detaching it: no send may still be writing to it.
TEST(SerialPack, NoWriteReachesADetachedPort) {
  serial_pack_t codec;
  std::atomic<bool> detached{false};
  std::atomic<int> lateWrites{0};
  std::atomic<int> writes{0};
  codec.SerialPackSetPort([&](std::span<const std::uint8_t>) {
    // Yielding inside the write widens the window in which detaching races a send in progress.
    std::this_thread::yield();
    if (detached.load()) ++lateWrites;
    ++writes;
    return true;
  });
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    while (!stop.load()) codec.SerialPackSend(MakeSerialPacket(SerialKindFrame, Hex("12 00")));
  });
  std::thread receiver([&] {
    while (!stop.load()) codec.SerialPackRxBytes(Hex("03 80 00 04"));
  });
  while (writes.load() < 200) std::this_thread::yield();
  // Once this returns, a write still in progress must already have finished, since the flag set
  // next counts any write that begins or continues after it.
  codec.SerialPackSetPort({});
  detached = true;
  // The sender keeps sending to the detached port for 20 ms before the threads stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop = true;
  sender.join();
  receiver.join();
  EXPECT_EQ(lateWrites.load(), 0);
}
