// The simulated ECU's application and boot loader, as the host sees them: command frames and frame
// blocks in, live frames and block answers out.
#include <gtest/gtest.h>

#include "link/BootLoaderConstants.h"
#include "session/PlatformTable.h"
#include "sim/BootBench.h"

using namespace simtest;
using sim::BootAnswer;
using sim::BootFaults;
using sim::BootFrame;
using sim::SimEcu;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the expected identity frame: the given answer bytes followed by the check bytes that
// boot::IdentityCheckBytes derives from `challenge`, so a test can write the frame for any
// challenge without spelling out the check.
Bytes head(std::initializer_list<std::uint8_t> answer, std::uint32_t challenge) {
  Bytes bytes(answer);
  const auto check = boot::IdentityCheckBytes(challenge);
  bytes.insert(bytes.end(), check.begin(), check.end());
  return bytes;
}

// Copies a fixed-size BootAnswer into a byte vector, so it can be compared with the Bytes that
// bench.block returns or appended to an expected block answer.
Bytes bytesOf(const BootAnswer& answer) {
  return Bytes(answer.begin(), answer.end());
}

// Reads the challenge the boot loader holds right now, under the device's lock for ECU 0; the
// result stays 0 unless the callback runs.
std::uint32_t bootChallenge(BootBench& bench) {
  std::uint32_t challenge = 0;
  bench.device.withEcu(0, [&](SimEcu& ecu) { challenge = ecu.bootLoader.challenge(); });
  return challenge;
}

// Runs `f` on ECU 0 and fails when the device does not take the call; a failed ASSERT here returns
// only from this helper, not from the calling test.
void withEcu(BootBench& bench, const std::function<void(SimEcu&)>& f) {
  ASSERT_TRUE(bench.device.withEcu(0, f));
}

// The sample image for a platform, one record per flash word with the frame to send and the answer
// it should bring.
std::vector<sim::BootRecord> platformImage(int platform) {
  return sim::BootImageRecords(platform, sim::SampleImageData);
}

// Programs `records` in blocks of 256 and expects every answer.
void programInBlocks(BootBench& bench, const std::vector<sim::BootRecord>& records, int target = 0) {
  // Consecutive slices of at most 256 records, with min keeping the last slice in range; e.g.
  // 13823 records give 53 full blocks and a last block of 255.
  for (std::size_t at = 0; at < records.size(); at += 256) {
    const std::vector<sim::BootRecord> part(
        records.begin() + static_cast<std::ptrdiff_t>(at),
        records.begin() + static_cast<std::ptrdiff_t>(std::min(at + 256, records.size())));
    // A block's answer is the concatenation of one answer per frame, which BootBench::answers
    // predicts; the message names the first record of the failing block.
    ASSERT_EQ(bench.block(part, target), BootBench::answers(part)) << "block at record " << at;
  }
}

}  // namespace

// For each count (3, 1, 20), the ECU must send exactly that many identity frames after a challenge
// request and then live data again, so the count is exact and not a minimum.
TEST(SimEcuApplication, AnswersAChallengeInAFixedNumberOfIdentityFramesThenLiveDataAgain) {
  for (int frames : {3, 1, 20}) {
    SCOPED_TRACE(frames);
    BootBench bench;
    withEcu(bench, [&](SimEcu& ecu) {
      ecu.challengeFrames = frames;
      ecu.challenges.next = 0x1234;
    });
    // The request makes the ECU answer with identity frames carrying challenge 0x1234 in place of
    // live data.
    bench.send(boot::kChallengeRequestFrame);
    for (int i = 0; i < frames; ++i)
      EXPECT_EQ(bench.live(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x12, 0x34, 0xB0, 0x91, 0xC3, 0x2B}))
          << "identity frame " << i;
    // One frame past the set count must already be ordinary live data.
    const auto after = bench.live();
    ASSERT_TRUE(after);
    EXPECT_FALSE(BootBench::isIdentity(*after));

    // A second request draws a new challenge: it differs from 0x1234 and its low 16 bits are not
    // zero.
    bench.send(boot::kChallengeRequestFrame);
    const auto fresh = bench.live();
    ASSERT_TRUE(fresh && BootBench::isIdentity(*fresh));
    // The challenge sits big-endian in bytes 8 to 11, as the expected frame above shows 00 00 12
    // 34 for 0x1234.
    const std::uint32_t next = usb::Be32(fresh->data() + 8);
    EXPECT_NE(next, 0x1234u);
    EXPECT_NE(next & 0xFFFF, 0u);
  }
}

// Each case starts a fresh bench, requests challenge 0x1234, then acts; only the cases marked
// `starts` may leave the ECU in its boot loader.
TEST(SimEcuApplication, OnlyAHandshakeForTheLastChallengeWithinItsWindowStartsTheBootLoader) {
  struct Case {
    const char* name;
    std::function<void(BootBench&)> act;
    bool starts;
  };
  // The handshake that answers challenge 0x1234; the failing cases change one byte of it or send
  // it too late.
  const BootFrame forChallenge1234 = {0x5A, 0xA5, 0x12, 0x34, 0x48, 0x18, 0x38, 0xDA};
  const Case cases[] = {
      {"the handshake for the challenge", [&](BootBench& b) { b.send(forChallenge1234); }, true},
      {"within the window",
       [&](BootBench& b) {
         // 10000 ms after the request is still inside the window and 10001 ms is outside it, so
         // both sides of the edge are tested.
         b.clock.advance(Ms(10000));
         b.send(forChallenge1234);
       },
       true},
      {"after the window",
       [&](BootBench& b) {
         b.clock.advance(Ms(10001));
         b.send(forChallenge1234);
       },
       false},
      {"for an earlier challenge",
       [&](BootBench& b) {
         // A second request replaces the challenge, so the handshake for 0x1234 no longer counts
         // even though it is still within the window.
         b.send(boot::kChallengeRequestFrame);
         b.send(forChallenge1234);
       },
       false},
      {"with other fixed bytes",
       [&](BootBench& b) {
         // One of the fixed bytes differs while the check byte stays the same.
         BootFrame frame = forChallenge1234;
         frame[1] = 0xA6;
         b.send(frame);
       },
       false},
      {"with a wrong check",
       [&](BootBench& b) {
         BootFrame frame = forChallenge1234;
         // Flipping the low bit of the last byte breaks the check and leaves everything else
         // right.
         frame[7] ^= 1;
         b.send(frame);
       },
       false},
      {"refused",
       [&](BootBench& b) {
         withEcu(b, [](SimEcu& ecu) { ecu.refuseHandshake = true; });
         b.send(forChallenge1234);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootBench bench;
    withEcu(bench, [](SimEcu& ecu) { ecu.challenges.next = 0x1234; });
    // The request comes before every case's act, so the window and the last challenge are both
    // counted from it.
    bench.send(boot::kChallengeRequestFrame);
    c.act(bench);
    withEcu(bench, [&](SimEcu& ecu) {
      EXPECT_EQ(ecu.inBootLoader(), c.starts);
      // Exactly one frame is recorded as taken by the boot loader when it starts, and none
      // otherwise.
      EXPECT_EQ(ecu.bootFrames.size(), c.starts ? 1u : 0u);
    });
    // Without the boot loader the ECU goes back to live data once its identity frames are out.
    for (int i = 0; i < 3; ++i) bench.live();
    // In the boot loader the ECU keeps sending identity frames, so the frame after the skipped
    // ones tells the two states apart.
    const auto frame = bench.live();
    ASSERT_TRUE(frame);
    EXPECT_EQ(BootBench::isIdentity(*frame), c.starts);
  }

  // A handshake with no challenge request before it never starts the loader, whatever challenge it
  // carries.
  BootBench never;
  never.send(boot::HandshakeFrame(0x00C0FFEE));  // the challenge it would give, but never asked
  withEcu(never, [](SimEcu& ecu) { EXPECT_FALSE(ecu.inBootLoader()); });
}

TEST(SimEcuBootLoader, IdentifiesErasesProgramsAndStartsOnlyAnIntactImage) {
  BootBench bench;  // boot platform 7, reporting platform 0x16
  // The next boot challenge is set before entering, so the loader's first identity frame carries
  // 0xBEEF.
  withEcu(bench, [](SimEcu& ecu) {
    ecu.bootLoader.challenges.next = 0xBEEF;
    ecu.enterBootLoader();
  });
  // Platform 7's boot signature, which the loader sends both in its identity frame and as its
  // identification answer.
  const Bytes signature7 = bytesOf(PlatformTable[7].BootSignature);
  EXPECT_EQ(bench.live(), head({0x51, 0x5A, 0x42, 0x4C, 7, 0xF8, 0xA5, 0x5A}, 0xBEEF))
      << "its own challenge, and its signature from the start";

  // Each request is followed by a read of the single answer register, which holds the answer to
  // the last request acted on.
  bench.send(boot::kEraseFrame);
  EXPECT_EQ(bytesOf(bench.answer()), bytesOf(boot::kEraseAnswer));
  bench.send(boot::HandshakeFrame(bootChallenge(bench)));
  EXPECT_EQ(bytesOf(bench.answer()), signature7) << "identification";
  // A challenge request inside the boot loader replaces the loader's challenge, and the handshake
  // for the old one is then refused.
  bench.send(boot::kChallengeRequestFrame);
  EXPECT_NE(bootChallenge(bench), 0xBEEFu) << "a new challenge on request";
  bench.send(boot::HandshakeFrame(0xBEEF));
  EXPECT_EQ(bytesOf(bench.answer()), bytesOf(boot::kRefusedAnswer))
      << "the old challenge no longer identifies";

  const auto image = platformImage(7);
  // 13824 records, so programInBlocks sends exactly 54 blocks of 256 for a full image.
  ASSERT_EQ(image.size(), 13824u);
  // A record is answered with its own answer once; sending it again is refused because that word
  // is already programmed.
  bench.send(image[5].frame);
  EXPECT_EQ(bench.answer(), image[5].answer);
  bench.send(image[5].frame);
  EXPECT_EQ(bytesOf(bench.answer()), bytesOf(boot::kRefusedAnswer)) << "a word takes one program";
  // An address 4 past the application's end is outside the programmable region and is refused.
  bench.send(sim::MakeBootRecord(PlatformTable[7].AppEnd + 4, 1).frame);
  EXPECT_EQ(bytesOf(bench.answer()), bytesOf(boot::kRefusedAnswer)) << "outside the region";

  // With only record 5 programmed the image is not intact, so leaving is refused and the ECU stays
  // in its boot loader.
  bench.send(boot::kLeaveFrame);
  EXPECT_EQ(bytesOf(bench.answer()), bytesOf(boot::kRefusedAnswer)) << "an incomplete image does not start";
  withEcu(bench, [](SimEcu& ecu) { EXPECT_TRUE(ecu.inBootLoader()); });

  // Everything except record 5, which is already programmed: 13823 records, so 53 full blocks and
  // one of 255.
  std::vector<sim::BootRecord> rest(image.begin(), image.begin() + 5);
  rest.insert(rest.end(), image.begin() + 6, image.end());
  programInBlocks(bench, rest);
  withEcu(bench, [&](SimEcu& ecu) {
    EXPECT_TRUE(ecu.flash().intact());
    for (const auto& record : image)
      ASSERT_EQ(ecu.flash().word(record.address), record.data) << record.address;
  });
  bench.send(boot::kLeaveFrame);
  // Reads the whole live frame from the host side; only its first 16 bytes are checked for the
  // identity pattern.
  const auto live = bench.host->collect(usb::kRequestLiveFrame, usb::kLiveFrameSize);
  ASSERT_TRUE(live);
  EXPECT_FALSE(BootBench::isIdentity(Bytes(live->begin(), live->begin() + 16)));
  // The firmware version word is read little-endian at byte 2 * kVidFirmwareVersion and equals the
  // data of the image's first record.
  EXPECT_EQ(le16(*live, 2 * kVidFirmwareVersion), image[0].data) << "the version its image carries";
}

TEST(SimEcuBootLoader, BlocksAreTakenFrameByFrameWithOneAnswerEach) {
  BootBench bench;
  withEcu(bench, [](SimEcu& ecu) { ecu.enterBootLoader(); });
  const auto image = platformImage(7);
  // Address 0x1000 is outside the region, so this record is refused.
  const sim::BootRecord outside = sim::MakeBootRecord(0x1000, 2);
  // Each frame on its own: outside the region, two words, and the first word again.
  std::vector<sim::BootRecord> block = {outside, image[0], image[1], image[0]};
  // Reading the answer after the erase leaves the erase answer in the register, and the last check
  // below relies on that.
  bench.send(boot::kEraseFrame);
  bench.answer();
  // One answer per frame: refused, record 0's answer, record 1's answer, then refused for record 0
  // sent again.
  const Bytes answer = bench.block(block);
  Bytes expected = bytesOf(boot::kRefusedAnswer);
  for (const auto& a : {image[0].answer, image[1].answer, boot::kRefusedAnswer})
    expected.insert(expected.end(), a.begin(), a.end());
  EXPECT_EQ(answer, expected);
  EXPECT_EQ(bytesOf(bench.answer()), bytesOf(boot::kEraseAnswer)) << "blocks leave the answer register alone";
  // Five frames were taken: the erase plus the four frames of the block.
  withEcu(bench, [](SimEcu& ecu) { EXPECT_EQ(ecu.bootFrames.size(), 5u); });
}

TEST(SimEcuBootLoader, PowerComesBackInTheApplicationOnlyWithAnIntactImage) {
  struct Case {
    const char* name;
    bool erase;
    bool programAll;
    bool startIncomplete;
    bool application;
  };
  const Case cases[] = {
      {"never erased", false, false, false, true},
      {"erased and partly programmed", true, false, false, false},
      {"erased and all programmed", true, true, false, true},
      {"incomplete, told to start it", true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootBench bench;
    withEcu(bench, [&](SimEcu& ecu) {
      // The ECU stays off its channel for 300 ms after a power cycle; this is checked at 299 ms
      // and again at 300 ms.
      ecu.powerOffTime = Ms(300);
      // With this fault the loader starts even an incomplete image, which is why the last case
      // expects the application.
      ecu.bootLoader.faults.startIncompleteImage = c.startIncomplete;
      ecu.enterBootLoader();
    });
    if (c.erase) {
      bench.send(boot::kEraseFrame);
      const auto image = platformImage(7);
      if (c.programAll)
        programInBlocks(bench, image);
      else
        bench.send(image[0].frame);
    }
    bench.device.powerCycleEcu(0);
    auto status = bench.host->collect(usb::kRequestInterfaceStatus, usb::kInterfaceStatusSize);
    ASSERT_TRUE(status);
    // The word at byte 4 of the interface status is 0 while the ECU is off its channel and 1 once
    // it is back.
    EXPECT_EQ(le32(*status, 4), 0u) << "off its channel";
    EXPECT_FALSE(bench.live()) << "nobody answers on the channel";
    bench.clock.advance(Ms(299));
    EXPECT_FALSE(bench.live());
    bench.clock.advance(Ms(1));
    status = bench.host->collect(usb::kRequestInterfaceStatus, usb::kInterfaceStatusSize);
    ASSERT_TRUE(status);
    EXPECT_EQ(le32(*status, 4), 1u);
    const auto frame = bench.live();
    ASSERT_TRUE(frame);
    // An identity frame after power returns means the boot loader; the application comes back only
    // in the cases marked `application`.
    EXPECT_EQ(BootBench::isIdentity(*frame), !c.application);
  }
}

namespace {

// An ECU in its boot loader with its flash just erased: the answer register holds the erase answer.
struct ErasedBootLoader : BootBench {
  // Every test built on this bench starts in the boot loader with erased flash and the erase
  // answer already checked.
  ErasedBootLoader() {
    withEcu(*this, [](SimEcu& ecu) { ecu.enterBootLoader(); });
    send(boot::kEraseFrame);
    EXPECT_EQ(bytesOf(answer()), bytesOf(boot::kEraseAnswer));
  }
  // Takes the address of the ECU's fault settings inside withEcu, so a test can set them after the
  // call returns, as in bench.faults().silent = true.
  BootFaults& faults() {
    BootFaults* faults = nullptr;
    device.withEcu(0, [&](SimEcu& ecu) { faults = &ecu.bootLoader.faults; });
    return *faults;  // the ECU stays where it is; tests touch it between requests only
  }
  // True when the flash word at the record's address holds the record's data.
  bool programmed(const sim::BootRecord& record) {
    bool is = false;
    device.withEcu(0, [&](SimEcu& ecu) { is = ecu.flash().word(record.address) == record.data; });
    return is;
  }
  // Initialised after the BootBench base and before the constructor body, so it is ready for every
  // test that uses this bench.
  const std::vector<sim::BootRecord> image = platformImage(7);
};

}  // namespace

TEST(SimEcuBootLoaderFaults, WrongAnswersDoNotActAndComeAsOftenAsTold) {
  struct Case {
    bool erase;
    int times;
    bool varying;
  };
  // A `times` of -1 means every send is answered wrongly, so all five capped sends are counted as
  // wrong.
  for (const Case c : {Case{false, 2, false}, Case{false, 3, true}, Case{false, -1, false},
                       Case{true, 2, false}, Case{true, -1, true}}) {
    SCOPED_TRACE(testing::Message() << "erase " << c.erase << " times " << c.times << " varying "
                                    << c.varying);
    ErasedBootLoader bench;
    const sim::BootRecord& target = bench.image[9];
    bench.faults().wrongAnswer = BootFaults::WrongAnswer{c.erase, 9, c.times};
    bench.faults().wrongAnswer->varying = c.varying;
    // In the erase cases the target is programmed first, so an erase that did act would show as
    // the word being gone.
    if (c.erase) bench.send(target.frame);  // programmed now, so an erase that acts shows
    const BootFrame frame = c.erase ? boot::kEraseFrame : target.frame;
    const BootAnswer right = c.erase ? boot::kEraseAnswer : target.answer;

    std::vector<BootAnswer> wrong;
    // Sends at most five times and stops at the first right answer.
    for (int send = 0; send < 5; ++send) {
      bench.send(frame);
      const BootAnswer got = bench.answer();
      if (got == right) break;
      wrong.push_back(got);
      // While answers are wrong nothing acts: the target stays programmed in the erase cases and
      // stays unprogrammed in the program cases.
      EXPECT_EQ(bench.programmed(target), c.erase) << "a wrongly answered frame did nothing";
    }
    EXPECT_EQ(static_cast<int>(wrong.size()), c.times < 0 ? 5 : c.times);
    // With `varying` every later wrong answer differs from the first; without it they all equal
    // the first.
    for (std::size_t i = 1; i < wrong.size(); ++i) EXPECT_EQ(wrong[i] != wrong[0], c.varying) << i;
    // Only when the fault runs out does the right answer come, and the act comes with it, flipping
    // the target's state.
    if (c.times >= 0) {
      EXPECT_EQ(bench.programmed(target), !c.erase) << "the right answer came with the act";
    }
  }
}

TEST(SimEcuBootLoaderFaults, TheAnswerRegisterCanBeSilentLateOrDelayed) {
  {
    SCOPED_TRACE("silent");
    ErasedBootLoader bench;
    // A silent loader leaves the erase answer in the register across a program frame and a
    // handshake, and the program frame does not act.
    bench.faults().silent = true;
    bench.send(bench.image[0].frame);
    bench.send(boot::HandshakeFrame(bootChallenge(bench)));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bytesOf(bench.answer()), bytesOf(boot::kEraseAnswer));
    EXPECT_FALSE(bench.programmed(bench.image[0]));
  }
  {
    SCOPED_TRACE("three reads late");
    ErasedBootLoader bench;
    // The word is programmed at once, but the register shows the previous answer for three reads
    // before the record's answer appears.
    bench.faults().answerLatencyReads = 3;
    bench.send(bench.image[0].frame);
    EXPECT_TRUE(bench.programmed(bench.image[0]));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bytesOf(bench.answer()), bytesOf(boot::kEraseAnswer)) << i;
    EXPECT_EQ(bench.answer(), bench.image[0].answer);
  }
  {
    SCOPED_TRACE("erase time, and an erase never confirmed");
    ErasedBootLoader bench;
    bench.send(bench.image[0].frame);
    EXPECT_EQ(bench.answer(), bench.image[0].answer);
    // The erase acts at once, but its answer replaces the old one only when 200 ms have passed; at
    // 199 ms the old answer is still there.
    withEcu(bench, [](SimEcu& ecu) { ecu.bootLoader.eraseTime = Ms(200); });
    bench.send(boot::kEraseFrame);
    EXPECT_FALSE(bench.programmed(bench.image[0])) << "erased at once";
    bench.clock.advance(Ms(199));
    EXPECT_EQ(bench.answer(), bench.image[0].answer);
    bench.clock.advance(Ms(1));
    EXPECT_EQ(bytesOf(bench.answer()), bytesOf(boot::kEraseAnswer));

    bench.send(bench.image[0].frame);
    EXPECT_EQ(bench.answer(), bench.image[0].answer);
    // The erase still acts, but its answer never arrives, even after 1000 ms.
    bench.faults().eraseNeverConfirmed = true;
    bench.send(boot::kEraseFrame);
    bench.clock.advance(Ms(1000));
    EXPECT_EQ(bench.answer(), bench.image[0].answer);
    EXPECT_FALSE(bench.programmed(bench.image[0]));
  }
}

// A frame of a block that the boot loader leaves unanswered (silent, or off after a power loss
// inside the block) gets what the interface is set to put there.
TEST(SimEcuBootLoaderFaults, UnansweredFramesOfABlockHoldTheInterfacesFiller) {
  using Filler = sim::UnansweredFiller;
  // Three fillers times two ways of going unanswered make six runs.
  for (const Filler filler : {Filler::Zeros, Filler::Ones, Filler::Echo})
    for (const bool silent : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "filler " << static_cast<int>(filler) << (silent ? " silent" : " power loss"));
      ErasedBootLoader bench;
      bench.device.setUnansweredFiller(filler);
      if (silent)
        bench.faults().silent = true;
      else {
        // Power is lost after the block's first frame, so frame 0 is answered and frames 1 and 2
        // get the filler; a silent loader answers none of them.
        bench.faults().powerLoss = BootFaults::PowerLoss::InsideBlock;
        bench.faults().powerLossBlockFrames = 1;
      }
      const std::vector<sim::BootRecord> three(bench.image.begin(), bench.image.begin() + 3);
      const Bytes answer = bench.block(three);
      Bytes expected;
      for (std::size_t i = 0; i < three.size(); ++i) {
        const bool answered = !silent && i == 0;
        const BootAnswer& sent = three[i].frame;
        // Echo repeats the frame sent, Ones gives eight 0xFF bytes and Zeros eight 0x00 bytes;
        // e.g. power loss with Ones gives record 0's answer followed by 16 bytes of 0xFF.
        const Bytes fill = filler == Filler::Echo   ? bytesOf(sent)
                           : filler == Filler::Ones ? Bytes(8, 0xFF)
                                                    : Bytes(8, 0x00);
        const Bytes part = answered ? bytesOf(three[i].answer) : fill;
        expected.insert(expected.end(), part.begin(), part.end());
      }
      EXPECT_EQ(answer, expected);
    }
}

TEST(SimEcuBootLoaderFaults, IdentificationAnswersTheSignatureItIsToldTo) {
  // Own answers with platform 7's signature, Unknown with kUnknownBootSignature, and EntryZero
  // with the table's first entry.
  const std::pair<BootFaults::Signature, BootAnswer> cases[] = {
      {BootFaults::Signature::Own, PlatformTable[7].BootSignature},
      {BootFaults::Signature::Unknown, sim::kUnknownBootSignature},
      {BootFaults::Signature::EntryZero, PlatformTable[0].BootSignature},
  };
  for (const auto& [signature, expected] : cases) {
    ErasedBootLoader bench;
    bench.faults().signature = signature;
    bench.send(boot::HandshakeFrame(bootChallenge(bench)));
    EXPECT_EQ(bench.answer(), expected);
  }
  // The unknown signature matches no entry in the table, so it can never be read as a real
  // platform.
  for (const auto& entry : PlatformTable)
    EXPECT_NE(entry.BootSignature, sim::kUnknownBootSignature) << entry.PlatformNumber;
}

TEST(SimEcuBootLoaderFaults, PowerLossTakesTheAnswerAwayAndBringsTheBootLoaderBack) {
  struct Case {
    const char* name;
    BootFaults::PowerLoss when;
    int programmedWords;  // of the first four
  };
  // Power lost after record 2 leaves records 0 to 2 programmed, 3 words; inside a block after one
  // frame, only record 0 is programmed.
  const Case cases[] = {
      {"after the erase", BootFaults::PowerLoss::AfterErase, 0},
      {"after record 2", BootFaults::PowerLoss::AfterRecord, 3},
      {"after 1 frame of a block", BootFaults::PowerLoss::InsideBlock, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErasedBootLoader bench;
    withEcu(bench, [](SimEcu& ecu) { ecu.powerOffTime = Ms(400); });
    bench.faults().powerLoss = c.when;
    bench.faults().powerLossRecord = 2;
    bench.faults().powerLossBlockFrames = 1;
    const std::vector<sim::BootRecord> four(bench.image.begin(), bench.image.begin() + 4);
    Bytes lastAnswer;
    if (c.when == BootFaults::PowerLoss::AfterErase) {
      bench.send(boot::kEraseFrame);
    } else if (c.when == BootFaults::PowerLoss::AfterRecord) {
      // The fourth record is sent while the ECU is off, so it is neither answered nor programmed.
      for (const auto& record : four) bench.send(record.frame);  // the fourth goes nowhere
    } else {
      lastAnswer = bench.block(four);
      Bytes expected = bytesOf(four[0].answer);
      // resize pads with zero bytes up to four frames of 8 bytes, the slots of the three frames
      // that were never answered.
      expected.resize(4 * 8);  // the rest never answered
      EXPECT_EQ(lastAnswer, expected);
    }
    EXPECT_FALSE(bench.live()) << "off its channel";
    int programmed = 0;
    for (const auto& record : four) programmed += bench.programmed(record) ? 1 : 0;
    EXPECT_EQ(programmed, c.programmedWords);

    // After the 400 ms power-off time the ECU is back, in its boot loader because the image is
    // erased, and its identity frame starts with platform 7's signature.
    bench.clock.advance(Ms(400));
    const auto back = bench.live();
    ASSERT_TRUE(back && BootBench::isIdentity(*back)) << "an erased image does not start";
    EXPECT_EQ(Bytes(back->begin(), back->begin() + 8), bytesOf(PlatformTable[7].BootSignature));
    // The fault clears itself to None after firing, so it acts only once.
    EXPECT_EQ(bench.faults().powerLoss, BootFaults::PowerLoss::None) << "once";
  }
}
