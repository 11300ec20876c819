// The boot-loader operations against the simulated ECU boot loader, on virtual time: the frames on
// the wire, the waits and try counts, what each operation reports when the boot loader refuses,
// stays silent, answers wrongly or late or loses power, and the one boot-loader session per link.

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "link/BootLoaderConstants.h"
#include "link/LiveWords.h"
#include "session/PlatformTable.h"
#include "sim/BootImage.h"
#include "support/LinkRig.h"

using linktest::LinkRig;
using linktest::Ms;

namespace {

using Bytes8 = std::array<std::uint8_t, 8>;

// Index into PlatformTable of the platform the simulated ECU boots as; its entry gives the
// expected signature and the application's flash range.
constexpr int kBootPlatform = 7;

const std::vector<sim::BootRecord>& Image() {
  // Built on the first call and kept for the whole run, so every test sees the same records.
  static const std::vector<sim::BootRecord> records =
      sim::BootImageRecords(kBootPlatform, sim::SampleImageData);
  return records;
}

// Concatenates the 8-byte frames of records first .. first + count - 1, the layout SendFrames
// takes.
std::vector<std::uint8_t> Frames(std::size_t first, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = first; i < first + count; ++i)
    bytes.insert(bytes.end(), Image()[i].frame.begin(), Image()[i].frame.end());
  return bytes;
}

// The expected answers of the same records, in the layout SendFrames fills.
std::vector<std::uint8_t> Answers(std::size_t first, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = first; i < first + count; ++i)
    bytes.insert(bytes.end(), Image()[i].answer.begin(), Image()[i].answer.end());
  return bytes;
}

bool IsIdentity(const std::vector<std::uint8_t>& reply) {
  // The size is checked first, because the fixed-extent span needs exactly kLiveFrameSize bytes.
  return reply.size() == usb::kLiveFrameSize &&
         usb::IsIdentityFrame(std::span<const std::uint8_t, usb::kLiveFrameSize>(reply.data(), reply.size()));
}

bool IsSignatureOfTheTable(const Bytes8& answer) {
  // True when the answer equals the boot signature of any platform in the table, not only platform
  // 7.
  return std::any_of(PlatformTable.begin(), PlatformTable.end(),
                     [&](const FirmwarePlatform& platform) { return platform.BootSignature == answer; });
}

// CPU time of the calling thread alone, so a wait can be measured apart from the thread that ticks
// the link.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A link on virtual time with an ECU of boot platform 7 on channel 0, and the test's thread
// holding the boot-loader session.
struct BootBench {
  // Virtual time unless a test asks for the system clock, which it needs for real answer
  // latencies.
  explicit BootBench(LinkRig::DeviceClock clock = LinkRig::DeviceClock::Virtual) : rig(clock) {}

  LinkRig rig;
  // Empty until onLine takes the link's only session for the test's thread.
  TQzComm::BootSession session;

  TQzComm& comm() { return *rig.comm; }
  template <typename F>
  void ecu(F&& f) {
    rig.device.withEcu(0, std::forward<F>(f));
  }

  // The ECU in its application, on line; `configure` may change it before it is attached.
  void onLine(const std::function<void(sim::SimEcu&)>& configure = {}) {
    sim::SimEcu ecu;
    ecu.bootPlatform = kBootPlatform;
    if (configure) configure(ecu);
    // Configured before attaching, so the link sees the ECU as set up from its first poll.
    rig.device.attachEcu(0, ecu);
    rig.startOnLine();
    // Two ticks bring channel 0 to state 2, which the next line requires before the session is
    // taken.
    rig.ticks(2);
    ASSERT_EQ(comm().GetLinkState(0), 2);
    session = comm().TakeBootSession();
    ASSERT_TRUE(session);
  }

  // ... and through the challenge and the handshake into its boot loader.
  void inBootLoader(const std::function<void(sim::SimEcu&)>& configure = {}) {
    ASSERT_NO_FATAL_FAILURE(onLine(configure));
    // EnterBootMode needs a challenge already fetched; the wrong-state test shows it refuses
    // without one.
    ASSERT_NE(session.GetBootChallenge(0), 0u);
    ASSERT_TRUE(session.EnterBootMode(0));
  }

  // ... with its flash erased.
  void erased(const std::function<void(sim::SimEcu&)>& configure = {}) {
    ASSERT_NO_FATAL_FAILURE(inBootLoader(configure));
    // Programming tests start from here, since records go only into erased flash.
    ASSERT_TRUE(session.EraseFlash(0));
  }

  // The identification request for the boot loader's current challenge.
  EcuCommandFrame identification() { return boot::HandshakeFrame(session.GetBootChallenge(0)); }

  // The frames sent to channel `channel` from log entry `from` on.
  std::vector<Bytes8> framesSent(std::size_t from = 0, int channel = 0) const {
    std::vector<Bytes8> frames;
    const auto log = rig.device.log();
    for (std::size_t i = from; i < log.size(); ++i)
      if (log[i].code == usb::kRequestEcuFrame + channel && log[i].data.size() == 8) {
        Bytes8 frame;
        std::copy(log[i].data.begin(), log[i].data.end(), frame.begin());
        frames.push_back(frame);
      }
    return frames;
  }
  // When each of those frames was sent, on the virtual clock.
  std::vector<Ms> sendTimes(std::size_t from = 0) const {
    std::vector<Ms> times;
    const auto log = rig.device.log();
    // Counts only channel 0's frame code, whatever channel the frames were read for.
    for (std::size_t i = from; i < log.size(); ++i)
      if (log[i].code == usb::kRequestEcuFrame) times.push_back(log[i].time);
    return times;
  }
  // Log entries from `from` on that send something to a boot loader (single frames or blocks).
  std::size_t bootSends(std::size_t from) const {
    const auto log = rig.device.log();
    std::size_t count = 0;
    for (std::size_t i = from; i < log.size(); ++i) {
      const int code = log[i].code;
      // Frame codes of channels 0..3 and every code FrameBlockTarget accepts are counted, so a
      // refusal can be shown to send nothing by any path.
      if ((code >= usb::kRequestEcuFrame && code < usb::kRequestEcuFrame + 4) || usb::FrameBlockTarget(code))
        ++count;
    }
    return count;
  }

  std::optional<std::uint32_t> flashWord(std::uint32_t address) {
    std::optional<std::uint32_t> word;
    // Read inside ecu() so the simulated flash is reached through the device's access to that ECU.
    ecu([&](sim::SimEcu& e) { word = e.flash().word(address); });
    return word;
  }
};

}  // namespace

TEST(BootOperations, AnEcuGoesThroughItsBootLoaderFromChallengeToLeaving) {
  BootBench bench;
  ASSERT_NO_FATAL_FAILURE(bench.onLine([](sim::SimEcu& ecu) { ecu.challenges.next = 0x1234; }));
  TQzComm& comm = bench.comm();

  std::size_t from = bench.rig.logSize();
  EXPECT_EQ(bench.session.GetBootChallenge(0), 0x1234u);
  // Fetching the challenge sends exactly one frame to channel 0.
  EXPECT_EQ(bench.framesSent(from), (std::vector<Bytes8>{{0x0C, 0, 0, 0, 0, 0, 0, 0}}));
  bool sawCheck = false;
  for (const auto& entry : bench.rig.entries(usb::kRequestLiveFrame))
    if (IsIdentity(entry.reply)) {
      // Bytes 8..15 of the identity reply carry the identity check for challenge 0x1234, the bytes
      // of IdentityCheckBytes(0x1234).
      EXPECT_EQ(std::vector<std::uint8_t>(entry.reply.begin() + 8, entry.reply.begin() + 16),
                (std::vector<std::uint8_t>{0x00, 0x00, 0x12, 0x34, 0xB0, 0x91, 0xC3, 0x2B}));
      sawCheck = true;
    }
  EXPECT_TRUE(sawCheck);

  from = bench.rig.logSize();
  ASSERT_TRUE(bench.session.EnterBootMode(0));
  EXPECT_EQ(comm.GetLinkState(0), 3);
  // The handshake is HandshakeFrame(0x1234), sent once, and state 3 is reached.
  EXPECT_EQ(bench.framesSent(from), (std::vector<Bytes8>{{0x5A, 0xA5, 0x12, 0x34, 0x48, 0x18, 0x38, 0xDA}}));
  // Every round of the wait sees one poll, so the wait ends with the frame that brought state 3.
  int identityReads = 0;
  const auto log = bench.rig.device.log();
  for (std::size_t i = from; i < log.size(); ++i)
    if (log[i].code == usb::kRequestLiveFrame && IsIdentity(log[i].reply)) ++identityReads;
  // Four identity reads during the wait, the last being the one that brought state 3.
  EXPECT_EQ(identityReads, 4);

  Bytes8 signature{};
  ASSERT_TRUE(bench.session.ReadIdentity(0, bench.identification(), signature));
  EXPECT_EQ(signature, PlatformTable[kBootPlatform].BootSignature);

  from = bench.rig.logSize();
  ASSERT_TRUE(bench.session.EraseFlash(0));
  // Erase sends only the erase frame. The flash is then erased at both the first and the last word
  // of the application range.
  EXPECT_EQ(bench.framesSent(from), (std::vector<Bytes8>{boot::kEraseFrame}));
  const FirmwarePlatform& platform = PlatformTable[kBootPlatform];
  EXPECT_EQ(bench.flashWord(platform.AppStart), sim::kErasedWord);
  EXPECT_EQ(bench.flashWord(platform.AppEnd), sim::kErasedWord);

  std::vector<std::uint8_t> answers(128 * 8);
  // 128 records go out as one block. The answers come back in record order and every record's word
  // is programmed.
  ASSERT_TRUE(bench.session.SendFrames(0, Frames(0, 128), answers, 128));
  EXPECT_EQ(answers, Answers(0, 128));
  for (std::size_t i = 0; i < 128; ++i)
    EXPECT_EQ(bench.flashWord(Image()[i].address), Image()[i].data) << "record " << i;
  EXPECT_EQ(comm.GetLastError(), LinkErrorCode::None);

  ASSERT_TRUE(bench.session.ProgramRecord(0, Image()[128].frame, Image()[128].answer));
  EXPECT_EQ(bench.flashWord(Image()[128].address), Image()[128].data);
  // ProgramRecord writes only its own record; record 129 is still erased.
  EXPECT_EQ(bench.flashWord(Image()[129].address), sim::kErasedWord);

  // The rest of the image goes straight into the simulated flash: the link's part is shown above,
  // and 108 blocks more would only take time.
  bench.ecu([](sim::SimEcu& ecu) {
    for (std::size_t i = 129; i < Image().size(); ++i)
      ecu.flash().program(Image()[i].address, Image()[i].data);
  });
  from = bench.rig.logSize();
  ASSERT_TRUE(bench.session.LeaveBootMode(0));
  // Leaving returns to state 2 after sending only leave frames, possibly several. The application
  // then reports the image's first data word as its firmware version.
  EXPECT_EQ(comm.GetLinkState(0), 2);
  // The application needs four live frames to show, longer than one try of 10 x 10 ms.
  const std::vector<Bytes8> leaving = bench.framesSent(from);
  EXPECT_FALSE(leaving.empty());
  EXPECT_TRUE(
      std::all_of(leaving.begin(), leaving.end(), [](const Bytes8& f) { return f == boot::kLeaveFrame; }));
  EXPECT_EQ(static_cast<std::uint16_t>(comm.GetVidWord(kVidFirmwareVersion)), sim::SampleImageData(0));
  EXPECT_TRUE(bench.rig.device.violations().empty());
}

TEST(BootOperations, AnUnansweredChallengeOrHandshakeGivesNothingOld) {
  BootBench bench;
  ASSERT_NO_FATAL_FAILURE(bench.onLine([](sim::SimEcu& ecu) { ecu.refuseHandshake = true; }));
  TQzComm& comm = bench.comm();
  ASSERT_NE(bench.session.GetBootChallenge(0), 0u);

  Ms start = bench.rig.loop.clock().now();
  std::size_t from = bench.rig.logSize();
  EXPECT_FALSE(bench.session.EnterBootMode(0));
  // A refused handshake is sent 25 times over at least 25 × 50 × 50 = 62,500 ms and at most 63,000
  // ms of virtual time, and the channel stays in state 2.
  EXPECT_EQ(bench.framesSent(from).size(), 25u);
  EXPECT_EQ(comm.GetLinkState(0), 2);
  EXPECT_GE(bench.rig.loop.clock().now() - start, Ms(25 * 50 * 50));
  EXPECT_LE(bench.rig.loop.clock().now() - start, Ms(63000));

  // The ECU no longer answers challenge requests: the last challenge must not come back.
  bench.ecu([](sim::SimEcu& ecu) { ecu.challengeFrames = 0; });
  start = bench.rig.loop.clock().now();
  // With no challenge answer, GetBootChallenge gives 0 after waiting at least 1,000 ms, and
  // EnterBootMode then has no challenge to answer.
  EXPECT_EQ(bench.session.GetBootChallenge(0), 0u);
  EXPECT_GE(bench.rig.loop.clock().now() - start, Ms(1000));
  EXPECT_FALSE(bench.session.EnterBootMode(0)) << "no challenge to answer";
}

TEST(BootOperations, NoSuccessWithoutTheBootLoadersAnswer) {
  using sim::BootFaults;
  struct Case {
    const char* name;
    std::function<void(BootFaults&)> fault;
    bool eraseIt;  // else program record 0 of the erased flash
    bool result;
    std::size_t sends;
    LinkErrorCode error;  // why it failed: answers that came, or none
  };
  // WrongBootAnswer means answers came but none matched; NoBootAnswer means none came.
  const LinkErrorCode wrong = LinkErrorCode::WrongBootAnswer;
  const LinkErrorCode none = LinkErrorCode::NoBootAnswer;
  // Every case uses 50 sends. 49 wrong answers still succeed because the 50th answer is right,
  // while 50 wrong answers fail.
  const Case cases[] = {
      {"record never answered rightly", [](BootFaults& f) { f.wrongAnswer = BootFaults::WrongAnswer{}; },
       false, false, 50, wrong},
      {"record answered wrongly 49 times",
       [](BootFaults& f) { f.wrongAnswer = BootFaults::WrongAnswer{.times = 49}; }, false, true, 50,
       LinkErrorCode::None},
      {"record answered wrongly 50 times",
       [](BootFaults& f) { f.wrongAnswer = BootFaults::WrongAnswer{.times = 50}; }, false, false, 50, wrong},
      {"erase never answered rightly",
       [](BootFaults& f) { f.wrongAnswer = BootFaults::WrongAnswer{.erase = true}; }, true, false, 50, wrong},
      {"erase never confirmed", [](BootFaults& f) { f.eraseNeverConfirmed = true; }, true, false, 50, none},
      {"silent boot loader", [](BootFaults& f) { f.silent = true; }, false, false, 50, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootBench bench;
    // Erase cases start in the boot loader before erasing; program cases start with the flash
    // erased.
    if (c.eraseIt) {
      ASSERT_NO_FATAL_FAILURE(bench.inBootLoader());
    } else {
      ASSERT_NO_FATAL_FAILURE(bench.erased());
    }
    // Set after the setup so that the setup's own erase is not affected.
    bench.ecu([&](sim::SimEcu& ecu) { c.fault(ecu.bootLoader.faults); });
    const std::size_t from = bench.rig.logSize();
    const bool result = c.eraseIt ? bench.session.EraseFlash(0)
                                  : bench.session.ProgramRecord(0, Image()[0].frame, Image()[0].answer);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(bench.comm().GetLastError(), c.error);
    EXPECT_EQ(bench.framesSent(from).size(), c.sends);
    if (!c.eraseIt) {
      // The record's word is programmed only when ProgramRecord succeeded.
      EXPECT_EQ(bench.flashWord(Image()[0].address), c.result ? Image()[0].data : sim::kErasedWord);
    }
  }
}

TEST(BootOperations, ARepeatedWrongAnswerWaitsOutItsTryAndAChangedOneIsSentAgainAtOnce) {
  for (const bool varying : {false, true}) {
    SCOPED_TRACE(varying ? "a different wrong answer each time" : "the same wrong answer");
    BootBench bench;
    ASSERT_NO_FATAL_FAILURE(bench.erased());
    bench.ecu([&](sim::SimEcu& ecu) {
      ecu.bootLoader.faults.wrongAnswer = sim::BootFaults::WrongAnswer{.varying = varying};
    });
    const std::size_t from = bench.rig.logSize();
    EXPECT_FALSE(bench.session.ProgramRecord(0, Image()[0].frame, Image()[0].answer));
    const std::vector<Ms> sent = bench.sendTimes(from);
    ASSERT_EQ(sent.size(), 50u);
    // The first wrong answer differs from the erase answer stored before it: it is new either way.
    EXPECT_LE(sent[1] - sent[0], TQzComm::kPollPeriod * 3);
    for (std::size_t i = 2; i < sent.size(); ++i) {
      if (varying) {
        EXPECT_LE(sent[i] - sent[i - 1], TQzComm::kPollPeriod * 3) << "send " << i;
      } else {
        // A repeated wrong answer is sent again only after at least 100 poll periods, while a new
        // one is sent again within 3.
        EXPECT_GE(sent[i] - sent[i - 1], TQzComm::kPollPeriod * 100) << "send " << i;
      }
    }
  }
}

TEST(BootOperations, ReadIdentityIsFalseAndLeavesTheBufferWhenTheChannelLeavesBootMode) {
  BootBench bench;
  ASSERT_NO_FATAL_FAILURE(bench.inBootLoader());
  const EcuCommandFrame request = bench.identification();
  // The ECU is off for 60 s, but the link still reports state 3, so ReadIdentity starts from boot
  // mode.
  bench.rig.device.powerCycleEcu(0, Ms(60000));  // the link has not noticed yet
  ASSERT_EQ(bench.comm().GetLinkState(0), 3);
  Bytes8 before;
  before.fill(0xAB);
  Bytes8 answer = before;
  EXPECT_FALSE(bench.session.ReadIdentity(0, request, answer));
  // The 0xAB fill proves the failed read wrote nothing into the answer buffer.
  EXPECT_EQ(answer, before);
  EXPECT_NE(bench.comm().GetLinkState(0), 3);
}

TEST(BootOperations, AFailedFrameBlockSaysWhy) {
  struct Case {
    const char* name;
    bool bootMode;
    std::function<void(LinkRig&)> fault;
    LinkErrorCode error;
  };
  using Fault = sim::SimInterface::Fault;
  // Codes 32 and 33 are the block write and read requests; one 256-frame block counts once under
  // 32.
  const Case cases[] = {
      {"not in boot mode", false, [](LinkRig&) {}, LinkErrorCode::BootModeNotReached},
      {"power lost inside the block", true,
       [](LinkRig& rig) {
         rig.device.withEcu(0, [](sim::SimEcu& ecu) {
           // Off for 60 s, the ECU does not come back during the block, and the block ends as
           // BootModeLost.
           ecu.powerOffTime = Ms(60000);
           ecu.bootLoader.faults.powerLoss = sim::BootFaults::PowerLoss::InsideBlock;
           ecu.bootLoader.faults.powerLossBlockFrames = 64;
         });
       },
       LinkErrorCode::BootModeLost},
      {"power lost inside the block, back in the boot loader at once", true,
       [](LinkRig& rig) {
         rig.device.withEcu(0, [](sim::SimEcu& ecu) {
           // Off for only 500 ms, the ECU is back in its boot loader during the same block, which
           // gives BootLoaderRestarted instead.
           ecu.powerOffTime = Ms(500);
           ecu.bootLoader.faults.powerLoss = sim::BootFaults::PowerLoss::InsideBlock;
           ecu.bootLoader.faults.powerLossBlockFrames = 64;
         });
       },
       LinkErrorCode::BootLoaderRestarted},
      {"write request", true, [](LinkRig& rig) { rig.device.injectFault(32, Fault::Stall); },
       LinkErrorCode::WriteRequestFailed},
      {"frames not taken", true, [](LinkRig& rig) { rig.device.setEndpoints(0x85, 0x03); },
       LinkErrorCode::FramesNotWritten},
      {"read request", true, [](LinkRig& rig) { rig.device.injectFault(33, Fault::Stall); },
       LinkErrorCode::ReadRequestFailed},
      {"answer not read", true, [](LinkRig& rig) { rig.device.setNeverReady(true); },
       LinkErrorCode::AnswerNotRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootBench bench;
    if (c.bootMode) {
      ASSERT_NO_FATAL_FAILURE(bench.erased());
    } else {
      ASSERT_NO_FATAL_FAILURE(bench.onLine());
    }
    c.fault(bench.rig);
    const std::size_t from = bench.rig.logSize();
    const Ms start = bench.rig.loop.clock().now();
    std::vector<std::uint8_t> answers(128 * 8, 0xAB);
    EXPECT_FALSE(bench.session.SendFrames(0, Frames(0, 128), answers, 128));
    EXPECT_EQ(bench.comm().GetLastError(), c.error);
    // Whatever the failure, the answer buffer keeps its 0xAB fill.
    EXPECT_TRUE(std::all_of(answers.begin(), answers.end(), [](std::uint8_t b) { return b == 0xAB; }));
    if (!c.bootMode) {
      // Outside boot mode nothing goes to the boot loader, but the call first waits at least 100
      // poll periods.
      EXPECT_EQ(bench.bootSends(from), 0u);
      EXPECT_GE(bench.rig.loop.clock().now() - start, TQzComm::kPollPeriod * 100);
    }
  }
}

TEST(BootOperations, BlockCountsOutsideOneTo256AreRefusedUnsent) {
  BootBench bench;
  ASSERT_NO_FATAL_FAILURE(bench.erased());
  const std::size_t from = bench.rig.logSize();
  const Ms start = bench.rig.loop.clock().now();
  std::vector<std::uint8_t> frames(257 * 8);
  std::vector<std::uint8_t> answers(257 * 8);
  // Counts of 0, 257 and -1 are refused, and so is a count larger than the frames given. None of
  // them sends anything or takes virtual time.
  for (const int count : {0, 257, -1})
    EXPECT_FALSE(bench.session.SendFrames(0, frames, answers, count)) << count;
  EXPECT_FALSE(bench.session.SendFrames(0, Frames(0, 2), answers, 3)) << "fewer frames than counted";
  EXPECT_EQ(bench.bootSends(from), 0u);
  EXPECT_EQ(bench.rig.loop.clock().now(), start) << "refused at once";

  // 256 frames are one block.
  answers.resize(256 * 8);
  ASSERT_TRUE(bench.session.SendFrames(0, Frames(0, 256), answers, 256));
  EXPECT_EQ(answers, Answers(0, 256));
  // 256 frames still go out as a single block request.
  EXPECT_EQ(bench.rig.device.count(32), 1);
}

TEST(BootOperations, OperationsInTheWrongStateSendNothing) {
  // Channel 0 runs its application; channel 2 has no ECU; channel 3 runs its boot loader.
  BootBench bench;
  sim::SimEcu third;
  third.enterBootLoader();
  bench.rig.device.attachEcu(3, third);
  ASSERT_NO_FATAL_FAILURE(bench.onLine());
  // Six more ticks let the link find no ECU on channel 2 (state 1) and the boot loader on channel
  // 3 (state 3).
  bench.rig.ticks(6);
  ASSERT_EQ(bench.comm().GetLinkState(2), 1);
  ASSERT_EQ(bench.comm().GetLinkState(3), 3);

  TQzComm::BootSession& session = bench.session;
  Bytes8 answer{};
  const Bytes8 frame = Image()[0].frame;
  struct Case {
    const char* name;
    std::function<bool()> operation;
    bool result;
  };
  // Channels 4 and 7 do not exist. Leaving a channel already in its application is the only case
  // that succeeds.
  const Case cases[] = {
      {"challenge, no ECU", [&] { return session.GetBootChallenge(2) != 0; }, false},
      {"challenge, no such channel", [&] { return session.GetBootChallenge(4) != 0; }, false},
      {"enter, no ECU", [&] { return session.EnterBootMode(2); }, false},
      {"enter, no challenge yet", [&] { return session.EnterBootMode(0); }, false},
      {"leave, no ECU", [&] { return session.LeaveBootMode(2); }, false},
      {"leave, in the application already", [&] { return session.LeaveBootMode(0); }, true},
      {"erase, application", [&] { return session.EraseFlash(0); }, false},
      {"erase, channel 3", [&] { return session.EraseFlash(3); }, false},
      {"erase, no such channel", [&] { return session.EraseFlash(7); }, false},
      {"record, application", [&] { return session.ProgramRecord(0, frame, frame); }, false},
      {"identity, application", [&] { return session.ReadIdentity(0, frame, answer); }, false},
      {"identity, interface", [&] { return session.ReadIdentity(kInterfaceChannel, frame, answer); }, false},
      {"expect, no ECU", [&] { return session.SendAndExpect(2, frame, frame); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t from = bench.rig.logSize();
    const Ms start = bench.rig.loop.clock().now();
    EXPECT_EQ(c.operation(), c.result);
    EXPECT_EQ(bench.bootSends(from), 0u);
    EXPECT_EQ(bench.rig.loop.clock().now(), start) << "answered at once";
  }
  // No refused identity read wrote into the answer.
  EXPECT_EQ(answer, Bytes8{});
}

// The link cannot tell the last identity frames of an application's challenge answer from a boot
// loader: with more than three of them left after the handshake, entering reports state 3 whether
// or not the handshake was taken. What keeps this safe is the identification, which the
// application cannot answer with a signature.
TEST(BootOperations, AChallengeAnswerCanPassForABootLoaderButNotForItsSignature) {
  // With 20 challenge frames, more than three identity frames are left after the handshake.
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "handshake refused" : "handshake taken");
    BootBench bench;
    ASSERT_NO_FATAL_FAILURE(bench.onLine([&](sim::SimEcu& ecu) {
      ecu.challengeFrames = 20;
      ecu.refuseHandshake = refused;
    }));
    TQzComm& comm = bench.comm();
    ASSERT_NE(bench.session.GetBootChallenge(0), 0u);
    // EnterBootMode reports success in both runs; only the ECU itself shows whether the handshake
    // was taken.
    EXPECT_TRUE(bench.session.EnterBootMode(0));
    bool inBootLoader = false;
    bench.ecu([&](sim::SimEcu& ecu) { inBootLoader = ecu.inBootLoader(); });
    EXPECT_EQ(inBootLoader, !refused);

    Bytes8 answer{};
    ASSERT_TRUE(bench.session.ReadIdentity(0, bench.identification(), answer));
    if (refused) {
      // A refused handshake gives no signature from the table, and the channel falls back to state
      // 2 within 200 ticks once the challenge answer ends.
      EXPECT_FALSE(IsSignatureOfTheTable(answer));
      EXPECT_GT(bench.rig.ticksUntil([&] { return comm.GetLinkState(0) == 2; }, 200), 0)
          << "back to state 2 once the answer ends";
    } else {
      EXPECT_EQ(answer, PlatformTable[kBootPlatform].BootSignature);
    }
  }
}

TEST(BootOperations, APollQueuedBeforeAFrameNeverSuppliesItsAnswer) {
  // Real answer times, so that a poll can be queued while the worker is busy.
  BootBench bench(LinkRig::DeviceClock::System);
  ASSERT_NO_FATAL_FAILURE(bench.inBootLoader());
  const EcuCommandFrame request = bench.identification();
  ASSERT_TRUE(bench.session.EraseFlash(0));  // the boot loader now shows the erase answer

  // The cycle's next poll reads channel 0: queued now, it brings the erase answer while the
  // identification below already waits, before its frame has gone out.
  ASSERT_GE(bench.rig.ticksUntil(
                [&] {
                  return bench.comm().GetLinkKind() == LinkKind::UsbChannel &&
                         bench.comm().GetCurrentChannel() == 0;
                },
                10),
            0);
  const std::size_t queued = bench.rig.logSize();
  // Lockstep off and a 20 ms answer latency let the posted poll still be queued when ReadIdentity
  // sends its frame.
  bench.comm().SetLockstep(false);
  auto latencies = bench.rig.device.latencies();
  latencies.answer = Ms(20);
  bench.rig.device.setLatencies(latencies);
  bench.comm().PostCommand(ThreadCommand::Poll);
  Bytes8 answer{};
  const bool answered = bench.session.ReadIdentity(0, request, answer);
  // Latencies and lockstep are restored before the checks, so a failed assertion leaves the rig as
  // it was.
  bench.rig.device.setLatencies({});
  bench.comm().SetLockstep(true);
  const auto log = bench.rig.device.log();
  ASSERT_GT(log.size(), queued);
  // The queued poll came first and read the erase answer, yet ReadIdentity still returned the
  // signature and not that earlier answer.
  ASSERT_EQ(log[queued].code, usb::kRequestLiveFrame) << "the queued poll came first";
  EXPECT_EQ(std::vector<std::uint8_t>(log[queued].reply.begin(), log[queued].reply.begin() + 8),
            std::vector<std::uint8_t>(boot::kEraseAnswer.begin(), boot::kEraseAnswer.end()));
  ASSERT_TRUE(answered);
  EXPECT_EQ(answer, PlatformTable[kBootPlatform].BootSignature);
}

TEST(BootOperations, LateAnswersStillProgramEveryRecordOnce) {
  BootBench bench;
  ASSERT_NO_FATAL_FAILURE(
      bench.erased([](sim::SimEcu& ecu) { ecu.bootLoader.faults.answerLatencyReads = 3; }));
  const std::size_t from = bench.rig.logSize();
  for (std::size_t i = 0; i < 256; ++i)
    ASSERT_TRUE(bench.session.ProgramRecord(0, Image()[i].frame, Image()[i].answer)) << "record " << i;
  // Even with late answers, every record was sent once and programmed once.
  EXPECT_EQ(bench.framesSent(from).size(), 256u);
  std::size_t programmed = 0;
  bench.ecu([&](sim::SimEcu& ecu) { programmed = ecu.flash().programmedCount(); });
  EXPECT_EQ(programmed, 256u);
  EXPECT_EQ(bench.flashWord(Image()[255].address), Image()[255].data);
}

// Two frames in a row that expect the same answer cannot be told apart: the answer still shown for
// the first one matches the second before the boot loader has even looked at it. The simulated boot
// loaders avoid this by answering with the record's address; this shows why they must.
TEST(BootOperations, TwoFramesExpectingTheSameAnswerAreAmbiguous) {
  BootBench bench;
  ASSERT_NO_FATAL_FAILURE(
      bench.erased([](sim::SimEcu& ecu) { ecu.bootLoader.faults.answerLatencyReads = 3; }));
  ASSERT_TRUE(bench.session.ProgramRecord(0, Image()[0].frame, Image()[0].answer));
  // The same record again: the word is programmed already, and the boot loader will refuse it.
  EXPECT_TRUE(bench.session.ProgramRecord(0, Image()[0].frame, Image()[0].answer));
  bench.rig.ticks(10);
  sim::BootAnswer shown{};
  bench.ecu([&](sim::SimEcu& ecu) { shown = ecu.bootLoader.answerRegister(); });
  EXPECT_EQ(shown, boot::kRefusedAnswer);
}

TEST(BootOperations, AfterAPowerLossTheImageMustBeWholeAgainBeforeTheEcuStarts) {
  BootBench bench;
  ASSERT_NO_FATAL_FAILURE(bench.erased());
  TQzComm& comm = bench.comm();
  std::vector<std::uint8_t> answers(128 * 8);
  for (std::size_t first = 0; first < 256; first += 128) {
    // Two blocks of 128 program records 0..255 before power is lost.
    ASSERT_TRUE(bench.session.SendFrames(0, Frames(first, 128), answers, 128));
    ASSERT_EQ(answers, Answers(first, 128));
  }

  const std::size_t lost = bench.rig.logSize();
  bench.rig.device.powerCycleEcu(0);
  // The link first leaves state 3, within 100 ticks, and then sees the boot loader again, within
  // 200.
  ASSERT_GT(bench.rig.ticksUntil([&] { return comm.GetLinkState(0) != 3; }, 100), 0);
  ASSERT_GT(bench.rig.ticksUntil([&] { return comm.GetLinkState(0) == 3; }, 200), 0);
  // Back in its boot loader, and seen there with its first identity frame.
  int identityReads = 0;
  const auto log = bench.rig.device.log();
  for (std::size_t i = lost; i < log.size(); ++i)
    if (log[i].code == usb::kRequestLiveFrame && IsIdentity(log[i].reply)) ++identityReads;
  // One identity read is enough to see the restarted boot loader.
  EXPECT_EQ(identityReads, 1);

  std::size_t from = bench.rig.logSize();
  EXPECT_FALSE(bench.session.LeaveBootMode(0)) << "half an image does not start";
  // With half an image, leaving sends 10 leave frames, fails, and the channel stays in state 3.
  EXPECT_EQ(bench.framesSent(from), std::vector<Bytes8>(10, boot::kLeaveFrame));
  EXPECT_EQ(comm.GetLinkState(0), 3);

  ASSERT_TRUE(bench.session.EraseFlash(0));
  for (std::size_t first = 0; first < Image().size(); first += 128) {
    // Blocks of 128, with the last block taking whatever is left of the image.
    const std::size_t count = std::min<std::size_t>(128, Image().size() - first);
    answers.resize(count * 8);
    ASSERT_TRUE(bench.session.SendFrames(0, Frames(first, count), answers, static_cast<int>(count))) << first;
    ASSERT_EQ(answers, Answers(first, count)) << first;
  }
  ASSERT_TRUE(bench.session.LeaveBootMode(0));
  EXPECT_EQ(comm.GetLinkState(0), 2);
  EXPECT_EQ(static_cast<std::uint16_t>(comm.GetVidWord(kVidFirmwareVersion)), sim::SampleImageData(0));
}

TEST(BootOperations, OneCallerAtATimeDrivesTheBootLoaders) {
  BootBench bench;
  ASSERT_NO_FATAL_FAILURE(bench.onLine());
  TQzComm& comm = bench.comm();
  // The test's thread already holds the session, so a second take gives nothing.
  EXPECT_FALSE(comm.TakeBootSession()) << "one session per link";

  const std::size_t from = bench.rig.logSize();
  struct Outcome {
    // Each field starts at a value a refusal would not give, so a call that never ran fails its
    // check.
    bool took = true;
    std::uint32_t challenge = 1;
    bool entered = true;
    bool erased = true;
    bool waited = true;
    bool sent = true;
  } refused;
  // The other thread gets no token of its own, and this thread's token does not work there.
  std::thread other([&] {
    refused.took = static_cast<bool>(comm.TakeBootSession());
    refused.challenge = bench.session.GetBootChallenge(kInterfaceChannel);
    refused.entered = bench.session.EnterBootMode(0);
    refused.erased = bench.session.EraseFlash(kInterfaceChannel);
    refused.waited = bench.session.WaitBootMode(0);
    std::vector<std::uint8_t> answers(8);
    refused.sent = bench.session.SendFrames(0, Frames(0, 1), answers, 1);
  });
  other.join();
  EXPECT_FALSE(refused.took);
  EXPECT_EQ(refused.challenge, 0u);
  EXPECT_FALSE(refused.entered);
  EXPECT_FALSE(refused.erased);
  EXPECT_FALSE(refused.waited);
  EXPECT_FALSE(refused.sent);
  EXPECT_EQ(bench.bootSends(from), 0u);
  // No operation reached the interface: nothing went to a boot loader and the interface boot
  // request was never sent.
  EXPECT_EQ(bench.rig.device.count(usb::kRequestEnterInterfaceBoot), 0);

  bench.session.Release();
  // After Release the token holds nothing, so it refuses even on its own thread.
  EXPECT_EQ(bench.session.GetBootChallenge(kInterfaceChannel), 0u) << "nobody holds it now";
  Outcome taken;
  std::thread next([&] {
    TQzComm::BootSession session = comm.TakeBootSession();
    taken.took = static_cast<bool>(session);
    taken.challenge = session.GetBootChallenge(kInterfaceChannel);
  });
  next.join();
  EXPECT_TRUE(taken.took);
  // The challenge is bytes 4..7 of the interface information, read low byte first; here that is
  // 4000123.
  EXPECT_EQ(taken.challenge, bench.rig.device.interfaceInfo()[4] | bench.rig.device.interfaceInfo()[5] << 8 |
                                 bench.rig.device.interfaceInfo()[6] << 16 |
                                 static_cast<std::uint32_t>(bench.rig.device.interfaceInfo()[7]) << 24);
  EXPECT_EQ(taken.challenge, 4000123u);
  // The other thread's token was destroyed when its lambda ended, which made the session free to
  // take again here.
  EXPECT_TRUE(comm.TakeBootSession()) << "given back when the other thread's token went";
}

TEST(BootOperations, ATokenThatHoldsNothingRefusesEveryOperationAtOnce) {
  BootBench bench;
  ASSERT_NO_FATAL_FAILURE(bench.onLine());
  // Moving out leaves bench.session as a moved-from token, the second kind tested below.
  TQzComm::BootSession held = std::move(bench.session);
  // An error left by an earlier exchange, which a refusal must neither clear nor replace.
  bench.comm().SetLastError(LinkErrorCode::AnswerNotRead);

  Bytes8 answer{};
  const Bytes8 frame = Image()[0].frame;
  std::vector<std::uint8_t> answers(8);
  // Nine operations, each tried on two tokens: a default-constructed one and a moved-from one.
  const std::pair<const char*, std::function<bool(TQzComm::BootSession&)>> operations[] = {
      {"challenge", [](TQzComm::BootSession& s) { return s.GetBootChallenge(0) != 0; }},
      {"enter", [](TQzComm::BootSession& s) { return s.EnterBootMode(0); }},
      {"leave", [](TQzComm::BootSession& s) { return s.LeaveBootMode(0); }},
      {"erase", [](TQzComm::BootSession& s) { return s.EraseFlash(kInterfaceChannel); }},
      {"record", [&](TQzComm::BootSession& s) { return s.ProgramRecord(0, frame, frame); }},
      {"wait", [](TQzComm::BootSession& s) { return s.WaitBootMode(0); }},
      {"block", [&](TQzComm::BootSession& s) { return s.SendFrames(0, Frames(0, 1), answers, 1); }},
      {"identity", [&](TQzComm::BootSession& s) { return s.ReadIdentity(0, frame, answer); }},
      {"expect", [&](TQzComm::BootSession& s) { return s.SendAndExpect(0, frame, frame); }},
  };
  TQzComm::BootSession empty;
  const std::pair<const char*, TQzComm::BootSession*> tokens[] = {{"default", &empty},
                                                                  {"moved from", &bench.session}};
  for (const auto& [tokenName, token] : tokens) {
    for (const auto& [name, operation] : operations) {
      SCOPED_TRACE(std::string(tokenName) + ", " + name);
      const std::size_t from = bench.rig.logSize();
      const Ms start = bench.rig.loop.clock().now();
      EXPECT_FALSE(operation(*token));
      EXPECT_EQ(bench.bootSends(from), 0u);
      EXPECT_EQ(bench.rig.loop.clock().now(), start) << "refused at once";
      // A refusal leaves the earlier error in place.
      EXPECT_EQ(bench.comm().GetLastError(), LinkErrorCode::AnswerNotRead);
    }
  }
  EXPECT_EQ(bench.rig.device.count(usb::kRequestEnterInterfaceBoot), 0);
  EXPECT_EQ(answer, Bytes8{});
  EXPECT_EQ(answers, std::vector<std::uint8_t>(8));

  // The token moved to still holds the session.
  EXPECT_TRUE(held.LeaveBootMode(0)) << "in the application already";
  EXPECT_NE(held.GetBootChallenge(0), 0u);
}

TEST(BootOperations, AWaitOnAThreadWithoutALoopSleepsRatherThanSpins) {
  BootBench bench;
  ASSERT_NO_FATAL_FAILURE(bench.erased([](sim::SimEcu& ecu) {
    ecu.bootLoader.faults.wrongAnswer = sim::BootFaults::WrongAnswer{};  // never the right answer
  }));
  // Released so the worker thread can take the session with a stop token.
  bench.session.Release();
  TQzComm& comm = bench.comm();

  std::stop_source stop;
  std::atomic<bool> done{false};
  bool result = true;
  double cpu = 0;
  double wall = 0;
  std::thread upgrade([&] {
    TQzComm::BootSession session = comm.TakeBootSession(stop.get_token());
    const double cpuStart = ThreadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    result = session.ProgramRecord(0, Image()[0].frame, Image()[0].answer);
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    cpu = ThreadCpuSeconds() - cpuStart;
    done = true;
  });
  // The poll timer runs on this thread, a tick every 35 ms of real time as in the program.
  const auto start = std::chrono::steady_clock::now();
  while (!done) {
    bench.rig.ticks(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(35));
    // After 1,500 ms of real time the stop ends the wait, because the right answer never comes.
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1500)) stop.request_stop();
  }
  upgrade.join();
  EXPECT_FALSE(result);
  // At least 1.4 s passed, and less than a quarter of it was the worker thread's CPU time.
  EXPECT_GE(wall, 1.4);
  // A spinning wait keeps its core busy the whole time; a sleeping one costs a few percent,
  // more under ThreadSanitizer or on a loaded machine, so the bound sits far from either.
  EXPECT_LT(cpu, 0.25 * wall) << "cpu " << cpu << " s of " << wall << " s";
}

TEST(BootOperations, StoppingTheLinkEndsAHandshakeThatIsNeverTaken) {
  BootBench bench;
  ASSERT_NO_FATAL_FAILURE(bench.onLine([](sim::SimEcu& ecu) { ecu.refuseHandshake = true; }));
  TQzComm& comm = bench.comm();
  ASSERT_NE(bench.session.GetBootChallenge(0), 0u);
  // Released so the worker thread can take the session and send the handshake.
  bench.session.Release();

  const std::size_t from = bench.rig.logSize();
  std::atomic<bool> done{false};
  bool entered = true;
  std::thread upgrade([&] {
    TQzComm::BootSession session = comm.TakeBootSession();
    entered = session.EnterBootMode(0);
    done = true;
  });
  while (bench.framesSent(from).empty()) {
    bench.rig.ticks(1);
    // The 1 ms sleep gives the worker thread time to send its first handshake between ticks.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  comm.Stop();
  upgrade.join();
  EXPECT_TRUE(done);
  EXPECT_FALSE(entered);
  // Stop ended the refused handshake before all 25 of its sends.
  EXPECT_LT(bench.framesSent(from).size(), 25u);
}

TEST(BootOperations, ABlockWhoseAnswerNeverComesEndsWithItsOwnCode) {
  // The interface never reports the block ready, and takes 5 ms of real time for every status
  // request: the worker is busy with the block far longer than the waiter's 1,000 rounds.
  BootBench bench(LinkRig::DeviceClock::System);
  ASSERT_NO_FATAL_FAILURE(bench.erased());
  // The interface never reports the block ready and answers each request 5 ms late; lockstep is
  // off so the wait runs on real time.
  bench.rig.device.setNeverReady(true);
  auto latencies = bench.rig.device.latencies();
  latencies.answer = Ms(5);
  bench.rig.device.setLatencies(latencies);
  bench.comm().SetLockstep(false);
  const Ms start = bench.rig.loop.clock().now();
  std::vector<std::uint8_t> answers(8, 0xAB);
  EXPECT_FALSE(bench.session.SendFrames(0, Frames(0, 1), answers, 1));
  EXPECT_EQ(bench.comm().GetLastError(), LinkErrorCode::NoBlockAnswer);
  // The waiter gives up after at least 1,000 poll periods with NoBlockAnswer and leaves the answer
  // buffer untouched.
  EXPECT_GE(bench.rig.loop.clock().now() - start, TQzComm::kPollPeriod * 1000);
  EXPECT_EQ(answers, std::vector<std::uint8_t>(8, 0xAB));
}
