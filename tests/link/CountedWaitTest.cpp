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
  milliseconds timeout;
  microseconds apart;  // between two looks
  int expiresAtLook;   // the first look that finds the time-out over
  bool byCeiling;      // over by the wall-clock ceiling, before the counted time was used up
};

TEST(CountedWait, ATimeOutEndsAtTheLookThatUsesItUpOrAtTheCeilingWhateverThePace) {
  const milliseconds shortTimeOut(100), longTimeOut(1000);
  const Pace paces[] = {
      {"looks a fraction of a millisecond apart (events handled at once)", shortTimeOut, microseconds(400),
       250, false},
      {"looks just under two milliseconds apart", shortTimeOut, microseconds(1700), 59, false},
      {"looks one event slice apart", shortTimeOut, microseconds(10'000), 10, false},
      {"late looks count one slice each", shortTimeOut, microseconds(40'000), 7, false},
      {"a short time-out held up 100 ms of every 110 ends by its count within the floor", shortTimeOut,
       microseconds(110'000), 7, false},
      {"a short time-out's look a second late ends at the floor", shortTimeOut, microseconds(1'000'000), 1,
       true},
      {"looks 60 ms apart reach three time-outs first", longTimeOut, microseconds(60'000), 50, true},
      {"a thread held up 100 ms of every 110", longTimeOut, microseconds(110'000), 28, true},
      {"a look four seconds late", longTimeOut, microseconds(4'000'000), 1, true},
  };
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.what);
    const auto start = usb::CountedWait::Clock::time_point{} + std::chrono::hours(1);
    usb::CountedWait wait(pace.timeout, start);
    EXPECT_FALSE(wait.expiredAt(start)) << "no time has passed";
    int look = 1;
    while (!wait.expiredAt(start + pace.apart * look) && look < 100'000) ++look;
    EXPECT_EQ(look, pace.expiresAtLook);
    EXPECT_EQ(wait.waited() < pace.timeout, pace.byCeiling);
    EXPECT_LE(pace.apart * look, usb::CountedWait::CeilingFor(pace.timeout) + pace.apart)
        << "never past the ceiling by more than one look";
  }
}

// One look that comes very late: it counts one slice, so only the ceiling can end the wait. The
// ceiling is three time-outs, and never under a second.
TEST(CountedWait, OneLateLookEndsTheWaitFromTheCeilingOn) {
  const auto start = usb::CountedWait::Clock::time_point{} + std::chrono::hours(1);
  const struct {
    milliseconds timeout, ceiling;
  } cases[] = {{milliseconds(100), milliseconds(1000)},
               {milliseconds(1000), milliseconds(3000)},
               {milliseconds(5000), milliseconds(15000)}};
  for (const auto& [timeout, ceilingAfter] : cases) {
    SCOPED_TRACE(timeout.count());
    EXPECT_EQ(usb::CountedWait::CeilingFor(timeout), ceilingAfter);
    const auto ceiling = start + ceilingAfter;
    usb::CountedWait early(timeout, start);
    EXPECT_FALSE(early.expiredAt(ceiling - microseconds(1)));
    usb::CountedWait atCeiling(timeout, start);
    EXPECT_TRUE(atCeiling.expiredAt(ceiling));
  }
}

}  // namespace
