// A transfer's time-out counts the time the link spent looking for its answer: every stretch between
// two looks, however short, and no more than one slice for a look that came late.
#include <gtest/gtest.h>

#include <chrono>

#include "link/usb/CountedWait.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Pace {
  const char* what;
  microseconds apart;  // between two looks
  int expiresAtLook;   // the first look that finds the 100 ms used up
};

TEST(CountedWait, ATimeOutEndsAtTheLookThatUsesItUpWhateverThePace) {
  const Pace paces[] = {
      {"looks a fraction of a millisecond apart (events handled at once)", microseconds(400), 250},
      {"looks just under two milliseconds apart", microseconds(1700), 59},
      {"looks one event slice apart", microseconds(10'000), 10},
      {"late looks count one slice each", microseconds(40'000), 7},
      {"a look a second late counts one slice", microseconds(1'000'000), 7},
  };
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.what);
    const auto start = usb::CountedWait::Clock::time_point{} + std::chrono::hours(1);
    usb::CountedWait wait(milliseconds(100), start);
    EXPECT_FALSE(wait.expiredAt(start)) << "no time has passed";
    int look = 1;
    while (!wait.expiredAt(start + pace.apart * look) && look < 100'000) ++look;
    EXPECT_EQ(look, pace.expiresAtLook);
    EXPECT_GE(wait.waited(), milliseconds(100));
  }
}

}  // namespace
