#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "link/serial/SerialSession.h"
#include "link/serial/TQzSerialComm.h"
#include "support/SerialHex.h"
#include "support/SerialTestRecord.h"

namespace {

using Record = SerialTestRecord;

SerialPacket Frame(const char* hex) {
  return MakeSerialPacket(SerialKindFrame, Hex(hex));
}

// A codec whose frames are decoded again, as the ECU would see them.
struct Wire {
  serial_pack_t codec;
  std::vector<std::vector<std::uint8_t>> frames;
  bool fail = false;

  Wire() {
    codec.SerialPackSetPort([this](std::span<const std::uint8_t> frame) {
      if (fail) return false;
      frames.emplace_back(frame.begin(), frame.end());
      return true;
    });
  }
  std::vector<SerialPacket> packets() const {
    serial_pack_t decoder;
    std::vector<SerialPacket> all;
    for (const auto& frame : frames) {
      decoder.SerialPackRxBytes(frame);
      SerialPacket packet;
      while (decoder.SerialPackPop(packet)) all.push_back(packet);
    }
    return all;
  }
  std::vector<std::string> frameTexts() const {
    std::vector<std::string> texts;
    for (const auto& frame : frames) texts.push_back(HexText(frame));
    return texts;
  }
};

const std::vector<std::string> kConfigurationReads = {"03 10 EA 00 00 00 50 04", "03 18 00 00 00 40 04",
                                                      "03 16 00 00 10 FE 00 04"};

}  // namespace

TEST(SerialSession, EmptyStreamFrameOpensTheConnectionAndChangesNoLiveWord) {
  Record record;
  std::iota(record.vid.begin(), record.vid.end(), 1);
  const Record before = record;
  SerialParsed parsed = ConnectlsParse(record.view(), Frame("80 00"));
  EXPECT_EQ(parsed.what, SerialParsed::What::Stream);
  EXPECT_TRUE(parsed.newConnection);
  EXPECT_EQ(record.connected, 1);
  EXPECT_EQ(record.frameKind, 1);
  EXPECT_EQ(record.watchdog, 5000);
  EXPECT_TRUE(record.sameContent(before));

  parsed = ConnectlsParse(record.view(), Frame("80 00"));
  EXPECT_FALSE(parsed.newConnection);
}

TEST(SerialSession, StreamItemsFillTheLiveWords) {
  Record record = Record::Connected();
  // Frame A: items 0-6 (platform 0x24, firmware 0x379, 80/25/70 degrees, 1000 and 400 mbar, 800 rpm,
  // petrol 3000 us, gas 3600 us).
  ConnectlsParse(
      record.view(),
      Frame("B8 00 00 24 03 79 50 19 46 00 00 00 00 0A 12 34 56 78 19 0A 03 20 0F 0F 0F 0F 12 12 12 12"));
  EXPECT_EQ(record.vid2[0x77], 0x24);
  EXPECT_EQ(record.vid[6], 0x379);
  EXPECT_EQ(record.vid[7], 80);
  EXPECT_EQ(record.vid[1], 25);
  EXPECT_EQ(record.vid[2], 70);
  EXPECT_EQ(record.vid[34], 100);
  EXPECT_EQ(record.vid[9], 0x1234);
  EXPECT_EQ(record.vid[8], 0x5678);
  EXPECT_EQ(record.vid[0], 1000);
  EXPECT_EQ(record.vid[35], 400);
  EXPECT_EQ(record.vid[32], 800);
  for (int i = 16; i < 20; ++i) EXPECT_EQ(record.vid[i], 3000);
  for (int i = 20; i < 24; ++i) EXPECT_EQ(record.vid[i], 3600);

  // Header 98 05: three items from item 5; item 7 packs the status word.
  ConnectlsParse(record.view(), Frame("98 05 01 02 03 FF 04 05 06 07 1F 23 34 01"));
  EXPECT_EQ(record.vid[16], 200);
  EXPECT_EQ(record.vid[19], static_cast<std::int16_t>(255 * 200));  // kept as the wire's 16-bit word
  EXPECT_EQ(record.vid[23], 1400);
  EXPECT_EQ(record.vid[3], 3);
  EXPECT_EQ(static_cast<std::uint16_t>(record.vid[4]), 0x1F << 9 | 2 << 1 | 1 << 4 | 4 << 5 | 3 << 14);

  ConnectlsParse(record.view(), Frame("88 07 00 23 04 00"));  // one item: 7
  EXPECT_EQ(record.vid[4], 0x0084);

  ConnectlsParse(record.view(), Frame("88 01 F6 FB 80 00"));  // item 1: signed temperatures
  EXPECT_EQ(record.vid[7], -10);
  EXPECT_EQ(record.vid[1], -5);
  EXPECT_EQ(record.vid[2], -128);

  // Items 9 to 13 and two unknown items after them, which are consumed without effect.
  Record before = record;
  ConnectlsParse(record.view(), Frame("B8 09 AB CD 12 34 01 02 03 FF 01 02 03 04 05 06 07 08 09 00 00 00 "
                                      "EE EE EE EE EE EE EE EE"));
  EXPECT_EQ(static_cast<std::uint16_t>(record.vid[39]), 0xABCD);
  EXPECT_EQ(record.vid2[3], record.vid[39]);
  EXPECT_EQ(record.vid2[0], 0x1234);
  EXPECT_EQ(record.vid2[2], 200);
  EXPECT_EQ(record.vid2[0x14], 400);
  EXPECT_EQ(record.vid2[1], 120);
  EXPECT_EQ(static_cast<std::uint16_t>(record.vid2[0x28]), 0x24 << 10 | 1 << 5 | (0xFE * 31) / 256);
  EXPECT_EQ(record.vid[41], 200);
  EXPECT_EQ(record.vid[47], 800);
  EXPECT_EQ(record.vid[50], 1000);
  EXPECT_EQ(record.vid[48], 1200);
  EXPECT_EQ(record.vid[40], 1400);
  EXPECT_EQ(record.vid[43], 1600);
  EXPECT_EQ(record.vid2[0x3D], 1800);
  before.vid = record.vid;
  before.vid2 = record.vid2;
  EXPECT_TRUE(record.sameContent(before));
}

TEST(SerialSession, IdentityAndLock) {
  struct Case {
    const char* name;
    const char* first;  // frames in order
    const char* second;
    int lock;
    int serialHigh;
    int serialLow;
  };
  const Case cases[] = {
      {"unlocked", "88 00 00 24 03 79", "88 08 00 12 80 00", 0, 0x0012, static_cast<std::int16_t>(0x8000)},
      {"serial zero is locked", "88 00 00 24 03 79", "88 08 00 00 00 00", 1, 0, 0},
      {"serial that ORs to FFFF is locked", "88 00 00 24 03 79", "88 08 F0 F0 0F 0F", 1,
       static_cast<std::int16_t>(0xF0F0), 0x0F0F},
      {"identity before platform and firmware", "80 00", "88 08 00 12 80 00", 1, 0, 0},
  };
  for (const Case& c : cases) {
    Record record = Record::Connected();
    ConnectlsParse(record.view(), Frame(c.first));
    ConnectlsParse(record.view(), Frame(c.second));
    EXPECT_EQ(record.vid2[0x76], c.lock) << c.name;
    EXPECT_EQ(record.vid2[0x79], c.serialHigh) << c.name;
    EXPECT_EQ(record.vid2[0x78], c.serialLow) << c.name;
    EXPECT_EQ(record.vid2[0x7E], c.serialHigh) << c.name;
    EXPECT_EQ(record.vid2[0x7F], c.serialLow) << c.name;
    const bool identified = record.vid[6] != 0;
    EXPECT_EQ(record.vid2[0x7A], identified ? 0x24 : 0) << c.name;
    EXPECT_EQ(record.vid2[0x7B], identified ? ~0x24 : 0) << c.name;
  }
}

// Identity frames carry no check: the platform and firmware the program acts on are what two
// successive ones agree on, and one changed byte in one frame neither makes nor changes that.
TEST(SerialSession, TheIdentityIsWhatTwoSuccessiveFramesAgreeOn) {
  struct Case {
    const char* name;
    std::vector<const char*> frames;  // item 0 of each: platform in byte 1, firmware in bytes 2-3
    int platform;
    int firmware;
  };
  const Case cases[] = {
      {"one frame is not enough", {"88 00 00 24 03 79"}, 0, 0},
      {"two alike agree", {"88 00 00 24 03 79", "88 00 00 24 03 79"}, 0x24, 0x379},
      {"a changed platform byte between good frames",
       {"88 00 00 24 03 79", "88 00 00 24 03 79", "88 00 00 35 03 79", "88 00 00 24 03 79"},
       0x24,
       0x379},
      {"a changed platform byte in the latest frame",
       {"88 00 00 24 03 79", "88 00 00 24 03 79", "88 00 00 35 03 79"},
       0x24,
       0x379},
      {"a changed firmware byte first",
       {"88 00 00 35 04 44", "88 00 00 35 04 50", "88 00 00 35 04 50"},
       0x35,
       0x450},
      {"a changed firmware byte in the latest frame",
       {"88 00 00 35 04 50", "88 00 00 35 04 50", "88 00 00 35 04 44"},
       0x35,
       0x450},
      {"frames without item 0 in between do not count",
       {"88 00 00 24 03 79", "8F FF 00 00 00 00 00 00 00 00", "88 00 00 24 03 79"},
       0x24,
       0x379},
      {"a real change takes two frames as well",
       {"88 00 00 24 03 79", "88 00 00 24 03 79", "88 00 00 24 04 00", "88 00 00 24 04 00"},
       0x24,
       0x400},
  };
  for (const Case& c : cases) {
    Record record = Record::Connected();
    for (const char* frame : c.frames) ConnectlsParse(record.view(), Frame(frame));
    EXPECT_EQ(record.identity.platform, c.platform) << c.name;
    EXPECT_EQ(record.identity.firmware, c.firmware) << c.name;
  }
}

// The serial number (item 8) is part of the identity as the platform and firmware are, and so is
// what tells another ECU behind the line from this one: an agreed value giving way to another that
// two successive frames agree on. One changed frame, a value first agreed on while the connect runs,
// or a zero (an ECU still starting up) is no other ECU; once the connect has completed, a value the
// ECU never reported is. The status word (item 7) is agreed on alike, but a new one is the same ECU.
TEST(SerialSession, AnotherIdentityThatTwoFramesAgreeOnIsAnotherEcu) {
  constexpr const char* kIdentity = "88 00 00 24 03 79";
  constexpr const char* kSerial111 = "88 08 00 3D 09 6F";  // 4,000,111
  constexpr const char* kSerial456 = "88 08 00 3D 0A C8";  // 4,000,456
  constexpr const char* kSerial122 = "88 08 00 3D 09 7A";  // 4,000,122: one changed byte
  struct Case {
    const char* name;
    std::vector<const char*> frames;
    bool anotherAtTheLast;  // the last frame told of another ECU
    bool anotherBefore;     // an earlier frame did
    std::uint32_t serial;
    int platform;
    std::uint16_t statusWord;
    std::size_t settledAfter = 0;  // the connect completed after this many frames; 0: never
  };
  const Case cases[] = {
      {"a serial number is taken from two frames",
       {kIdentity, kIdentity, kSerial111, kSerial111},
       false,
       false,
       4000111,
       0x24,
       0},
      {"one changed serial frame",
       {kIdentity, kIdentity, kSerial111, kSerial111, kSerial122, kSerial111},
       false,
       false,
       4000111,
       0x24,
       0},
      {"another serial number in two frames",
       {kIdentity, kIdentity, kSerial111, kSerial111, kSerial456, kSerial456},
       true,
       false,
       4000456,
       0x24,
       0},
      {"another platform in two frames",
       {kIdentity, kIdentity, "88 00 00 35 03 79", "88 00 00 35 03 79"},
       true,
       false,
       0,
       0x35,
       0},
      {"a silent identity comes back the same",
       {kIdentity, kIdentity, "88 00 00 00 00 00", "88 00 00 00 00 00", kIdentity, kIdentity},
       false,
       false,
       0,
       0x24,
       0},
      {"a status word is taken from two frames, and follows",
       {kIdentity, kIdentity, "88 07 00 20 04 00", "88 07 00 20 04 00", "88 07 00 20 06 00",
        "88 07 00 20 06 00"},
       false,
       false,
       0,
       0x24,
       (6 << 5) | (2 << 1)},
      {"a serial number first agreed after the connect completed",
       {kIdentity, kIdentity, kSerial456, kSerial456},
       true,
       false,
       4000456,
       0x24,
       0,
       2},
      {"one serial frame after the connect completed",
       {kIdentity, kIdentity, kSerial456, "88 00 00 00 00 00"},
       false,
       false,
       0,
       0x24,
       0,
       2},
      {"a status word first agreed after the connect completed",
       {kIdentity, kIdentity, "88 07 00 20 04 00", "88 07 00 20 04 00"},
       false,
       false,
       0,
       0x24,
       (4 << 5) | (2 << 1),
       2},
  };
  for (const Case& c : cases) {
    Record record = Record::Connected();
    bool anotherBefore = false;
    bool anotherAtTheLast = false;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      if (i == c.settledAfter && i != 0) record.identity.settled = true;
      const bool another = ConnectlsParse(record.view(), Frame(c.frames[i])).identityChanged;
      (i + 1 == c.frames.size() ? anotherAtTheLast : anotherBefore) |= another;
    }
    EXPECT_EQ(anotherAtTheLast, c.anotherAtTheLast) << c.name;
    EXPECT_EQ(anotherBefore, c.anotherBefore) << c.name;
    EXPECT_EQ(record.identity.serial, c.serial) << c.name;
    EXPECT_EQ(record.identity.platform, c.platform) << c.name;
    EXPECT_EQ(record.identity.statusWord, c.statusWord) << c.name;
  }
}

TEST(SerialSession, AnswersFillTheReceivedBlocks) {
  Record record = Record::Connected();
  SerialParsed parsed = ConnectlsParse(record.view(), Frame("15 00 05 00 01 FF FE 12 34"));  // length 9
  EXPECT_EQ(parsed.what, SerialParsed::What::Answer);
  EXPECT_EQ(parsed.block, SerialBlock::Cnf);
  EXPECT_EQ(parsed.first, 5);
  EXPECT_EQ(parsed.count, 3);
  EXPECT_EQ(record.cnfIn[5], 1);
  EXPECT_EQ(record.cnfIn[6], -2);
  EXPECT_EQ(record.cnfIn[7], 0x1234);
  EXPECT_EQ(record.watchdog, 5000);

  ConnectlsParse(record.view(), Frame("18 00 3F 7F FF"));
  EXPECT_EQ(record.cnf2In[63], 0x7FFF);
  parsed = ConnectlsParse(record.view(), Frame("16 00 F0 01 02 03"));
  EXPECT_EQ(parsed.block, SerialBlock::Map);
  EXPECT_EQ(record.mapIn[0xF0], 1);
  EXPECT_EQ(record.mapIn[0xF2], 3);

  // Unknown codes and raw sequences change nothing.
  const Record before = record;
  EXPECT_EQ(ConnectlsParse(record.view(), Frame("17 00 00 11 11")).what, SerialParsed::What::Ignored);
  EXPECT_EQ(ConnectlsParse(record.view(), MakeSerialPacket(SerialKindRaw, Hex("15 00 00 11 11"))).what,
            SerialParsed::What::Ignored);
  EXPECT_EQ(ConnectlsParse(record.view(), MakeSerialPacket(SerialKindRawStx, Hex("80 00"))).what,
            SerialParsed::What::Ignored);
  EXPECT_TRUE(record.sameContent(before));
}

// Answers and stream frames from a device that does not keep to the protocol stay inside the blocks.
TEST(SerialSession, HostilePacketsStayInsideTheBlocks) {
  const auto words = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " AA 55";
    return text;
  };
  const auto bytes = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " A5";
    return text;
  };
  struct Case {
    std::string payload;
    SerialBlock block;
    int first;
    int count;
  };
  const Case cases[] = {
      {"15 FF FF" + words(30), SerialBlock::Cnf, 0, 0},
      {"15", SerialBlock::Cnf, 0, 0},
      {"15 00", SerialBlock::Cnf, 0, 0},
      {"15 00 4F" + words(30), SerialBlock::Cnf, 79, 1},
      {"15 00 46" + words(30), SerialBlock::Cnf, 70, 10},
      {"15 00 50 AA 55", SerialBlock::Cnf, 0, 0},
      {"18 00 3C" + words(30), SerialBlock::Cnf2, 60, 4},
      {"18 FF FF" + words(30), SerialBlock::Cnf2, 0, 0},
      {"16 00 FA" + bytes(60), SerialBlock::Map, 250, 6},
      {"16 01 00" + bytes(60), SerialBlock::Map, 0, 0},
      {"16 FF FF" + bytes(60), SerialBlock::Map, 0, 0},
  };
  for (const Case& c : cases) {
    Record record = Record::Connected();
    const SerialParsed parsed = ConnectlsParse(record.view(), Frame(c.payload.c_str()));
    EXPECT_EQ(parsed.block, c.block) << c.payload;
    EXPECT_EQ(parsed.first, c.first) << c.payload;
    EXPECT_EQ(parsed.count, c.count) << c.payload;
    int changed = 0;
    for (auto w : record.cnfIn) changed += w != 0;
    for (auto w : record.cnf2In) changed += w != 0;
    for (auto b : record.mapIn) changed += b != 0;
    for (auto w : record.vid) changed += w != 0;
    for (auto w : record.vid2) changed += w != 0;
    EXPECT_EQ(changed, c.count) << c.payload;
  }

  // A full-size packet that no codec delivers (64 bytes) is still clipped.
  Record record = Record::Connected();
  SerialPacket big = Frame(("15 00 4F" + words(30)).c_str());
  big.length = kSerialPayloadSize;
  EXPECT_EQ(ConnectlsParse(record.view(), big).count, 1);

  // A header that announces 15 items from item 0 in a 6-byte packet applies item 0 alone; a
  // half-present item is not applied either.
  SerialPacket stream = Frame("F8 00 00 24 03 79");
  std::fill(stream.payload.begin() + stream.length, stream.payload.end(), 0x77);  // stale bytes
  ConnectlsParse(record.view(), stream);
  ConnectlsParse(record.view(), Frame("F0 01 50 19 46 00 11 22"));
  int live = 0;
  for (auto w : record.vid) live += w != 0;
  for (auto w : record.vid2) live += w != 0;
  EXPECT_EQ(live, 5);  // platform, firmware and the three temperatures
  EXPECT_EQ(record.vid[7], 80);
  EXPECT_EQ(record.vid[10], 0);
}

TEST(SerialSession, AStreamFrameOfTheOtherKindEndsTheSession) {
  Record record;
  ConnectlsParse(record.view(), MakeSerialPacket(SerialKindChecked, Hex("80 00")));
  EXPECT_EQ(record.frameKind, 2);
  EXPECT_EQ(record.connected, 1);
  const SerialParsed parsed = ConnectlsParse(record.view(), Frame("88 00 00 24 03 79"));
  EXPECT_EQ(parsed.what, SerialParsed::What::WrongKind);
  EXPECT_EQ(record.connected, 0);
  EXPECT_EQ(record.watchdog, 0);
  EXPECT_EQ(record.vid[6], 0);
}

TEST(SerialSession, RequestsOnTheWire) {
  Wire wire;
  Record record = Record::Connected();
  EXPECT_TRUE(ConnectlsRequestConfiguration(wire.codec, record.view()));
  EXPECT_EQ(wire.frameTexts(), kConfigurationReads);

  wire.frames.clear();
  const std::uint8_t key[8] = {0x15, 0x12, 0x34, 0, 0, 0, 0, 0};
  EXPECT_TRUE(ConnectlsSendCommand8(wire.codec, record.view(), key));
  const std::uint8_t fuel[8] = {};
  EXPECT_TRUE(ConnectlsSendCommand8(wire.codec, record.view(), fuel));
  EXPECT_EQ(wire.frameTexts(), (std::vector<std::string>{"03 12 10 EA 12 34 00 00 00 00 00 04",
                                                         "03 12 00 00 00 00 00 00 00 00 04"}));

  wire.frames.clear();
  record.frameKind = 2;
  EXPECT_TRUE(ConnectlsRequestCnf(wire.codec, record.view()));
  EXPECT_EQ(wire.frameTexts(), (std::vector<std::string>{"02 10 95 10 80 10 80 10 80 50 E5 03"}));

  wire.frames.clear();
  record.frameKind = 0;  // no session chosen: nothing goes out, the session is not touched
  EXPECT_FALSE(ConnectlsRequestCnf(wire.codec, record.view()));
  EXPECT_TRUE(wire.frames.empty());
  EXPECT_EQ(record.connected, 1);
}

TEST(SerialSession, WritesInPacketsOfThirty) {
  Wire wire;
  Record record = Record::Connected();
  for (int i = 0; i < kSerialCnfWords; ++i) record.cnfOut[i] = static_cast<std::int16_t>(i - 40);
  for (int i = 0; i < kSerialCnf2Words; ++i) record.cnf2Out[i] = static_cast<std::int16_t>(0x0100 + i);
  for (int i = 0; i < kSerialMapBytes; ++i) record.mapOut[i] = static_cast<std::uint8_t>(i);
  EXPECT_TRUE(ConnectlsWriteCnf(wire.codec, record.view()));
  EXPECT_TRUE(ConnectlsWriteCnf2(wire.codec, record.view()));
  EXPECT_TRUE(ConnectlsWriteMap(wire.codec, record.view()));

  const auto packets = wire.packets();
  ASSERT_EQ(packets.size(), 3u + 3u + 9u);
  std::vector<int> lengths;
  std::vector<int> starts;
  for (const auto& packet : packets) {
    lengths.push_back(packet.length);
    starts.push_back(packet.payload[1] << 8 | packet.payload[2]);
  }
  EXPECT_EQ(lengths, (std::vector<int>{63, 63, 43, 63, 63, 11, 33, 33, 33, 33, 33, 33, 33, 33, 19}));
  EXPECT_EQ(starts, (std::vector<int>{0, 30, 60, 0, 30, 60, 0, 30, 60, 90, 120, 150, 180, 210, 240}));
  EXPECT_EQ(packets[0].payload[0], 19);
  EXPECT_EQ(packets[3].payload[0], 23);
  EXPECT_EQ(packets[6].payload[0], 20);

  // What the ECU would store from them equals the blocks sent.
  Record ecu = Record::Connected();
  for (const auto& packet : packets) {
    SerialPacket answer = packet;
    answer.payload[0] = packet.payload[0] == 19 ? 21 : packet.payload[0] == 23 ? 24 : 22;
    ConnectlsParse(ecu.view(), answer);
  }
  EXPECT_EQ(ecu.cnfIn, record.cnfOut);
  EXPECT_EQ(ecu.cnf2In, record.cnf2Out);
  EXPECT_EQ(ecu.mapIn, record.mapOut);
  EXPECT_EQ(HexText(std::vector<std::uint8_t>(packets[0].payload.begin(), packets[0].payload.begin() + 5)),
            "13 00 00 FF D8");  // word 0 is -40, high byte first
}

// After the port failed, the codec is unusable until the link reopens: the session ends at once
// instead of looking connected while every request is lost.
TEST(SerialSession, APortFailureEndsTheSession) {
  Wire wire;
  Record record = Record::Connected();
  wire.fail = true;
  EXPECT_FALSE(ConnectlsWriteCnf(wire.codec, record.view()));
  EXPECT_EQ(record.connected, 0);

  wire.fail = false;
  record.connected = 1;
  EXPECT_FALSE(ConnectlsRequestMap(wire.codec, record.view()));
  EXPECT_EQ(record.connected, 0);
  EXPECT_TRUE(wire.frames.empty());

  wire.codec.SerialPackReset();
  record.connected = 1;
  EXPECT_TRUE(ConnectlsRequestMap(wire.codec, record.view()));
  EXPECT_EQ(wire.frames.size(), 1u);
}

TEST(SerialSession, ConnectionOpensWithTwoReadsAQuarterSecondApart) {
  Wire wire;
  Record record;
  SerialConnectReads reads;
  const SerialParsed parsed = ConnectlsParse(record.view(), Frame("80 00"));
  ASSERT_TRUE(parsed.newConnection);
  reads.start(plat::Ms(1000));
  reads.sendDue(wire.codec, record.view(), plat::Ms(1000));
  EXPECT_EQ(wire.frameTexts(), kConfigurationReads);
  reads.sendDue(wire.codec, record.view(), plat::Ms(1249));
  EXPECT_EQ(wire.frames.size(), 3u);
  reads.sendDue(wire.codec, record.view(), plat::Ms(1250));
  const auto texts = wire.frameTexts();
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 3, texts.end()), kConfigurationReads);
  EXPECT_FALSE(reads.pending());
  reads.sendDue(wire.codec, record.view(), plat::Ms(5000));
  EXPECT_EQ(wire.frames.size(), 6u);

  reads.start(plat::Ms(6000));
  reads.cancel();
  reads.sendDue(wire.codec, record.view(), plat::Ms(7000));
  EXPECT_EQ(wire.frames.size(), 6u);
}

// A read returns what the ECU answered to it: an older mirror does not count, and the read waits
// until all of the block has come in.
TEST(SerialSession, AReadWaitsForTheAnswerToIt) {
  Wire wire;
  Record record = Record::Connected();
  SerialAnswerTracker tracker;
  const auto answer = [&](const char* hex) {
    tracker.note(ConnectlsParse(record.view(), Frame(hex)), plat::Ms(0));
  };
  const auto cnfAnswer = [](int start, int count, std::uint8_t value) {
    std::string text = "15 00 " + HexText({static_cast<std::uint8_t>(start)});
    for (int i = 0; i < count; ++i) text += " 00 " + HexText({value});
    return text;
  };

  answer(cnfAnswer(0, 30, 1).c_str());  // before any read: the old mirror
  answer(cnfAnswer(30, 30, 1).c_str());
  answer(cnfAnswer(60, 20, 1).c_str());
  EXPECT_FALSE(tracker.complete(SerialBlock::Cnf));

  // The "ECU" answers each read request it receives, in its three packets.
  wire.codec.SerialPackSetPort([&](std::span<const std::uint8_t> frame) {
    if (HexText({frame.begin(), frame.end()}) == kConfigurationReads[0]) {
      answer(cnfAnswer(0, 30, 2).c_str());
      answer("15 FF FF 00 02");  // a stray answer completes nothing
      answer(cnfAnswer(30, 30, 2).c_str());
      answer(cnfAnswer(60, 20, 2).c_str());
    }
    return true;
  });
  plat::VirtualClock clock;
  EXPECT_EQ(ConnectlsReadBlock(wire.codec, record.view(), tracker, SerialBlock::Cnf, clock, plat::Ms(1500)),
            SerialReadResult::Answered);
  EXPECT_EQ(clock.now(), plat::Ms(0));
  for (auto word : record.cnfIn) ASSERT_EQ(word, 2);

  // An ECU that answers only part of the block: the read gives up once the line has gone quiet.
  wire.codec.SerialPackSetPort([&](std::span<const std::uint8_t>) {
    answer(cnfAnswer(0, 30, 3).c_str());
    return true;
  });
  EXPECT_EQ(ConnectlsReadBlock(wire.codec, record.view(), tracker, SerialBlock::Cnf, clock, plat::Ms(1500)),
            SerialReadResult::InPart);
  EXPECT_EQ(clock.now(), SerialAnswerTracker::kShortestQuiet);
  EXPECT_FALSE(tracker.complete(SerialBlock::Cnf2));
}

namespace {

// An answer packet of `block` covering elements [first, first + count), as the ECU frames it.
SerialPacket AnswerPacket(SerialBlock block, int first, int count) {
  std::vector<std::uint8_t> payload = {block == SerialBlock::Cnf    ? std::uint8_t{21}
                                       : block == SerialBlock::Cnf2 ? std::uint8_t{24}
                                                                    : std::uint8_t{22},
                                       0, static_cast<std::uint8_t>(first)};
  const int bytes = block == SerialBlock::Map ? count : 2 * count;
  payload.insert(payload.end(), static_cast<std::size_t>(bytes), std::uint8_t{7});
  return MakeSerialPacket(SerialKindFrame, payload);
}

// The packets of one whole answer to `block`, as the ECU sends it: 30 words or 60 bytes each.
std::vector<SerialPacket> AnswerSet(SerialBlock block) {
  const int size = block == SerialBlock::Cnf ? 80 : block == SerialBlock::Cnf2 ? 64 : 256;
  const int step = block == SerialBlock::Map ? 60 : 30;
  std::vector<SerialPacket> set;
  for (int first = 0; first < size; first += step)
    set.push_back(AnswerPacket(block, first, std::min(step, size - first)));
  return set;
}

// A line on which the ECU's answer packets arrive at given moments of virtual time: the clock's
// sleeps let them in, as the serial link thread would while a read waits.
class TimedLine final : public plat::Clock {
 public:
  TimedLine(Record& record, SerialAnswerTracker& tracker) : record_(record), tracker_(tracker) {}
  // `packets` arrive one every `every`, the first `every` after the last one queued so far.
  void queue(const std::vector<SerialPacket>& packets, plat::Ms every) {
    for (const SerialPacket& packet : packets) {
      at_ = at_ + every;
      due_.push_back({at_, packet});
    }
  }
  plat::Ms now() const override { return clock_.now(); }
  void sleep(plat::Ms duration) override {
    clock_.sleep(duration);
    while (!due_.empty() && due_.front().first <= clock_.now()) {
      tracker_.note(ConnectlsParse(record_.view(), due_.front().second), due_.front().first);
      due_.erase(due_.begin());
    }
  }

 private:
  Record& record_;
  SerialAnswerTracker& tracker_;
  plat::VirtualClock clock_;
  plat::Ms at_{0};
  std::vector<std::pair<plat::Ms, SerialPacket>> due_;
};

}  // namespace

// A read waits for the ECU as long as the ECU keeps answering: the answers to reads asked before it
// come first. A silent ECU fails it after the limit as before, and an answer that comes with a frame
// missing fails it at once; the read asked again then needs only what was missing.
TEST(SerialSession, AReadWaitsWhileTheEcuWorksThroughTheAnswersAheadOfIt) {
  const plat::Ms limit = TQzSerialComm::kReadLimit;
  struct Case {
    const char* name;
    std::function<void(TimedLine&)> line;
    SerialReadResult result;
    plat::Ms ended;
  };
  const auto without = [](std::vector<SerialPacket> set, std::size_t lost) {
    set.erase(set.begin() + static_cast<long>(lost));
    return set;
  };
  const Case cases[] = {
      {"the map and CNF2 of a refresh first, each packet 700 ms",
       [&](TimedLine& line) {
         line.queue(AnswerSet(SerialBlock::Map), plat::Ms(700));
         line.queue(AnswerSet(SerialBlock::Cnf2), plat::Ms(700));
         line.queue(AnswerSet(SerialBlock::Cnf), plat::Ms(700));
       },
       SerialReadResult::Answered, plat::Ms(11 * 700)},
      {"a silent ECU", [](TimedLine&) {}, SerialReadResult::Unanswered, limit},
      {"the answer's middle packet lost",
       [&](TimedLine& line) { line.queue(without(AnswerSet(SerialBlock::Cnf), 1), plat::Ms(100)); },
       SerialReadResult::InPart, plat::Ms(200)},
      {"its last packet lost, and the next answer ends it",
       [&](TimedLine& line) {
         line.queue(without(AnswerSet(SerialBlock::Cnf), 2), plat::Ms(100));
         line.queue(AnswerSet(SerialBlock::Cnf2), plat::Ms(100));
       },
       SerialReadResult::InPart, plat::Ms(300)},
      // Its first or last packet lost: the ECU then says nothing more. Four times the pause seen
      // between its packets, never less than the shortest quiet, ends the answer.
      {"its last packet lost",
       [&](TimedLine& line) { line.queue(without(AnswerSet(SerialBlock::Cnf), 2), plat::Ms(100)); },
       SerialReadResult::InPart, plat::Ms(200 + 4 * 100)},
      {"its first packet lost, at half the pace",
       [&](TimedLine& line) { line.queue(without(AnswerSet(SerialBlock::Cnf), 0), plat::Ms(200)); },
       SerialReadResult::InPart, plat::Ms(400 + 4 * 200)},
      {"its last packet lost, packets close together",
       [&](TimedLine& line) { line.queue(without(AnswerSet(SerialBlock::Cnf), 2), plat::Ms(20)); },
       SerialReadResult::InPart, plat::Ms(40) + SerialAnswerTracker::kShortestQuiet},
      {"a single packet of it and no pace seen yet",
       [&](TimedLine& line) { line.queue({AnswerSet(SerialBlock::Cnf)[1]}, plat::Ms(100)); },
       SerialReadResult::InPart, plat::Ms(100) + limit},
      {"an ECU that never stops answering other blocks",
       [&](TimedLine& line) {
         for (int i = 0; i < 40; ++i) line.queue(AnswerSet(SerialBlock::Map), plat::Ms(300));
       },
       SerialReadResult::InPart, kSerialReadLimits * limit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wire wire;
    Record record = Record::Connected();
    SerialAnswerTracker tracker;
    TimedLine line(record, tracker);
    c.line(line);
    EXPECT_EQ(ConnectlsReadBlock(wire.codec, record.view(), tracker, SerialBlock::Cnf, line, limit),
              c.result);
    EXPECT_EQ(line.now(), c.ended);
    EXPECT_EQ(wire.frameTexts(), std::vector<std::string>{kConfigurationReads[0]}) << "asked once";
  }

  // Asked again after a lost packet, the read is whole as soon as that packet comes.
  Wire wire;
  Record record = Record::Connected();
  SerialAnswerTracker tracker;
  TimedLine line(record, tracker);
  line.queue(without(AnswerSet(SerialBlock::Cnf), 1), plat::Ms(100));
  ASSERT_EQ(ConnectlsReadBlock(wire.codec, record.view(), tracker, SerialBlock::Cnf, line, limit),
            SerialReadResult::InPart);
  line.queue({AnswerSet(SerialBlock::Cnf)[1]}, plat::Ms(100));
  EXPECT_EQ(ConnectlsReadBlock(wire.codec, record.view(), tracker, SerialBlock::Cnf, line, limit),
            SerialReadResult::Answered);
  // A read after one that was whole waits for a whole answer again.
  line.queue({AnswerSet(SerialBlock::Cnf)[1]}, plat::Ms(100));
  EXPECT_EQ(ConnectlsReadBlock(wire.codec, record.view(), tracker, SerialBlock::Cnf, line, limit),
            SerialReadResult::InPart);
}
