#include <gtest/gtest.h>

#include <string>

#include "link/EcuNodeRecord.h"

namespace {

void Feed(EcuNodeRecord& record, char kind) {
  if (kind == 'I') {
    NoteIdentityFrame(record, 0xABCD1234u);
  } else {
    std::array<std::uint8_t, usb::kLiveFrameSize> frame{};
    frame[64] = 0x34;  // word 32
    frame[65] = 0x12;
    NoteLiveFrame(record, frame);
  }
}

}  // namespace

TEST(EcuNodeRecord, IdentityFlagFollowsFramesWithHysteresis) {
  struct Case {
    int counter;         // before the frames
    bool flag;           // before the frames
    std::string frames;  // I identity, L live
    std::string flags;   // the flag after each frame
  };
  const Case cases[] = {
      {3, false, "I", "1"},               // a fresh record takes the first identity frame
      {0, false, "IIII", "0001"},         // after live data: the fourth identity frame
      {3, true, "LLLL", "1110"},          // in boot mode: the fourth live frame clears
      {-3, false, "IIIIIII", "0000001"},  // after a challenge request: the seventh
      {0, false, "IILIII", "000001"},     // a live frame in between counts one back
      {3, true, "LLIL", "1111"},          // an identity frame in between keeps the flag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    EcuNodeRecord record;
    record.identityCounter = c.counter;
    record.identityFlag = c.flag;
    std::string flags;
    for (char kind : c.frames) {
      Feed(record, kind);
      flags += record.identityFlag ? '1' : '0';
    }
    EXPECT_EQ(flags, c.flags);
  }
}

TEST(EcuNodeRecord, FramesFillTheirFieldsAndResetStartsAfresh) {
  EcuNodeRecord record;
  Feed(record, 'L');
  EXPECT_EQ(record.VID[32], 0x1234);
  Feed(record, 'I');
  EXPECT_EQ(record.challenge, 0xABCD1234u);
  EXPECT_EQ(record.VID[32], 0x1234) << "an identity frame leaves the live words";

  record.connected = 1;
  record.identityFlag = true;
  record.mapIn[255] = 7;
  ResetNodeRecord(record);
  EXPECT_EQ(record.connected, 0);
  EXPECT_FALSE(record.identityFlag);
  EXPECT_EQ(record.identityCounter, 3);
  EXPECT_EQ(record.challenge, 0u);
  EXPECT_EQ(record.VID[32], 0);
  EXPECT_EQ(record.mapIn[255], 0);
}
