/*
 * Checks the running record of min, mean, max, count and sum. A whole sample updates all five.
 * Once a record has started, a share of a sample adds its truncated weighted part to the sum and
 * can move min and mean, but not the count. Weights of 0, below 0 or above 1 are ignored.
 */
#include <gtest/gtest.h>

#include "session/MinMedMax.h"

TEST(MinMedMax, WeightedAddsTruncateTowardZero) {
  MinMedMax record{1, 2, 3, 4, 5};
  MinMedMaxReset(record);
  EXPECT_EQ(record, (MinMedMax{0, 0, 0, 0, 0}));

  MinMedMaxAdd(record, 500, 1);
  EXPECT_EQ(record, (MinMedMax{500, 500, 500, 1, 500}));
  MinMedMaxAdd(record, 300, 1);
  EXPECT_EQ(record, (MinMedMax{300, 400, 500, 2, 800}));
  // 100 × 0.5 adds 50, so the sum is 850 and the mean 850 / 2 = 425.
  MinMedMaxAdd(record, 100, 0.5);
  EXPECT_EQ(record, (MinMedMax{100, 425, 500, 2, 850}));
  for (double weight : {0.0, -0.5, 1.0001}) {
    MinMedMaxAdd(record, 9000, weight);
    EXPECT_EQ(record, (MinMedMax{100, 425, 500, 2, 850})) << weight;
  }

  // A share of a sample does not start a record; a whole one does.
  MinMedMaxReset(record);
  MinMedMaxAdd(record, 500, 0.75);
  EXPECT_EQ(record, (MinMedMax{0, 0, 0, 0, 375}));
  // The first whole sample discards the share's 375.
  MinMedMaxAdd(record, 200, 1);
  EXPECT_EQ(record, (MinMedMax{200, 200, 200, 1, 200}));

  MinMedMax negative{0, 0, 0, 1, 0};
  // -7 × 0.5 = -3.5, which truncates to -3.
  MinMedMaxAdd(negative, -7, 0.5);
  EXPECT_EQ(negative.sum, -3);
  EXPECT_EQ(negative.mean, -3);
  EXPECT_EQ(negative.min, -7);
}

TEST(MinMedMax, TheCountWrapsAndTheRecordStartsAfresh) {
  // The count is 16-bit, so 32767 + 1 wraps to -32768, and the next sample restarts the record.
  MinMedMax record{10, 10, 10, 32767, 100};
  MinMedMaxAdd(record, 10, 1);
  EXPECT_EQ(record.count, -32768);
  EXPECT_EQ(record.sum, 110);
  MinMedMaxAdd(record, 70, 1);
  EXPECT_EQ(record, (MinMedMax{70, 70, 70, 1, 70}));
}
