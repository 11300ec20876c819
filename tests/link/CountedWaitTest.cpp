// A transfer's time-out counts the time the link spent looking for its answer: every stretch between
// two looks, however short, and no more than one slice for a look that came late. Whatever the pace,
// a wall-clock ceiling of a few time-outs ends it.
#include <gtest/gtest.h>

#include <chrono>

#include "link/usb/CountedWait.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Pace {
  const char* what;
  microseconds apart;  // between two looks
  int expiresAtLook;   // the first look that finds the 100 ms time-out over
  bool byCeiling;      // over by the wall-clock ceiling, before the counted time was used up
};

TEST(CountedWait, ATimeOutEndsAtTheLookThatUsesItUpOrAtTheCeilingWhateverThePace) {
  const Pace paces[] = {
      {"looks a fraction of a millisecond apart (events handled at once)", microseconds(400), 250, false},
      {"looks just under two milliseconds apart", microseconds(1700), 59, false},
      {"looks one event slice apart", microseconds(10'000), 10, false},
      {"late looks count one slice each", microseconds(40'000), 7, false},
      {"looks 60 ms apart reach the ceiling with the counted time", microseconds(60'000), 5, true},
      {"a thread held up 100 ms of every 110", microseconds(110'000), 3, true},
      {"a look a second late", microseconds(1'000'000), 1, true},
  };
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.what);
    const auto start = usb::CountedWait::Clock::time_point{} + std::chrono::hours(1);
    usb::CountedWait wait(milliseconds(100), start);
    EXPECT_FALSE(wait.expiredAt(start)) << "no time has passed";
    int look = 1;
    while (!wait.expiredAt(start + pace.apart * look) && look < 100'000) ++look;
    EXPECT_EQ(look, pace.expiresAtLook);
    EXPECT_EQ(wait.waited() < milliseconds(100), pace.byCeiling);
    EXPECT_LE(pace.apart * look, usb::CountedWait::kWallCeilingFactor * milliseconds(100) + pace.apart)
        << "never past the ceiling by more than one look";
  }
}

// One look that comes very late: it counts one slice, so only the ceiling can end the wait.
TEST(CountedWait, OneLateLookEndsTheWaitFromTheCeilingOn) {
  const auto start = usb::CountedWait::Clock::time_point{} + std::chrono::hours(1);
  for (const milliseconds timeout : {milliseconds(100), milliseconds(1000), milliseconds(5000)}) {
    SCOPED_TRACE(timeout.count());
    const auto ceiling = start + usb::CountedWait::kWallCeilingFactor * timeout;
    usb::CountedWait early(timeout, start);
    EXPECT_FALSE(early.expiredAt(ceiling - microseconds(1)));
    usb::CountedWait atCeiling(timeout, start);
    EXPECT_TRUE(atCeiling.expiredAt(ceiling));
  }
}

}  // namespace
