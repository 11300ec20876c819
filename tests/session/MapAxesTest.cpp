/*
 * Checks that GetMapAxes fills a MapAxisSet with the axes, limits and divisions of a map type and
 * also makes those axes the program's current ones. It also checks that the segment finders place
 * the live value the set points to between two axis points, as a segment and a fraction in 256ths.
 * InterpolateAxis turns such a fraction back into a value between two points.
 */
#include <gtest/gtest.h>

#include "session/MapAxes.h"

TEST(MapAxes, MapTypesSelectTheirAxesLimitsAndDivisions) {
  const struct {
    int mapType;
    std::uint16_t rpm1, rpm15;
    std::int16_t load1, load15;
    std::int16_t rpmLimit, loadLimit;
    std::int32_t rpmDivisions, loadDivisions;
  } cases[] = {
      {0, 1500, 8500, 250, 2500, 9000, 3000, 18, 12}, {2, 1500, 8500, 250, 2500, 9000, 3000, 18, 12},
      {7, 1500, 8500, 250, 2500, 9000, 3000, 18, 12}, {-1, 1500, 8500, 250, 2500, 9000, 3000, 18, 12},
      {3, 800, 6400, 1100, 3400, 7000, 3500, 14, 14}, {4, 700, 3200, 1100, 3400, 3500, 3500, 14, 14},
      {5, 800, 7000, 325, 3200, 8000, 4000, 16, 20},  {6, 800, 7000, 400, 3200, 8000, 4000, 16, 20},
  };
  for (const auto& c : cases) {
    MapAxisSet set;
    GetMapAxes(set, c.mapType);
    ASSERT_NE(set.rpmAxis, nullptr);
    EXPECT_EQ((*set.rpmAxis)[1], c.rpm1) << c.mapType;
    EXPECT_EQ((*set.rpmAxis)[15], c.rpm15) << c.mapType;
    EXPECT_EQ((*set.loadAxis)[1], c.load1) << c.mapType;
    EXPECT_EQ((*set.loadAxis)[15], c.load15) << c.mapType;
    // The bar axis is the load axis divided by 1000.
    EXPECT_DOUBLE_EQ((*set.loadAxisBar)[15], c.load15 / 1000.0) << c.mapType;
    EXPECT_EQ(set.rpmLimit, c.rpmLimit) << c.mapType;
    EXPECT_EQ(set.loadLimit, c.loadLimit) << c.mapType;
    EXPECT_EQ(set.rpmDivisions, c.rpmDivisions) << c.mapType;
    EXPECT_EQ(set.loadDivisions, c.loadDivisions) << c.mapType;
    EXPECT_EQ(&CurrentRpmAxis(), set.rpmAxis) << c.mapType;  // also the program's current axes now
    EXPECT_EQ(&CurrentLoadAxis(), set.loadAxis) << c.mapType;
    EXPECT_EQ(&CurrentLoadAxisBar(), set.loadAxisBar) << c.mapType;
  }
}

TEST(MapAxes, LiveValuesAreLocatedBetweenTwoPoints) {
  const struct {
    int mapType;
    bool load;
    std::int16_t value;
    std::uint16_t segment, fraction;
  } cases[] = {
      {0, false, 1750, 1, 128}, {0, false, 8500, 15, 0},   {0, false, 9999, 15, 0},   {0, false, 900, 0, 0},
      {0, false, 1000, 0, 0},   {0, false, 8499, 14, 255}, {0, false, -5, 0, 0},      {5, true, 330, 1, 25},
      {0, true, 2400, 14, 204}, {3, true, 3400, 15, 0},    {6, false, 6999, 14, 255},
  };
  // For example, 1750 rpm on type 0 gives segment 1 and fraction 128 of 256, halfway past point 1
  // at 1500. Values at or past the last point give segment 15 with fraction 0, and values at or
  // below 1000, -5 included, stop at segment 0 with fraction 0.
  for (const auto& c : cases) {
    MapAxisSet set;
    GetMapAxes(set, c.mapType);
    // Putting 99 in every output field shows that the finder overwrote the fields it owns.
    set.rpmSegment = set.rpmFraction = set.loadSegment = set.loadFraction = 99;
    (c.load ? set.currentLoad : set.currentRpm) = &c.value;
    if (c.load) {
      FindLoadAxisSegment(set);
      EXPECT_EQ(set.loadSegment, c.segment) << c.value;
      EXPECT_EQ(set.loadFraction, c.fraction) << c.value;
    } else {
      FindAxisSegment(set);
      EXPECT_EQ(set.rpmSegment, c.segment) << c.value;
      EXPECT_EQ(set.rpmFraction, c.fraction) << c.value;
    }
  }
  // With no live value set, FindAxisSegment still resets the segment to 0.
  MapAxisSet noValue;
  GetMapAxes(noValue, 0);
  noValue.rpmSegment = 7;
  FindAxisSegment(noValue);
  EXPECT_EQ(noValue.rpmSegment, 0);

  // 1000 + (1500 - 1000) × 128 / 256 = 1250, and 0.2 + 0.05 × 64 / 256 = 0.2125.
  EXPECT_DOUBLE_EQ(InterpolateAxis(1000, 1500, 128), 1250);
  EXPECT_DOUBLE_EQ(InterpolateAxis(0.2, 0.25, 64), 0.2125);
}
