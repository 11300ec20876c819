#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/serial/SerialPack.h"
#include "link/serial/SerialSession.h"
#include "platform/ManualEventLoop.h"
#include "platform/SerialPort.h"
#include "sim/SerialEcu.h"
#include "support/SerialHex.h"
#include "support/SerialTestRecord.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using sim::SerialEcu;

namespace {

// The program's side of the line as the serial link runs it: the real port, codec and session
// protocol, driven from the test thread.
class Host {
 public:
  ~Host() { close(); }

  bool open(const std::string& path) {
    if (port.open(path, loop, [this](std::span<const std::uint8_t> bytes) {
          codec.SerialPackRxBytes(bytes);
        }) != plat::SerialPort::OpenResult::Ok)
      return false;
    codec.SerialPackReset();
    codec.SerialPackSetPort([this](std::span<const std::uint8_t> frame) { return port.write(frame); });
    return true;
  }
  void close() {
    codec.SerialPackSetPort({});
    port.close();
  }
  // Takes what arrived into the record, then sends the connection reads that are due.
  void pump() {
    loop.processMessages();
    SerialPacket packet;
    while (codec.SerialPackPop(packet)) {
      ++packets;
      const SerialParsed parsed = ConnectlsParse(record.view(), packet);
      tracker.note(parsed, plat::SystemClock::instance().now());
      if (parsed.newConnection) reads.start(plat::SystemClock::instance().now());
    }
    reads.sendDue(codec, record.view(), plat::SystemClock::instance().now());
  }
  WaitPump pumping() {
    return [this] { pump(); };
  }

  plat::ManualEventLoop loop;  // first: the port posts to it until the port is closed
  serial_pack_t codec;
  plat::SerialPort port;
  SerialTestRecord record;
  SerialAnswerTracker tracker;
  SerialConnectReads reads;
  int packets = 0;
};

// Waiting for a read's answer keeps the host's side of the line going, as the serial link thread
// does while the device link thread waits.
class PumpingClock final : public plat::Clock {
 public:
  explicit PumpingClock(Host& host) : host_(host) {}
  plat::Ms now() const override { return plat::SystemClock::instance().now(); }
  void sleep(plat::Ms duration) override {
    host_.pump();
    std::this_thread::sleep_for(duration);
  }

 private:
  Host& host_;
};

std::vector<std::uint8_t> Payload(std::initializer_list<std::uint8_t> bytes) {
  return bytes;
}

bool Contains(const std::vector<SerialEcu::HostPacket>& packets, const std::vector<std::uint8_t>& payload) {
  return std::any_of(packets.begin(), packets.end(), [&](const auto& p) { return p.payload == payload; });
}

// Reads the slave side directly for `duration`.
std::vector<std::uint8_t> Listen(const std::string& path, std::chrono::milliseconds duration) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  std::vector<std::uint8_t> bytes;
  if (fd < 0) return bytes;
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, 10) <= 0) continue;
    std::uint8_t buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

TEST(SerialEcu, StreamFramesOnTheWire) {
  sim::SimEcu ecu;
  ecu.vid.fill(0);
  ecu.vid2.fill(0);
  ecu.setPlatform(0x24);
  ecu.setFirmwareVersion(0x379);
  ecu.vid[7] = 80;
  ecu.vid[1] = 25;
  ecu.vid[2] = 70;
  ecu.vid[34] = 1000;
  ecu.vid[0] = 1000;
  ecu.vid[35] = 400;
  ecu.vid[32] = 800;
  for (int i = 16; i < 20; ++i) ecu.vid[i] = 3000;
  for (int i = 20; i < 24; ++i) ecu.vid[i] = 3600;
  ecu.vid[4] = 0x0084;  // gas, four cylinders
  ecu.vid[3] = 3;
  ecu.setSerialNumber(0x00128000);
  EXPECT_EQ(HexText(SerialEcu::WireFrame(SerialEcu::StreamPayload(ecu, 0, 7))),
            "03 B8 00 00 24 10 FC 79 50 19 46 00 00 00 00 64 00 00 00 00 19 0A 10 FC 20 0F 0F 0F 0F 12 12 12 "
            "12 04 00");
  EXPECT_EQ(HexText(SerialEcu::WireFrame(SerialEcu::StreamPayload(ecu, 7, 7))),
            "03 B8 07 00 23 10 FB 00 00 12 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "04 00");

  // Every item the host understands comes back to the words it was made from, where the wire's
  // unit allows.
  sim::SimEcu model;
  model.vid[9] = 0x1234;
  model.vid[8] = -2;
  model.vid[39] = 0x0456;
  model.vid2[0] = 0x789;
  model.vid2[2] = 2000;
  model.vid2[0x14] = 400;
  model.vid2[1] = 80;
  model.vid2[0x28] = static_cast<std::int16_t>((model.vid2[0x77] & 0x3F) << 10 | 1 << 5 | 17);
  for (int i : {41, 44, 46, 47, 50, 48, 40, 43}) model.vid[i] = static_cast<std::int16_t>(200 * (i - 30));
  model.vid2[0x3D] = 4000;
  model.vid[4] = static_cast<std::int16_t>(0xFE94);
  SerialTestRecord host;
  host.connected = 1;
  host.frameKind = 1;
  ConnectlsParse(host.view(), MakeSerialPacket(SerialKindFrame, SerialEcu::StreamPayload(model, 0, 7)));
  ConnectlsParse(host.view(), MakeSerialPacket(SerialKindFrame, SerialEcu::StreamPayload(model, 7, 7)));
  for (int i : {0, 1, 2, 3, 4, 6, 7, 8, 9, 16, 17, 18, 19, 32, 34, 35, 39, 40, 41, 43, 44, 46, 47, 48, 50})
    EXPECT_EQ(host.vid[i], model.vid[i]) << "VID " << i;
  for (int i : {0, 1, 2, 0x14, 0x28, 0x3D, 0x77, 0x78, 0x79})
    EXPECT_EQ(host.vid2[i], model.vid2[i]) << "VID2 " << i;
  EXPECT_EQ(host.vid2[3], model.vid[39]);
}

// The program's port, codec and protocol against the simulated ECU over a real pseudo-terminal.
TEST(SerialEcu, TalksWithTheProgramsSerialCodeOverAPseudoTerminal) {
  SerialEcu ecu(SerialEcu::Options{.pacing = false, .chatter = {}});
  ASSERT_TRUE(ecu.start());
  Host host;
  ASSERT_TRUE(host.open(ecu.slavePath()));

  // Live data arrives and the connection's double read brings the whole configuration.
  const auto model = ecu.withEcu([](sim::SimEcu& e) { return e; });
  ASSERT_TRUE(WaitUntil(
      [&] {
        return host.record.connected && host.record.vid[32] == model.vid[32] && !host.reads.pending() &&
               std::equal(host.record.cnfIn.begin(), host.record.cnfIn.end(), model.cnf.begin()) &&
               std::equal(host.record.cnf2In.begin(), host.record.cnf2In.end(), model.cnf2.begin()) &&
               std::equal(host.record.mapIn.begin(), host.record.mapIn.end(), model.maps[0].begin());
      },
      kWaitLimit, host.pumping()));
  EXPECT_EQ(host.record.vid[6], 0x379);
  EXPECT_EQ(host.record.vid2[0x77], model.vid2[0x77]);
  EXPECT_EQ(host.record.vid2[0x79], model.vid2[0x79]);
  EXPECT_EQ(host.record.vid2[0x78], model.vid2[0x78]);
  EXPECT_EQ(host.record.vid2[0x76], 0);  // unlocked
  ASSERT_TRUE(WaitUntil(
      [&] {
        int reads = 0;
        for (const auto& p : ecu.received()) reads += p.payload == Payload({0x15, 0, 0, 0, 0x50});
        return reads == 2;
      },
      kWaitLimit, host.pumping()));
  const auto log = ecu.received();
  EXPECT_TRUE(Contains(log, {0x18, 0, 0, 0, 0x40}));
  EXPECT_TRUE(Contains(log, {0x16, 0, 0, 1, 0}));

  // A written configuration reaches the ECU, and a read returns what the ECU answers to it.
  for (int i = 0; i < kSerialCnfWords; ++i) host.record.cnfOut[i] = static_cast<std::int16_t>(-i * 3);
  ASSERT_TRUE(ConnectlsWriteCnf(host.codec, host.record.view()));
  ASSERT_TRUE(WaitUntil(
      [&] { return ecu.withEcu([&](sim::SimEcu& e) { return e.cnf[79] == host.record.cnfOut[79]; }); },
      kWaitLimit, host.pumping()));
  host.pump();  // what the ECU sent before it took the write is not the read's answer
  PumpingClock clock(host);
  ASSERT_EQ(ConnectlsReadBlock(host.codec, host.record.view(), host.tracker, SerialBlock::Cnf, clock,
                               plat::Ms(2000)),
            SerialReadResult::Answered);
  EXPECT_EQ(host.record.cnfIn, host.record.cnfOut);

  // A command frame: the fuel toggle switches the ECU to petrol, and the stream shows it.
  const std::uint8_t toggle[8] = {};
  ASSERT_TRUE(ConnectlsSendCommand8(host.codec, host.record.view(), toggle));
  EXPECT_TRUE(WaitUntil([&] { return ((host.record.vid[4] >> 1) & 7) == sim::kFuelModePetrol; }, kWaitLimit,
                        host.pumping()));
  EXPECT_TRUE(Contains(ecu.received(), {0x12, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SerialEcu, PacedTo9600BaudWithA00AfterEveryFrame) {
  SerialEcu ecu;  // pacing on
  ASSERT_TRUE(ecu.start());
  // Keep the line busy: answers on top of the stream.
  Host host;
  ASSERT_TRUE(host.open(ecu.slavePath()));
  ASSERT_TRUE(WaitUntil([&] { return host.record.connected != 0; }, kWaitLimit, host.pumping()));
  const auto start = std::chrono::steady_clock::now();
  const std::size_t sentBefore = ecu.bytesSent();
  for (int i = 0; i < 3; ++i) ConnectlsRequestConfiguration(host.codec, host.record.view());
  PumpFor(1200ms, host.pumping());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double sent = static_cast<double>(ecu.bytesSent() - sentBefore);
  EXPECT_GT(sent, 100);                  // the line was in use...
  EXPECT_LE(sent, 960 * seconds + 140);  // ...and no faster than 9600 baud (one frame of slack)
  host.close();

  // What is on the line: frames, each one followed by 0x00.
  const auto bytes = Listen(ecu.slavePath(), 1000ms);
  ASSERT_GT(bytes.size(), 20u);
  int ends = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != 0x04) continue;
    ++ends;
    EXPECT_EQ(bytes[i + 1], 0x00) << "after frame end " << ends;
  }
  EXPECT_GE(ends, 2);
}

TEST(SerialEcu, CoalescesReadsAndTakesWrites) {
  SerialEcu ecu;  // pacing on: answers take their real time
  ASSERT_TRUE(ecu.start());
  Host host;
  ASSERT_TRUE(host.open(ecu.slavePath()));
  ASSERT_TRUE(
      WaitUntil([&] { return host.record.connected && !host.reads.pending(); }, kWaitLimit, host.pumping()));
  PumpFor(2s, host.pumping());  // the connection's reads are answered
  const int cnfSets = ecu.answerSetsSent(SerialEcu::Block::Cnf);

  // Ten refreshes at once (each reads the three blocks twice) bring at most two answer sets per
  // block: the one under way and one more.
  for (int i = 0; i < 20; ++i) ConnectlsRequestConfiguration(host.codec, host.record.view());
  PumpFor(2500ms, host.pumping());
  EXPECT_GE(ecu.answerSetsSent(SerialEcu::Block::Cnf) - cnfSets, 1);
  EXPECT_LE(ecu.answerSetsSent(SerialEcu::Block::Cnf) - cnfSets, 2);

  // Writes change the ECU's blocks; with the echo option each write is answered with the block.
  auto options = ecu.options();
  options.echoAfterWrite = true;
  options.pushMapOnSendMap = true;
  ecu.setOptions(options);
  for (int i = 0; i < kSerialCnf2Words; ++i) host.record.cnf2Out[i] = static_cast<std::int16_t>(7 * i);
  for (int i = 0; i < kSerialMapBytes; ++i) host.record.mapOut[i] = static_cast<std::uint8_t>(255 - i);
  ConnectlsWriteCnf2(host.codec, host.record.view());
  ConnectlsWriteMap(host.codec, host.record.view());
  EXPECT_TRUE(WaitUntil(
      [&] { return host.record.cnf2In == host.record.cnf2Out && host.record.mapIn == host.record.mapOut; },
      kWaitLimit, host.pumping()));
  ecu.withEcu([&](sim::SimEcu& e) {
    EXPECT_TRUE(std::equal(e.cnf2.begin(), e.cnf2.end(), host.record.cnf2Out.begin()));
    EXPECT_TRUE(std::equal(e.maps[0].begin(), e.maps[0].end(), host.record.mapOut.begin()));
    e.maps[0].fill(9);
  });
  // Frame 0x01 ("send your map") pushes the map page.
  const std::uint8_t sendMap[8] = {0x01};
  ConnectlsSendCommand8(host.codec, host.record.view(), sendMap);
  EXPECT_TRUE(WaitUntil([&] { return host.record.mapIn[255] == 9; }, kWaitLimit, host.pumping()));
}

// Devices that do not keep to the protocol, through the real port and codec.
TEST(SerialEcu, MisbehavingDevices) {
  {  // A stray ACK before every stream frame: every one of them is lost.
    SerialEcu ecu(SerialEcu::Options{.pacing = false, .strayAckBeforeStream = true, .chatter = {}});
    ASSERT_TRUE(ecu.start());
    Host host;
    ASSERT_TRUE(host.open(ecu.slavePath()));
    EXPECT_TRUE(WaitUntil([&] { return host.packets >= 5; }, kWaitLimit, host.pumping()));
    EXPECT_EQ(host.record.connected, 0);
  }
  {  // Hostile answers and stream frames stay inside the blocks.
    SerialEcu ecu(SerialEcu::Options{.pacing = false, .streaming = false, .chatter = {}});
    ASSERT_TRUE(ecu.start());
    Host host;
    ASSERT_TRUE(host.open(ecu.slavePath()));
    host.record.connected = 1;
    host.record.frameKind = 1;
    std::vector<std::uint8_t> words(60, 0x5A);
    const auto frame = [&](std::vector<std::uint8_t> head, std::size_t tail) {
      head.insert(head.end(), words.begin(), words.begin() + tail);
      return SerialEcu::WireFrame(head);
    };
    ecu.sendRaw(frame({0x15, 0xFF, 0xFF}, 60));
    ecu.sendRaw(frame({0x15, 0x00, 0x46}, 60));  // 30 words from word 70
    ecu.sendRaw(frame({0x18, 0x00}, 0));
    ecu.sendRaw(frame({0x16, 0x00, 0xFA}, 60));
    ecu.sendRaw(frame({0xF8, 0x00, 0x00, 0x24, 0x03, 0x79}, 0));  // 15 items announced, 1 carried
    std::vector<std::uint8_t> endless(70, 0x41);
    endless[0] = 0x01;
    ecu.sendRaw(endless);
    ecu.sendRaw(frame({0x80, 0x00}, 0));
    ecu.sendRaw({0x00});
    ASSERT_TRUE(WaitUntil([&] { return host.packets >= 6; }, kWaitLimit, host.pumping()));
    int changed = 0;
    for (auto w : host.record.cnfIn) changed += w != 0;
    for (auto w : host.record.cnf2In) changed += w != 0;
    for (auto b : host.record.mapIn) changed += b != 0;
    EXPECT_EQ(changed, 10 + 6);
    EXPECT_EQ(host.record.vid[6], 0x379);
    EXPECT_EQ(host.record.vid[7], 0);
  }
  {  // A device that talks but never frames a packet: its text is on the line, and no packet comes of it.
    SerialEcu ecu(SerialEcu::Options{.pacing = false, .chatter = "$GPGGA,123519,4807.038,N*47\r\n"});
    ASSERT_TRUE(ecu.start());
    const auto bytes = Listen(ecu.slavePath(), 300ms);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("$GPGGA,123519"), std::string::npos);
    Host host;
    ASSERT_TRUE(host.open(ecu.slavePath()));
    PumpFor(300ms, host.pumping());
    EXPECT_EQ(host.packets, 0);
    EXPECT_TRUE(ecu.received().empty());
  }
  {  // Serial number 0: the configuration counts as locked.
    SerialEcu ecu(SerialEcu::Options{.pacing = false, .chatter = {}});
    ecu.withEcu([](sim::SimEcu& e) { e.setSerialNumber(0); });
    ASSERT_TRUE(ecu.start());
    Host host;
    ASSERT_TRUE(host.open(ecu.slavePath()));
    EXPECT_TRUE(WaitUntil([&] { return host.record.vid2[0x76] == 1 && host.record.vid[6] != 0; }, kWaitLimit,
                          host.pumping()));
  }
  {  // Unplugged: the port reports it is gone.
    SerialEcu ecu(SerialEcu::Options{.pacing = false, .chatter = {}});
    ASSERT_TRUE(ecu.start());
    Host host;
    ASSERT_TRUE(host.open(ecu.slavePath()));
    ASSERT_TRUE(WaitUntil([&] { return host.record.connected != 0; }, kWaitLimit, host.pumping()));
    ecu.unplug();
    EXPECT_TRUE(WaitUntil([&] { return !host.port.isOpen(); }, kWaitLimit, host.pumping()));
  }
}
