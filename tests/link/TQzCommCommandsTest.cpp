// Commands against the simulated interface device: what each one puts on the wire, the interface
// versions that gate them, what a failure does to the link, and frame blocks.

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "sim/BootImage.h"
#include "support/LinkRig.h"

using linktest::LinkRig;
using linktest::Ms;

namespace {

// Splits each 16-bit word into its low byte, then its high byte. For example, 1000 (0x03E8) gives
// E8 03 and -5 gives FB FF. The word is cast to unsigned before the shift, so a negative word's
// high byte is its top eight bits.
std::vector<std::uint8_t> LeBytes(std::span<const std::int16_t> words) {
  std::vector<std::uint8_t> bytes;
  for (std::int16_t word : words) {
    bytes.push_back(static_cast<std::uint8_t>(word));
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(word) >> 8));
  }
  return bytes;
}

// Builds N distinct words falling by 37 from the first. For example, Words<3>(1000) is 1000, 963,
// 926, and a negative start such as -5 gives only negative words, so sign handling is exercised.
template <std::size_t N>
std::array<std::int16_t, N> Words(int first) {
  std::array<std::int16_t, N> words{};
  for (std::size_t i = 0; i < N; ++i) words[i] = static_cast<std::int16_t>(first - 37 * static_cast<int>(i));
  return words;
}

// A link on line with an ECU on channel 0, one whole cycle done.
void OnLine(LinkRig& rig, std::uint32_t version = 0x300) {
  rig.device.setVersion(version);
  rig.device.attachEcu(0);
  rig.startOnLine();
  rig.ticks(1);
  // An ASSERT in a void helper only returns from the helper, so callers that must stop wrap the
  // call or rely on later checks failing.
  ASSERT_EQ(rig.comm->GetLinkState(0), 2);
}

}  // namespace

// Each case runs on a fresh on-line rig. It checks that the command leaves exactly one log entry
// with its request code, and that this entry has the expected second argument and payload bytes.
TEST(TQzCommCommands, EachWriteIsOneRequestWithItsBlockLittleEndian) {
  const auto cnf = Words<usb::kCnfWords>(1000);
  const auto cnf2 = Words<usb::kCnf2Words>(-5);
  std::array<std::uint8_t, usb::kMapSize> map{};
  std::iota(map.begin(), map.end(), std::uint8_t{3});
  std::array<std::uint8_t, usb::kAnalysisBlockSize> analysis{};
  for (std::size_t i = 0; i < analysis.size(); ++i) analysis[i] = static_cast<std::uint8_t>(i * 13);

  struct Case {
    const char* name;
    std::function<void(TQzComm&)> post;
    int code;
    std::uint32_t argument2;
    std::vector<std::uint8_t> data;
  };
  // SyncTime's 0x12345678 goes out as 78 56 34 12 with argument2 4. ECU frames are zero-padded to
  // eight bytes. SelectMapPage on channel 0 uses code 17 and ClearDtcs uses code 44, both as
  // eight-byte frames.
  const Case cases[] = {
      {"WriteCnf", [&](TQzComm& c) { c.WriteCnf(cnf); }, 13, 0, LeBytes(cnf)},
      {"WriteCnf2", [&](TQzComm& c) { c.WriteCnf2(cnf2); }, 53, 0, LeBytes(cnf2)},
      {"WriteMap",
       [&](TQzComm& c) { EXPECT_EQ(c.WriteMap(map), LinkResult::Done); },
       25,
       0,
       {map.begin(), map.end()}},
      {"SyncTime", [](TQzComm& c) { c.SyncTime(0x12345678); }, 8, 4, {0x78, 0x56, 0x34, 0x12}},
      {"SendEcuFrame",
       [](TQzComm& c) {
         // Six bytes on channel 1 are expected as code 18 with two zero bytes of padding. The same
         // rule gives code 17 for channel 0 and code 21 for channel 4 in the gating test.
         c.SendEcuFrame(1, {0x10, 1, 2, 3, 4, 5});
       },
       18,
       0,
       {0x10, 1, 2, 3, 4, 5, 0, 0}},
      {"SelectMapPage", [](TQzComm& c) { c.SelectMapPage(0, 5); }, 17, 0, {0x9A, 5, 0, 0, 0, 0, 0, 0}},
      {"ClearDtcs", [](TQzComm& c) { c.ClearDtcs(); }, 44, 0, {0x14, 0, 0, 0, 0, 0, 0, 0}},
      {"WriteAnalysisBlock",
       [&](TQzComm& c) { c.WriteAnalysisBlock(analysis); },
       73,
       0,
       {analysis.begin(), analysis.end()}},
  };
  // A new rig for each case keeps the device log and link state of one case out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRig rig;
    OnLine(rig);
    c.post(*rig.comm);
    // Waiting for idle before reading the log ensures the request has been sent and answered, not
    // merely posted.
    ASSERT_TRUE(rig.comm->WaitIdle(Ms(30000)));
    const auto sent = rig.entries(c.code);
    // Exactly one entry shows the request was neither retried nor split.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].argument2, c.argument2);
    EXPECT_EQ(sent[0].data, c.data);
    EXPECT_TRUE(rig.device.violations().empty());
    // State 2 is on line; a successful write must not disturb the ECU's link.
    EXPECT_EQ(rig.comm->GetLinkState(0), 2);
  }
}

TEST(TQzCommCommands, WrittenConfigurationReachesTheEcu) {
  LinkRig rig;
  OnLine(rig);
  const auto cnf = Words<usb::kCnfWords>(222);
  rig.comm->WriteCnf(cnf);
  ASSERT_TRUE(rig.comm->WaitIdle(Ms(30000)));
  // Checks the simulated ECU's own copy, so the words arrived intact and in the right order.
  rig.device.withEcu(0, [&](sim::SimEcu& ecu) { EXPECT_EQ(ecu.cnf, cnf); });
  // ReadCnf must finish as Done before CopyCnf, which reads what the link holds.
  ASSERT_EQ(rig.comm->ReadCnf(), LinkResult::Done);
  std::array<std::int16_t, usb::kCnfWords> read{};
  rig.comm->CopyCnf(read);
  EXPECT_EQ(read, cnf);
}

TEST(TQzCommCommands, RequestsPostedBackToBackAllArriveInOrder) {
  LinkRig rig;
  OnLine(rig);
  const EcuCommandFrame a{0x00};
  const EcuCommandFrame b{0x12, 7, 9};
  // The worker is busy with a slow poll while the three requests are posted.
  rig.comm->SetLockstep(false);
  // Only the answer latency is raised, slowing each exchange so the posted requests queue behind
  // the poll.
  auto latencies = rig.device.latencies();
  latencies.answer = Ms(15);
  rig.device.setLatencies(latencies);
  // Log entries from before this point belong to going on line and are ignored.
  const std::size_t from = rig.logSize();
  rig.comm->PostCommand(ThreadCommand::Poll);
  rig.comm->SendEcuFrame(0, a);
  rig.comm->SendEcuFrame(0, b);
  rig.comm->ClearDtcs();
  ASSERT_TRUE(rig.comm->WaitIdle(Ms(30000)));

  // Only frame and DTC-clearing requests are kept, since the poll's own requests interleave with
  // them.
  std::vector<std::pair<int, std::vector<std::uint8_t>>> commands;
  const auto log = rig.device.log();
  for (std::size_t i = from; i < log.size(); ++i)
    if (log[i].code == usb::kRequestEcuFrame || log[i].code == usb::kRequestClearDtcs)
      commands.emplace_back(log[i].code, log[i].data);
  const std::vector<std::pair<int, std::vector<std::uint8_t>>> expected = {
      {17, {a.begin(), a.end()}}, {17, {b.begin(), b.end()}}, {44, {0x14, 0, 0, 0, 0, 0, 0, 0}}};
  EXPECT_EQ(commands, expected);
  rig.device.withEcu(0, [](sim::SimEcu& ecu) { EXPECT_EQ(ecu.fuelMode(), sim::kFuelModePetrol); });
}

// Each command is tried one version below its gate and at it. ClearDtcs is gated at 0x114,
// RefreshConfig at 0x252, ReadAnalysisBlock at 0x134 and WriteAnalysisBlock at 0x140. A frame to
// channel 4 is not sent even at 0x300, and none of these cases may take the link off line.
TEST(TQzCommCommands, InterfaceVersionGatesTheCommands) {
  std::array<std::uint8_t, usb::kAnalysisBlockSize> block{};
  struct Case {
    std::uint32_t version;
    const char* name;
    std::function<bool(TQzComm&)> run;  // the request's own result, where it has one
    int code;
    // How many requests with this code the device must log.
    int sent;
    bool result;
  };
  // Commands without a result of their own return true from their lambda. RefreshConfig is
  // expected to report Done even where it is not sent, while ReadAnalysisBlock reports false when
  // gated out.
  const Case cases[] = {
      {0x113, "ClearDtcs",
       [](TQzComm& c) {
         c.ClearDtcs();
         return true;
       },
       44, 0, true},
      {0x114, "ClearDtcs",
       [](TQzComm& c) {
         c.ClearDtcs();
         return true;
       },
       44, 1, true},
      {0x251, "RefreshConfig", [](TQzComm& c) { return c.RefreshConfig() == LinkResult::Done; }, 76, 0, true},
      {0x252, "RefreshConfig", [](TQzComm& c) { return c.RefreshConfig() == LinkResult::Done; }, 76, 1, true},
      {0x133, "ReadAnalysisBlock", [&](TQzComm& c) { return c.ReadAnalysisBlock(block); }, 72, 0, false},
      {0x134, "ReadAnalysisBlock", [&](TQzComm& c) { return c.ReadAnalysisBlock(block); }, 72, 1, true},
      {0x13F, "WriteAnalysisBlock",
       [&](TQzComm& c) {
         c.WriteAnalysisBlock(block);
         return true;
       },
       73, 0, true},
      {0x140, "WriteAnalysisBlock",
       [&](TQzComm& c) {
         c.WriteAnalysisBlock(block);
         return true;
       },
       73, 1, true},
      {0x300, "SendEcuFrame to channel 4",
       [](TQzComm& c) {
         c.SendEcuFrame(4, {0x02});
         return true;
       },
       21, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at version " + std::to_string(c.version));
    LinkRig rig;
    OnLine(rig, c.version);
    // The block is shared by reference across all cases, so it is refilled before each one.
    block.fill(0xEE);
    EXPECT_EQ(c.run(*rig.comm), c.result);
    ASSERT_TRUE(rig.comm->WaitIdle(Ms(30000)));
    EXPECT_EQ(rig.device.count(static_cast<std::uint8_t>(c.code)), c.sent);
    EXPECT_EQ(rig.comm->GetLinkState(0), 2);
  }
}

// Version 0x140 is at or above the 0x134 read gate, so the read request is sent.
TEST(TQzCommCommands, AnalysisBlockReadGivesTheEcusBlockOrLeavesTheDestinationAlone) {
  LinkRig rig;
  OnLine(rig, 0x140);
  std::vector<std::uint8_t> ecuBlock;
  rig.device.withEcu(0, [&](sim::SimEcu& ecu) { ecuBlock = ecu.analysisBlock; });
  std::array<std::uint8_t, usb::kAnalysisBlockSize> block{};
  ASSERT_TRUE(rig.comm->ReadAnalysisBlock(block));
  EXPECT_TRUE(std::equal(block.begin(), block.end(), ecuBlock.begin(), ecuBlock.end()));

  // 0xEE marks every byte, so any write into the destination by the failed read would show.
  block.fill(0xEE);
  rig.device.injectFault(usb::kRequestReadAnalysis, sim::SimInterface::Fault::Stall);
  EXPECT_FALSE(rig.comm->ReadAnalysisBlock(block));
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0xEE; }));
}

// Writes and reads fail differently. After a stalled write the next attempt comes 57 ticks later;
// after a stalled read it comes 28 ticks later, and the interface at version 0x40 also gets one
// link-end request.
TEST(TQzCommCommands, FailedWritesCloseAndFailedReadsDisconnect) {
  struct Case {
    const char* name;
    int stalled;
    std::function<void(TQzComm&)> run;
    int reconnectTicks;  // CloseLink waits 2 s, Disconnect 1 s
    int linkEnds;        // request 30, for an interface below version 80
  };
  const auto cnf = Words<usb::kCnfWords>(1);
  const Case cases[] = {
      {"write CNF", 13, [&](TQzComm& c) { c.WriteCnf(cnf); }, 57, 0},
      {"ECU frame", 17, [](TQzComm& c) { c.SendEcuFrame(0, {0x02}); }, 57, 0},
      {"read CNF", 9, [](TQzComm& c) { EXPECT_EQ(c.ReadCnf(), LinkResult::Failed); }, 28, 1},
      {"read map", 21, [](TQzComm& c) { EXPECT_EQ(c.ReadMap(), LinkResult::Failed); }, 28, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRig rig;
    // Version 0x40 is below 80, so a failed read sends request 30 and the link-end count can be
    // checked.
    OnLine(rig, 0x40);
    // Attempts are counted before the fault so that exactly one reconnection attempt can be
    // asserted afterwards.
    const std::size_t attempts = rig.backend->times().size();
    rig.device.injectFault(static_cast<std::uint8_t>(c.stalled), sim::SimInterface::Fault::Stall);
    c.run(*rig.comm);
    ASSERT_TRUE(rig.comm->WaitIdle(Ms(30000)));
    const int failedAt = rig.tickNow();
    EXPECT_EQ(rig.comm->GetLinkKind(), LinkKind::NoLink);
    EXPECT_EQ(rig.comm->GetLinkState(0), 1) << "records reset";
    EXPECT_EQ(rig.comm->GetLinkState(kInterfaceChannel), 2) << "the interface is not reported lost";
    EXPECT_EQ(rig.device.count(usb::kRequestLinkEnds), c.linkEnds);
    rig.ticks(c.reconnectTicks);
    ASSERT_EQ(rig.backend->times().size(), attempts + 1);
    // Dividing the attempt's time by the poll period gives its tick. It must equal the failure
    // tick plus the wait, for example 57 ticks after a failed write.
    EXPECT_EQ(rig.backend->times().back() / TQzComm::kPollPeriod, failedAt + c.reconnectTicks);
  }
}

// Seventeen boot records of eight bytes each make a 136-byte block. It goes out as request 32 with
// argument2 136, is followed by status requests, and its answer is read as request 33 with the
// same length.
TEST(TQzCommCommands, FrameBlockGoesOutInChunksAndItsAnswerComesBack) {
  LinkRig rig;
  OnLine(rig);
  std::vector<std::uint8_t> frames, expected;
  rig.device.withEcu(0, [&](sim::SimEcu& ecu) {
    // The ECU is put in its boot loader with its flash erased, so it answers the boot records.
    ecu.enterBootLoader();
    ecu.flash().erase();
    for (std::uint32_t i = 0; i < 17; ++i) {
      // Each record targets the next four-byte word and carries the value 0x1000 + i. Its answer
      // is collected in the same order as its frame.
      const auto record = sim::MakeBootRecord(ecu.flash().firstWordAddress() + 4 * i, 0x1000 + i);
      frames.insert(frames.end(), record.frame.begin(), record.frame.end());
      expected.insert(expected.end(), record.answer.begin(), record.answer.end());
    }
  });
  const std::size_t from = rig.logSize();
  ASSERT_TRUE(rig.comm->PostFrameBlock(0, frames));
  ASSERT_TRUE(rig.comm->WaitIdle(Ms(30000)));

  const auto log = rig.device.log();
  // At least the write, one status request and the read must be in the log.
  ASSERT_GE(log.size(), from + 3);
  EXPECT_EQ(log[from].code, 32);
  EXPECT_EQ(log[from].argument2, 136u);
  EXPECT_EQ(log[from].data, frames);
  EXPECT_EQ(log[from + 1].code, sim::kStatusRequestCode);
  EXPECT_EQ(log.back().code, 33);
  EXPECT_EQ(log.back().argument2, 136u);
  std::vector<std::uint8_t> answer(136);
  ASSERT_TRUE(rig.comm->TakeFrameBlockAnswer(answer));
  EXPECT_EQ(answer, expected);
  EXPECT_EQ(rig.comm->GetLastError(), LinkErrorCode::None);
  EXPECT_TRUE(rig.device.violations().empty());

  // A 12-byte block is not a whole number of eight-byte frames, and 2056 bytes would be 257
  // frames, one more than 256.
  EXPECT_FALSE(rig.comm->PostFrameBlock(0, std::vector<std::uint8_t>(12))) << "not whole frames";
  EXPECT_FALSE(rig.comm->PostFrameBlock(0, std::vector<std::uint8_t>(2056))) << "more than 256 frames";
}

TEST(TQzCommCommands, FrameBlockFailuresNameTheStepThatFailed) {
  struct Case {
    const char* name;
    std::function<void(sim::SimInterface&)> fault;
    LinkErrorCode error;
  };
  // Each fault hits one step: a stall on request 32, the endpoints changed, a stall on request 33,
  // or an interface that never reports ready.
  const Case cases[] = {
      {"write request", [](sim::SimInterface& d) { d.injectFault(32, sim::SimInterface::Fault::Stall); },
       LinkErrorCode::WriteRequestFailed},
      {"frames dropped", [](sim::SimInterface& d) { d.setEndpoints(0x85, 0x03); },
       LinkErrorCode::FramesNotWritten},
      {"read request", [](sim::SimInterface& d) { d.injectFault(33, sim::SimInterface::Fault::Stall); },
       LinkErrorCode::ReadRequestFailed},
      // The interface never says ready: the answer is asked for all the same, and there is none.
      {"never ready", [](sim::SimInterface& d) { d.setNeverReady(true); }, LinkErrorCode::AnswerNotRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRig rig;
    OnLine(rig);
    rig.device.withEcu(0, [](sim::SimEcu& ecu) { ecu.enterBootLoader(); });
    // An earlier error is set first, so the test shows that it is replaced by the failing step's
    // own code.
    rig.comm->SetLastError(LinkErrorCode::BootModeLost);
    c.fault(rig.device);
    // Sixteen bytes are two whole frames, so the block is accepted and fails only at the injected
    // step.
    ASSERT_TRUE(rig.comm->PostFrameBlock(0, std::vector<std::uint8_t>(16, 0x5A)));
    ASSERT_TRUE(rig.comm->WaitIdle(Ms(30000)));
    std::vector<std::uint8_t> answer(16);
    EXPECT_FALSE(rig.comm->TakeFrameBlockAnswer(answer));
    EXPECT_EQ(rig.comm->GetLinkKind(), LinkKind::NoLink);
    EXPECT_EQ(rig.comm->GetLastError(), c.error);
    if (std::string(c.name) == "never ready") {
      // The status is asked for 10000 times before giving up, and the answer is then still
      // requested once.
      EXPECT_EQ(rig.device.count(sim::kStatusRequestCode), 10000);
      EXPECT_EQ(rig.device.count(33), 1);
    }
  }
}

// Channel 7 has no ECU. The block is answered without any request reaching the device.
TEST(TQzCommCommands, FrameBlockWithoutATargetAnswersZerosAtOnce) {
  LinkRig rig;
  OnLine(rig);
  const std::size_t from = rig.logSize();
  ASSERT_TRUE(rig.comm->PostFrameBlock(7, std::vector<std::uint8_t>(8, 1)));
  ASSERT_TRUE(rig.comm->WaitIdle(Ms(30000)));
  EXPECT_EQ(rig.logSize(), from);
  // The answer is prefilled with 0xFF so that the zeros written into it can be seen.
  std::vector<std::uint8_t> answer(8, 0xFF);
  ASSERT_TRUE(rig.comm->TakeFrameBlockAnswer(answer));
  EXPECT_EQ(answer, std::vector<std::uint8_t>(8, 0));
}

TEST(TQzCommCommands, InterfaceBootLoaderIsEnteredAndLeft) {
  LinkRig rig;
  rig.device.setVersion(0x118);
  rig.device.setPlatform(0x11);
  rig.device.setSerialNumber(4000321);
  rig.startOnLine();
  ASSERT_EQ(rig.comm->GetLinkState(kInterfaceChannel), 2);
  const auto info = rig.device.interfaceInfo();

  // Measured on the rig's loop clock, entering the boot loader must take between 5000 and 5200 ms.
  const Ms start = rig.loop.clock().now();
  EXPECT_TRUE(rig.comm->EnterInterfaceBootMode());
  const Ms took = rig.loop.clock().now() - start;
  EXPECT_GE(took, Ms(5000));
  EXPECT_LE(took, Ms(5200));
  const auto entered = rig.entries(usb::kRequestEnterInterfaceBoot);
  ASSERT_EQ(entered.size(), 1u);
  // The enter request carries the interface's info block as its data.
  EXPECT_EQ(entered[0].data, std::vector<std::uint8_t>(info.begin(), info.end()));
  // State 3 on the interface channel means its boot loader is running. The serial number is still
  // reported.
  EXPECT_EQ(rig.comm->GetLinkState(kInterfaceChannel), 3);
  EXPECT_EQ(rig.comm->GetSerialNumber(kInterfaceChannel), 4000321u);
  // A second enter while in the boot loader returns true without another request.
  EXPECT_TRUE(rig.comm->EnterInterfaceBootMode()) << "already there";
  EXPECT_EQ(rig.device.count(usb::kRequestEnterInterfaceBoot), 1);

  EXPECT_TRUE(rig.comm->LeaveInterfaceBootMode());
  EXPECT_EQ(rig.device.count(usb::kRequestLeaveInterfaceBoot), 1);
  EXPECT_EQ(rig.comm->GetLinkState(kInterfaceChannel), 2);
  EXPECT_TRUE(rig.comm->LeaveInterfaceBootMode()) << "not in the boot loader: nothing to do";
  EXPECT_EQ(rig.device.count(usb::kRequestLeaveInterfaceBoot), 1);
}

// Platform 0x12 differs from the 0x11 that is entered in the test above. Entering fails only after
// at least 30 s (1500 ms × 20), without the enter request, and the interface stays on line.
TEST(TQzCommCommands, InterfaceBootLoaderOfAnotherPlatformIsNotStarted) {
  LinkRig rig;
  rig.device.setVersion(0x118);
  rig.device.setPlatform(0x12);
  rig.startOnLine();
  const Ms start = rig.loop.clock().now();
  EXPECT_FALSE(rig.comm->EnterInterfaceBootMode());
  EXPECT_GE(rig.loop.clock().now() - start, Ms(1500 * 20));
  EXPECT_EQ(rig.device.count(usb::kRequestEnterInterfaceBoot), 0);
  EXPECT_EQ(rig.comm->GetLinkState(kInterfaceChannel), 2);
}
