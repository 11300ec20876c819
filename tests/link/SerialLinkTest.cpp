// The serial link thread and the device link's serial branch against the simulated serial ECU over
// real pseudo-terminals. Scanning and watchdogs run on virtual time (the timer stepped tick by tick,
// the worker waited for after each); the whole device link runs on the real loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "link/TQzComm.h"
#include "link/serial/TQzSerialComm.h"
#include "platform/ManualEventLoop.h"
#include "platform/qt/QtEventLoop.h"
#include "sim/SerialEcu.h"
#include "support/LogCapture.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using sim::SerialEcu;

namespace {

// COM numbers for the tests: one device per number, every other port without a device. Notes the
// order in which the link tries them.
class Ports {
 public:
  void put(int number, std::string path) {
    std::lock_guard lock(mutex_);
    paths_[number] = std::move(path);
  }
  TQzSerialComm::PortPath resolver() {
    return [this](int number) {
      std::lock_guard lock(mutex_);
      tried_.push_back(number);
      const auto found = paths_.find(number);
      return found == paths_.end() ? std::string() : found->second;
    };
  }
  std::vector<int> tried() const {
    std::lock_guard lock(mutex_);
    return tried_;
  }
  void clearTried() {
    std::lock_guard lock(mutex_);
    tried_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::map<int, std::string> paths_;
  std::vector<int> tried_;
};

// The port-in-use number is process-wide: every test leaves it free.
struct FreePortInUse {
  FreePortInUse() { SetPortInUse(kPortNobody); }
  ~FreePortInUse() { SetPortInUse(kPortNobody); }
};

// A serial link on virtual time: each tick advances the loop by 50 ms and waits for the worker.
struct VirtualRig {
  FreePortInUse free;
  plat::ManualEventLoop loop;
  Ports ports;
  std::unique_ptr<TQzSerialComm> serial;
  plat::EventLoop* serialLoop = &loop;  // the loop the link is given: `loop`, or one wrapped round it

  void start() { serial = std::make_unique<TQzSerialComm>(serialLoop, ports.resolver()); }
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      loop.advance(TQzSerialComm::kPollPeriod);
      ASSERT_TRUE(serial->WaitIdle(30s));  // a margin, not a bound
    }
  }
  // Ticks until `done`, giving real bytes real time to arrive; the ticks taken, or -1.
  template <class Done>
  int ticksUntil(Done done, int limit) {
    for (int i = 1; i <= limit; ++i) {
      tick();
      if (done()) return i;
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  // Scans to COM `number` without opening anything on the way.
  void scanTo(int number) {
    for (int i = 0; i < 30 && (serial->PortIndex() != number || serial->State() != 0); ++i) tick();
  }
  // Scans to COM `number` and opens it.
  void openAt(int number) {
    scanTo(number);
    tick();
    ASSERT_EQ(serial->State(), 1);
  }
  // Puts `ecu` at COM3, starts the link and scans to it.
  void startAt3(const SerialEcu& ecu) {
    ports.put(3, ecu.slavePath());
    start();
    openAt(3);
  }
  // Ticks with real time between them, for what is on the line to come in.
  void settle(int count) {
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_for(20ms);
      tick();
    }
  }
};

// `loop` as the link sees it, except that its clock runs a hook once, the first time after arm() that
// another thread reads it: on the serial worker that is while it handles a new connection's first
// packet, between its look at the port-in-use number and its claim.
class HookedLoop final : public plat::EventLoop {
 public:
  explicit HookedLoop(plat::ManualEventLoop& loop) : loop_(loop), clock_(loop.clock()) {}

  void arm(std::function<void()> hook) { clock_.arm(std::move(hook)); }

  plat::Clock& clock() override { return clock_; }
  void processMessages() override { loop_.processMessages(); }
  void runFor(plat::Ms duration) override { loop_.advance(duration); }
  std::unique_ptr<plat::Timer> createTimer() override { return loop_.createTimer(); }
  void post(std::function<void()> call) override { loop_.post(std::move(call)); }

 private:
  class HookClock final : public plat::Clock {
   public:
    explicit HookClock(plat::Clock& inner) : inner_(inner), owner_(std::this_thread::get_id()) {}
    void arm(std::function<void()> hook) {
      std::lock_guard lock(mutex_);
      hook_ = std::move(hook);
    }
    plat::Ms now() const override {
      std::function<void()> hook;
      if (std::this_thread::get_id() != owner_) {
        std::lock_guard lock(mutex_);
        hook = std::exchange(hook_, {});
      }
      if (hook) hook();
      return inner_.now();
    }
    void sleep(plat::Ms duration) override { inner_.sleep(duration); }

   private:
    plat::Clock& inner_;
    const std::thread::id owner_;
    mutable std::mutex mutex_;
    mutable std::function<void()> hook_;
  };

  plat::ManualEventLoop& loop_;
  HookClock clock_;
};

}  // namespace

TEST(SerialLink, ScansOnePortPerTickAndWraps) {
  VirtualRig rig;
  rig.start();
  rig.scanTo(1);
  rig.ports.clearTried();
  rig.tick(27);
  std::vector<int> expected;
  for (int i = 0; i < 27; ++i) expected.push_back(i % 25 + 1);
  EXPECT_EQ(rig.ports.tried(), expected);
  EXPECT_EQ(rig.serial->State(), 0);

  // While the USB link holds the device nothing is opened and the scan waits at COM1.
  SetPortInUse(kPortUsb);
  rig.ports.clearTried();
  rig.tick(5);
  EXPECT_TRUE(rig.ports.tried().empty());
  EXPECT_EQ(rig.serial->PortIndex(), 1);
  SetPortInUse(kPortNobody);
  rig.tick(2);
  EXPECT_EQ(rig.ports.tried(), (std::vector<int>{1, 2}));
}

TEST(SerialLink, ConnectsToTheEcuAndLetsGoWhenItFallsSilent) {
  SerialEcu ecu(SerialEcu::Options{.pacing = false, .chatter = {}});
  ASSERT_TRUE(ecu.start());
  testsupport::LogCapture log;
  VirtualRig rig;
  rig.startAt3(ecu);
  EcuNodeRecord record;
  ASSERT_GE(rig.ticksUntil(
                [&] {
                  rig.serial->CopyRecord(record);
                  return record.connected == 1 && record.VID[6] == 0x379;
                },
                100),
            0);
  rig.settle(10);  // the connection's two reads are answered
  EXPECT_EQ(GetPortInUse(), 3);
  EXPECT_EQ(record.serialFrameKind, 1);

  // The stream stops: the port is closed 2 s after the last packet, and the scan goes on at COM4.
  auto options = ecu.options();
  options.streaming = false;
  ecu.setOptions(options);
  std::this_thread::sleep_for(500ms);               // what was on the line has come in
  ecu.sendRaw(SerialEcu::WireFrame({0x80, 0x00}));  // the last packet, taken in by the next tick
  std::this_thread::sleep_for(200ms);
  rig.loop.processMessages();
  rig.tick();
  EXPECT_EQ(rig.ticksUntil([&] { return rig.serial->State() == 0; }, 100), 2000 / 50);
  EXPECT_FALSE(rig.serial->Connected());
  EXPECT_EQ(rig.serial->PortIndex(), 4);
  EXPECT_EQ(GetPortInUse(), kPortNobody);
  const auto drops = log.lines("Serial link dropped");
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_TRUE(drops[0].starts_with("Serial link dropped: COM3 (")) << drops[0];
  EXPECT_TRUE(drops[0].ends_with("): no packet from the ECU within 2 s (watchdog)")) << drops[0];
}

// A port that opens but never brings a packet of the session is given 5 s, whatever else it sends.
TEST(SerialLink, APortWithoutTheProtocolIsLeftAfterFiveSeconds) {
  struct Case {
    const char* name;
    SerialEcu::Options options;
  };
  const Case cases[] = {
      {"silent", SerialEcu::Options{.streaming = false, .chatter = {}}},
      {"text", SerialEcu::Options{.chatter = "$GPGGA,123519,4807.038,N,01131.000,E*47\r\n"}},
      {"raw sequences with the event character",
       SerialEcu::Options{.chatter = std::string("\x06"
                                                 "ACK\x04\x00\x15\x00",
                                                 8)}},
      {"stray ACK before every frame", SerialEcu::Options{.strayAckBeforeStream = true, .chatter = {}}},
  };
  for (const Case& c : cases) {
    SerialEcu ecu(c.options);
    ASSERT_TRUE(ecu.start()) << c.name;
    testsupport::LogCapture log;
    VirtualRig rig;
    rig.startAt3(ecu);
    const int ticks = rig.ticksUntil([&] { return rig.serial->State() == 0; }, 150);
    EXPECT_EQ(ticks, 5000 / 50) << c.name;
    EXPECT_EQ(rig.serial->PortIndex(), 4) << c.name;
    EXPECT_EQ(GetPortInUse(), kPortNobody) << c.name;
    EXPECT_TRUE(log.lines("Serial link dropped").empty()) << c.name << ": a port that never had a link";
  }
}

TEST(SerialLink, GivesThePortUpToTheUsbLinkAndToAnUnplug) {
  SerialEcu ecu(SerialEcu::Options{.pacing = false, .chatter = {}});
  ASSERT_TRUE(ecu.start());
  testsupport::LogCapture log;
  VirtualRig rig;
  rig.startAt3(ecu);
  ASSERT_GE(rig.ticksUntil([&] { return rig.serial->Connected(); }, 100), 0);

  // The device link sends while the port goes away under it: no write may reach a closed port.
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    const EcuCommandFrame frame{0x02};
    while (!stop) rig.serial->SendCommand8(frame);
  });
  SetPortInUse(kPortUsb);
  rig.tick();
  EXPECT_EQ(rig.serial->State(), 0);
  rig.tick(3);
  EXPECT_EQ(rig.serial->PortIndex(), 1);
  EXPECT_EQ(GetPortInUse(), kPortUsb);
  stop = true;
  sender.join();

  SetPortInUse(kPortNobody);
  rig.openAt(3);
  ASSERT_GE(rig.ticksUntil([&] { return rig.serial->Connected(); }, 100), 0);
  ecu.unplug();
  EXPECT_GE(rig.ticksUntil([&] { return rig.serial->State() == 0; }, 10), 0);
  EXPECT_FALSE(rig.serial->Connected());
  const auto drops = log.lines("Serial link dropped");
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_TRUE(drops[0].ends_with("): another link holds the device")) << drops[0];
  EXPECT_TRUE(drops[1].ends_with("): the system closed the port") ||
              drops[1].ends_with("): writing to the port failed"))
      << drops[1];
}

// The USB link claims the device between the serial link's look at the port-in-use number and its
// claim on the first packet: the serial link neither overwrites that claim nor clears it when it
// then lets its port go.
TEST(SerialLink, NeverTakesOrClearsAClaimTheUsbLinkMadeMeanwhile) {
  SerialEcu ecu(SerialEcu::Options{.pacing = false, .chatter = {}});
  ASSERT_TRUE(ecu.start());
  VirtualRig rig;
  HookedLoop hooked(rig.loop);
  rig.serialLoop = &hooked;
  std::atomic<bool> usbClaimed{false};
  hooked.arm([&] {
    SetPortInUse(kPortUsb);
    usbClaimed = true;
  });
  rig.startAt3(ecu);
  ASSERT_GE(rig.ticksUntil([&] { return usbClaimed.load(); }, 100), 0);
  EXPECT_EQ(GetPortInUse(), kPortUsb);
  EXPECT_GE(rig.ticksUntil([&] { return rig.serial->State() == 0; }, 5), 0);
  rig.tick(3);
  EXPECT_EQ(GetPortInUse(), kPortUsb);
  EXPECT_EQ(rig.serial->PortIndex(), 1);
  rig.serial.reset();  // before the wrapped loop goes
}

// Stopping while the worker is closing a port (the watchdog of a silent port ran out on the tick
// just posted, and nothing waited for it): the worker reads the stop flag meanwhile.
TEST(SerialLink, StopsWhileTheWorkerClosesAPort) {
  SerialEcu ecu(SerialEcu::Options{.streaming = false, .chatter = {}});
  ASSERT_TRUE(ecu.start());
  VirtualRig rig;
  rig.startAt3(ecu);
  rig.tick(5000 / 50 - 1);
  ASSERT_EQ(rig.serial->State(), 1);
  rig.loop.advance(TQzSerialComm::kPollPeriod);  // posts the expiry; the worker starts closing
  rig.serial->Stop();
  EXPECT_EQ(rig.serial->State(), 0);
  EXPECT_EQ(GetPortInUse(), kPortNobody);
}

// The device link takes an ECU the serial link has found at its next poll, not when it next looks for
// the interface device, a second after it last found none.
TEST(SerialLink, TheDeviceLinkTakesTheSerialEcuAtItsNextPoll) {
  SerialEcu ecu(SerialEcu::Options{.pacing = false, .streaming = false, .chatter = {}});
  ASSERT_TRUE(ecu.start());
  VirtualRig rig;
  rig.startAt3(ecu);  // the port is open; the ECU says nothing yet
  TQzSerialComm& serial = *rig.serial;
  TQzComm comm(nullptr, &rig.loop, std::move(rig.serial));
  const auto tick = [&] {
    rig.loop.advance(TQzSerialComm::kPollPeriod);
    ASSERT_TRUE(serial.WaitIdle(30s));  // margins, not bounds
    ASSERT_TRUE(comm.WaitIdle(30s));
  };
  // The device link looks for the interface device on its second tick and finds none.
  for (int i = 0; i < 3; ++i) tick();
  ASSERT_EQ(comm.GetLinkKind(), LinkKind::NoLink);

  auto options = ecu.options();
  options.streaming = true;
  ecu.setOptions(options);
  int ticks = 0;
  for (; !serial.Connected() && ticks < 15; ++ticks) {
    std::this_thread::sleep_for(20ms);
    tick();
  }
  ASSERT_TRUE(serial.Connected()) << "well before the device link's next look for the interface";
  int taken = 0;
  while (comm.GetLinkKind() != LinkKind::Serial && taken < 30) {
    tick();
    ++taken;
  }
  EXPECT_LE(taken, 1);
  EXPECT_EQ(comm.GetLinkKind(), LinkKind::Serial);
  comm.Stop();
}

// The device link serves the serial ECU as channel 0: live words, reads that ask the ECU, writes
// that the read-back then shows, command frames.
TEST(SerialLink, TheDeviceLinkServesTheSerialEcuAsChannelZero) {
  FreePortInUse free;
  SerialEcu ecu;  // at 9600 baud
  ASSERT_TRUE(ecu.start());
  testsupport::LogCapture log;
  plat::QtEventLoop loop;
  Ports ports;
  ports.put(3, ecu.slavePath());
  TQzComm comm(nullptr, &loop, std::make_unique<TQzSerialComm>(&loop, ports.resolver()));

  ASSERT_TRUE(WaitUntil([&] { return comm.GetLinkState(0) == 2; }));
  EXPECT_EQ(comm.GetLinkKind(), LinkKind::Serial);
  EXPECT_EQ(comm.GetInterfaceVersion(), 3);
  EXPECT_EQ(comm.GetLinkState(1), 1);
  // The live words come in two frames, and the serial number in the second: the link may take the
  // ECU on line from either.
  const auto model = ecu.withEcu([](sim::SimEcu& e) { return e; });
  EXPECT_TRUE(WaitUntil([&] { return comm.GetVidWord(6) == 0x379; }));
  EXPECT_EQ(comm.GetVidWord(32), model.vid[32]);
  EXPECT_TRUE(WaitUntil([&] { return comm.GetSerialNumber(0) == model.serialNumber(); }));

  // A read asks the ECU and brings its answer.
  ASSERT_EQ(comm.ReadCnf(), LinkResult::Done);
  std::array<std::int16_t, usb::kCnfWords> cnf{};
  comm.CopyCnf(cnf);
  EXPECT_EQ(cnf, model.cnf);
  ASSERT_EQ(comm.ReadMap(), LinkResult::Done);
  EXPECT_EQ(comm.GetMapByte(15, 15), model.maps[0][255]);

  // A written block reaches the ECU in three packets, and the next read shows it: a send verifies
  // without the ECU volunteering anything.
  ecu.clearReceived();
  std::array<std::int16_t, usb::kCnfWords> wanted = model.cnf;
  wanted[0] = -7;
  wanted[79] = 0x1234;
  comm.WriteCnf(wanted);
  ASSERT_TRUE(WaitUntil([&] { return ecu.withEcu([&](sim::SimEcu& e) { return e.cnf == wanted; }); }));
  std::vector<std::size_t> lengths;
  for (const auto& packet : ecu.received())
    if (packet.payload[0] == 19) lengths.push_back(packet.payload.size());
  EXPECT_EQ(lengths, (std::vector<std::size_t>{63, 63, 43}));
  ASSERT_EQ(comm.ReadCnf(), LinkResult::Done);
  comm.CopyCnf(cnf);
  EXPECT_EQ(cnf, wanted);

  comm.SendEcuFrame(1, EcuCommandFrame{0x02});
  EXPECT_TRUE(WaitUntil([&] {
    return ecu.withEcu([](sim::SimEcu& e) { return !e.frames.empty() && e.frames.back()[0] == 0x02; });
  }));
  EXPECT_EQ(comm.RefreshConfig(), LinkResult::Done);

  // What the serial protocol does not have fails.
  std::vector<std::uint8_t> block(usb::kAnalysisBlockSize);
  EXPECT_FALSE(comm.ReadAnalysisBlock(std::span<std::uint8_t, usb::kAnalysisBlockSize>(block)));

  // The ECU goes: the link falls back to looking for one, and the drop is told once.
  EXPECT_TRUE(log.lines().empty());
  ecu.unplug();
  EXPECT_TRUE(WaitUntil([&] { return comm.GetLinkState(0) != 2; }));
  EXPECT_EQ(comm.GetLinkKind(), LinkKind::NoLink);
  comm.Stop();
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Serial link dropped: COM3 (" + ecu.slavePath() +
                                                  "): the system closed the port"});
}
