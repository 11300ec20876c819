// The link thread itself: connecting, the watchdog, the reaction to a lost interface, errors inside
// the worker, and ending the thread.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#include "support/LinkRig.h"
#include "support/LogCapture.h"

using linktest::LinkRig;
using linktest::Ms;

namespace {

std::vector<int> AttemptTicks(const LinkRig& rig) {
  std::vector<int> ticks;
  for (Ms time : rig.backend->times()) ticks.push_back(static_cast<int>(time / TQzComm::kPollPeriod));
  return ticks;
}

// Connected, with one whole poll cycle over the ECU on channel 0 behind it.
void OnLineWithAnEcu(LinkRig& rig) {
  rig.device.attachEcu(0);
  rig.startOnLine();
  rig.ticks(2);
  ASSERT_EQ(rig.comm->GetLinkState(0), 2);
}

}  // namespace

TEST(TQzCommLink, FirstAttemptOnSecondTickAndFirstPollOnTheNext) {
  LinkRig rig;
  rig.start();
  rig.ticks(1);
  EXPECT_TRUE(AttemptTicks(rig).empty());
  rig.ticks(1);
  EXPECT_EQ(AttemptTicks(rig), std::vector<int>{2});
  EXPECT_EQ(rig.comm->GetLinkKind(), LinkKind::UsbInterface);
  EXPECT_TRUE(rig.device.log().empty());
  EXPECT_EQ(rig.comm->GetLinkState(kInterfaceChannel), 0);  // the first poll tells

  rig.ticks(1);
  ASSERT_FALSE(rig.device.log().empty());
  EXPECT_EQ(rig.device.log().front().code, usb::kRequestReadTime);
  EXPECT_EQ(rig.comm->GetLinkState(kInterfaceChannel), 2);
  EXPECT_EQ(rig.comm->GetLinkState(0), 1);
  EXPECT_EQ(GetPortInUse(), kPortUsb);
}

TEST(TQzCommLink, AttemptsComeAtTheDelayOfWhatWentWrong) {
  struct Case {
    const char* name;
    void (*setUp)(sim::SimInterface&);
    std::vector<int> attemptTicks;
  };
  const Case cases[] = {
      {"no device", [](sim::SimInterface& d) { d.unplug(); }, {2, 30, 58, 86, 114}},
      {"three endpoints",
       [](sim::SimInterface& d) {
         d.setConfigurationLayout({{{{{0x85}, {0x02}, {0x83}}}}});
       },
       {2, 59, 116}},
      {"claim fails", [](sim::SimInterface& d) { d.setClaimFails(true); }, {2, 59, 116}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRig rig;
    c.setUp(rig.device);
    rig.start();
    rig.ticks(117);
    EXPECT_EQ(AttemptTicks(rig), c.attemptTicks);
    EXPECT_EQ(rig.device.openHandles(), 0) << "a refused device is closed again";
    EXPECT_EQ(rig.comm->GetLinkState(kInterfaceChannel), 0);
    EXPECT_EQ(rig.comm->GetLinkKind(), LinkKind::NoLink);
  }
}

TEST(TQzCommLink, LostStatusDropsTheInterfaceAndReconnectsAfterASecond) {
  // Request 30 tells interfaces below version 80 that the link ends; newer ones never get it.
  for (std::uint32_t version : {0x300u, 0x40u}) {
    SCOPED_TRACE(version);
    LinkRig rig;
    rig.device.setVersion(version);
    rig.device.attachEcu(0);
    rig.startOnLine();
    rig.ticks(2);  // one whole cycle
    ASSERT_EQ(rig.comm->GetLinkState(0), 2);

    rig.device.injectFault(usb::kRequestInterfaceStatus, sim::SimInterface::Fault::Stall, true);
    rig.ticks(1);  // the channel step; the next tick reads the interface
    const int failures = 3;
    for (int failure = 0; failure < failures; ++failure) {
      rig.ticks(1);
      ASSERT_EQ(rig.comm->GetLinkState(kInterfaceChannel), 0);
      EXPECT_EQ(rig.comm->GetLinkState(0), 0);
      const int failedAt = rig.tickNow();
      const std::size_t attempts = rig.backend->times().size();
      // Nothing until the watchdog's 28 ticks have run out.
      rig.ticks(27);
      EXPECT_EQ(rig.backend->times().size(), attempts);
      EXPECT_EQ(rig.comm->GetLinkState(kInterfaceChannel), 0);
      rig.ticks(1);
      ASSERT_EQ(rig.backend->times().size(), attempts + 1);
      EXPECT_EQ(AttemptTicks(rig).back(), failedAt + 28);
      EXPECT_EQ(rig.comm->GetLinkKind(), LinkKind::UsbInterface);
    }
    EXPECT_EQ(rig.device.count(usb::kRequestLinkEnds), version < 80 ? failures : 0);
  }
}

// The time a drop's line gives runs from the start of the exchange (its vendor request), held
// against the time-outs of the transfers the exchange made.
TEST(TQzCommLink, EveryDropWritesOneLineWithItsCause) {
  struct Case {
    const char* name;
    void (*fault)(sim::SimInterface&);
    const char* line;
    const char* timeout;
  };
  using Fault = sim::SimInterface::Fault;
  const Case cases[] = {
      {"status stalled",
       [](sim::SimInterface& d) { d.injectFault(usb::kRequestInterfaceStatus, Fault::Stall); },
       "USB link dropped: request 29 (interface status, interface): the request failed: stall; the exchange "
       "took ",
       " ms of its 100 ms time-out"},
      {"live frame request unanswered",
       [](sim::SimInterface& d) { d.injectFault(usb::kRequestLiveFrame, Fault::Timeout); },
       "USB link dropped: request 3 (live frame, channel 0): the request failed: time-out; the exchange "
       "took ",
       " ms of its 100 ms time-out"},
      {"second group never sent",
       [](sim::SimInterface& d) { d.injectFault(usb::kRequestVid2Frame, Fault::NoReply); },
       "USB link dropped: request 45 (second live group, channel 0): reading the answer failed: time-out; "
       "the exchange took ",
       " ms of its 200 ms time-out"},
      {"unplugged", [](sim::SimInterface& d) { d.unplug(); }, "USB link dropped: request ", " ms of its "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    LinkRig rig;
    ASSERT_NO_FATAL_FAILURE(OnLineWithAnEcu(rig));
    ASSERT_TRUE(log.lines().empty());

    c.fault(rig.device);
    ASSERT_GE(rig.ticksUntil([&] { return !log.lines("USB link dropped").empty(); }, 10), 1);
    rig.device.replug();
    EXPECT_GE(rig.ticksUntil([&] { return rig.comm->GetLinkState(0) == 2; }, 100), 1);
    rig.ticks(10);
    const auto drops = log.lines("USB link dropped");
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_TRUE(drops[0].starts_with(c.line)) << drops[0];
    EXPECT_NE(drops[0].find(c.timeout), std::string::npos) << drops[0];
    EXPECT_EQ(drops[0].find("too few"), std::string::npos) << drops[0];
    if (std::string_view(c.name) == "unplugged") {
      EXPECT_NE(drops[0].find("no device"), std::string::npos) << drops[0];
    }
  }
}

// An answer cut short is the one failure that says "too few bytes"; the line comes before the drain
// that drops the rest of the answer, so its time is the drop's.
TEST(TQzCommLink, ADropLineSaysTooFewBytesOnlyWhenTooFewArrivedAndComesBeforeTheDrain) {
  testsupport::LogCapture log;
  LinkRig rig;
  ASSERT_NO_FATAL_FAILURE(OnLineWithAnEcu(rig));
  rig.device.withEcu(0, [](sim::SimEcu& ecu) { ecu.enterBootLoader(); });
  rig.device.setReplyPacketLimit(8);  // the 16-byte answer leaves in two short packets
  ASSERT_TRUE(rig.comm->PostFrameBlock(0, std::vector<std::uint8_t>(16, 0x5A)));
  ASSERT_TRUE(rig.comm->WaitIdle(Ms(30000)));
  EXPECT_EQ(rig.comm->GetLastError(), LinkErrorCode::AnswerNotRead);

  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(
      lines[0].starts_with("USB link dropped: request 33 (read a frame block's answer, channel 0): "
                           "reading the answer failed: too few bytes (8 of 16); the exchange took "))
      << lines[0];
  EXPECT_NE(lines[0].find(" ms of its 1100 ms time-out"), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("Discarded 8 bytes")) << lines[1];
}

// An answer that comes after the link gave up on it waits in the device's IN pipe; the link drops it,
// so that no later request takes its bytes for its own answer.
TEST(TQzCommLink, AnAnswerThatComesLateIsDroppedNotTakenByALaterRequest) {
  testsupport::LogCapture log;
  LinkRig rig(LinkRig::DeviceClock::Virtual);
  rig.device.attachEcu(0);
  rig.device.withEcu(0, [](sim::SimEcu& ecu) { ecu.setEngineSpeed(1730); });
  rig.startOnLine();
  rig.ticks(2);
  ASSERT_EQ(rig.comm->GetLinkState(0), 2);
  std::set<std::string> wrong;
  const auto look = [&] {
    const std::uint16_t version = rig.comm->GetInterfaceVersion();
    if (rig.comm->GetLinkState(kInterfaceChannel) != 0 && version != 0x300)
      wrong.insert("interface version " + std::to_string(version));
    const std::int16_t speed = rig.comm->GetVidWord(32);
    if (speed != 0 && speed != 1730) wrong.insert("engine speed " + std::to_string(speed));
    return rig.comm->GetLinkState(0) == 2;
  };

  // The time answer after its 1,000 ms time-out: the next interface step must not read it, nor the
  // status after it read the time answer that then follows.
  rig.device.injectLateAnswer(usb::kRequestReadTime, Ms(1300));
  ASSERT_GE(rig.ticksUntil([&] { return !log.lines("USB link dropped").empty(); }, 10), 1);
  ASSERT_GE(rig.ticksUntil(look, 200), 1);
  for (int tick = 0; tick < 20; ++tick) {
    rig.ticks(1);
    look();
  }

  // The configuration after its 100 ms time-out, and the ECU's configuration changed after it was
  // asked for: the next read must bring the new block, not the late one.
  rig.device.injectLateAnswer(usb::kRequestReadCnf, Ms(400));
  const auto before = rig.device.cnfCopy();
  EXPECT_NE(rig.comm->ReadCnf(), LinkResult::Done);
  rig.device.withEcu(0, [](sim::SimEcu& ecu) {
    for (auto& word : ecu.cnf) word = static_cast<std::int16_t>(word + 7);
  });
  ASSERT_GE(rig.ticksUntil(look, 200), 1);
  ASSERT_EQ(rig.comm->RefreshConfig(), LinkResult::Done);
  rig.ticks(1);
  ASSERT_EQ(rig.comm->ReadCnf(), LinkResult::Done);
  std::array<std::int16_t, usb::kCnfWords> cnf{};
  rig.comm->CopyCnf(cnf);
  EXPECT_NE(cnf, before);
  EXPECT_EQ(cnf, rig.device.cnfCopy());

  EXPECT_EQ(wrong, std::set<std::string>{});
  const auto drops = log.lines("USB link dropped");
  ASSERT_EQ(drops.size(), 2u) << "one drop for each answer that did not come in time";
  EXPECT_TRUE(
      drops[0].starts_with("USB link dropped: request 7 (time, interface): reading the answer failed"))
      << drops[0];
  EXPECT_TRUE(drops[1].starts_with(
      "USB link dropped: request 9 (read the configuration, interface): reading the answer"))
      << drops[1];
  EXPECT_EQ(log.lines("Discarded ").size(), 2u);
}

// An interface may send a few bytes more than an answer has: the link uses the first ones and stays
// on line.
TEST(TQzCommLink, AnInterfaceThatAnswersLongerThanAskedStaysOnLineWithTheFirstBytes) {
  testsupport::LogCapture log;
  LinkRig rig(LinkRig::DeviceClock::Virtual);
  rig.device.attachEcu(0);
  rig.device.withEcu(0, [](sim::SimEcu& ecu) {
    ecu.setEngineSpeed(1730);
    ecu.vid.back() = 0x1234;
  });
  rig.device.setLongerAnswer(usb::kRequestInterfaceStatus, 4);  // 24 bytes for 20
  rig.device.setLongerAnswer(usb::kRequestLiveFrame, 8);        // 152 for 144
  rig.device.setLongerAnswer(usb::kRequestReadCnf, 2);          // 162 for 160
  rig.startOnLine();
  int onLine = 0;
  for (int tick = 0; tick < 600; ++tick) {
    rig.ticks(1);
    if (rig.comm->GetLinkState(kInterfaceChannel) == 2 && rig.comm->GetLinkState(0) == 2) ++onLine;
  }
  EXPECT_EQ(onLine, 600);
  EXPECT_EQ(rig.comm->GetInterfaceVersion(), 0x300);
  EXPECT_EQ(rig.comm->GetLinkState(1), 1) << "the presence flags are the first 20 bytes";
  EXPECT_EQ(rig.comm->GetVidWord(32), 1730);
  EXPECT_EQ(rig.comm->GetVidWord(71), 0x1234) << "the frame's own last word, not the bytes behind it";

  ASSERT_EQ(rig.comm->ReadCnf(), LinkResult::Done);
  std::array<std::int16_t, usb::kCnfWords> cnf{};
  rig.comm->CopyCnf(cnf);
  EXPECT_EQ(cnf, rig.device.cnfCopy());
  EXPECT_EQ(log.lines("USB link dropped"), std::vector<std::string>{});
}

TEST(TQzCommLink, ErrorInsideTheWorkerIsShownOnceAndTheLinkStartsAgain) {
  LinkRig rig;
  rig.device.attachEcu(0);
  rig.start();
  std::vector<std::pair<std::string, std::thread::id>> shown;
  rig.comm->SetExceptionReporter(
      [&](const std::string& text) { shown.emplace_back(text, std::this_thread::get_id()); });
  rig.ticks(4);
  ASSERT_EQ(rig.comm->GetLinkState(0), 2);

  rig.device.setCnfReadHook([](int, auto&) { throw std::runtime_error("simulated failure"); });
  EXPECT_EQ(rig.comm->ReadCnf(), LinkResult::Failed);
  rig.device.setCnfReadHook(nullptr);
  rig.loop.processMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "simulated failure");
  EXPECT_EQ(shown[0].second, std::this_thread::get_id()) << "shown on the loop's thread";
  EXPECT_EQ(rig.comm->GetLinkKind(), LinkKind::NoLink);

  const int tick = rig.ticksUntil([&] { return rig.comm->GetLinkKind() != LinkKind::NoLink; }, 10);
  EXPECT_GE(tick, 1);
  EXPECT_LE(tick, 3);
  rig.ticks(3);
  EXPECT_EQ(rig.comm->GetLinkState(0), 2);
  EXPECT_EQ(shown.size(), 1u);
}

TEST(TQzCommLink, QuitEndsAfterTheRunningCommandAndNothingQueuedBehindItRuns) {
  LinkRig rig;
  rig.device.attachEcu(0);
  rig.startOnLine();
  rig.ticks(1);
  ASSERT_EQ(rig.comm->GetLinkState(0), 2);

  rig.comm->SetLockstep(false);
  auto latencies = rig.device.latencies();
  latencies.answer = Ms(20);  // keeps the worker busy in real time
  rig.device.setLatencies(latencies);
  rig.comm->PostCommand(ThreadCommand::Poll);
  rig.comm->PostQuit();
  rig.comm->SendEcuFrame(0, EcuCommandFrame{0x02});
  ASSERT_TRUE(rig.comm->WaitIdle(Ms(30000)));
  EXPECT_TRUE(rig.comm->Finished());
  EXPECT_EQ(rig.device.count(usb::kRequestInterfaceStatus), 2) << "the running poll finished";
  EXPECT_EQ(rig.device.count(usb::kRequestEcuFrame), 0);

  // With the worker gone a wait does not hang, even though the link still looks on line.
  EXPECT_EQ(rig.comm->GetLinkState(0), 2);
  EXPECT_EQ(rig.comm->ReadCnf(), LinkResult::Failed);
}

TEST(TQzCommLink, ClosingEndsTheThreadWhileATransferIsBlocked) {
  LinkRig rig;
  rig.device.attachEcu(0);
  rig.startOnLine();
  rig.comm->SetLockstep(false);
  // An answer so late that only a close that waited for it would take that long.
  const Ms late(60000);
  auto latencies = rig.device.latencies();
  latencies.answer = late;
  rig.device.setLatencies(latencies);
  rig.comm->PostCommand(ThreadCommand::Poll);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  const auto start = std::chrono::steady_clock::now();
  rig.comm.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, late);
  EXPECT_EQ(rig.device.openHandles(), 0);
  EXPECT_EQ(GetPortInUse(), kPortNobody);
}

TEST(TQzCommLink, WatchdogTicksAreTheDelayOverThePollPeriodAtLeastOne) {
  LinkRig rig;
  rig.device.unplug();
  rig.start();
  const std::pair<int, int> cases[] = {{0, 1},   {35, 1},    {69, 1},    {70, 2},
                                       {100, 2}, {1000, 28}, {2000, 57}, {5000, 142}};
  for (const auto& [ms, ticks] : cases) {
    rig.comm->SetTimeout(ms);
    EXPECT_EQ(rig.comm->WatchdogTicks(), ticks) << ms << " ms";
  }
  // One-shot: once fired it stays at zero until armed again.
  rig.comm->SetTimeout(70);
  rig.ticks(2);
  const std::size_t attempts = rig.backend->times().size();
  EXPECT_EQ(rig.comm->WatchdogTicks(), 28) << "the failed attempt armed the next";
  EXPECT_EQ(attempts, 1u);
}
