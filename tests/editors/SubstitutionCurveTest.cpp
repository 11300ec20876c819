/*
 * Checks editing on the substitution curve's range, which runs from its first to its last selected
 * point: interpolation along the line through the two ends, drags and steps that stay within
 * 0..100, setting one value, the band drawn on the axis, hit testing, and conversion between
 * record bytes and curve values. EvenCurve sets each point's x to its index and takes the backup
 * last, so drags start from the values it was given.
 */
#include <gtest/gtest.h>

#include "editors/SubstitutionCurve.h"

namespace {

// Points at x = 0, 1, 2, ... with the given values from point 0 on.
SubstitutionCurve EvenCurve(std::initializer_list<double> values = {}) {
  SubstitutionCurve curve;
  for (int i = 0; i < kCurvePoints; ++i) curve.points[i].x = i;
  int i = 0;
  for (double value : values) curve.points[i++].y = value;
  // Taken after the values are set, because Drag works from the backup and not from the current
  // points.
  curve.TakeBackup();
  return curve;
}

}  // namespace

TEST(SubstitutionCurve, InterpolationLaysTheRangeOnTheLineThroughItsEnds) {
  SubstitutionCurve curve = EvenCurve({0, 0, 10, 40, 0, 0, 60, 5});
  curve.selected[2] = curve.selected[6] = true;
  ASSERT_TRUE(curve.Interpolate());
  EXPECT_DOUBLE_EQ(curve.points[3].y, 22.5);
  EXPECT_DOUBLE_EQ(curve.points[4].y, 35.0);
  EXPECT_DOUBLE_EQ(curve.points[5].y, 47.5);
  EXPECT_DOUBLE_EQ(curve.points[2].y, 10.0);
  EXPECT_DOUBLE_EQ(curve.points[6].y, 60.0);
  EXPECT_DOUBLE_EQ(curve.points[7].y, 5.0);  // outside the range
  EXPECT_EQ(ByteOfCurveValue(curve.points[3].y), 22);
  EXPECT_EQ(ByteOfCurveValue(curve.points[5].y), 47);
}

TEST(SubstitutionCurve, InterpolationNeedsTwoEndsAtDifferentPlaces) {
  SubstitutionCurve single = EvenCurve({10, 20, 30});
  single.selected[1] = true;
  // A single selected point makes no range, so Interpolate refuses.
  EXPECT_FALSE(single.Interpolate());

  // Two axis points at one place would divide by zero.
  SubstitutionCurve sameX = EvenCurve({10, 20, 30});
  // Point 2 moves to x 0, so both ends share one x. Interpolate refuses and leaves point 1 at 20.
  sameX.points[2].x = sameX.points[0].x;
  sameX.selected[0] = sameX.selected[2] = true;
  EXPECT_FALSE(sameX.Interpolate());
  EXPECT_DOUBLE_EQ(sameX.points[1].y, 20.0);
}

// The range is points 3..7. Drag(10) gives 5→15, 50→60, 95→100 (clamped) and 30→40; point 8 lies
// outside the range and stays 0.
TEST(SubstitutionCurve, DragStepAndValueMoveTheWholeRangeWithinZeroToHundred) {
  SubstitutionCurve curve = EvenCurve({0, 0, 0, 5, 50, 95, 20, 30, 0});
  curve.selected[3] = curve.selected[7] = true;  // 4, 5 and 6 are inside the range, unflagged
  curve.Drag(10);
  EXPECT_DOUBLE_EQ(curve.points[3].y, 15);
  EXPECT_DOUBLE_EQ(curve.points[4].y, 60);
  EXPECT_DOUBLE_EQ(curve.points[5].y, 100);
  EXPECT_DOUBLE_EQ(curve.points[7].y, 40);
  EXPECT_DOUBLE_EQ(curve.points[8].y, 0);
  // Drag(-10) also starts from the backup: 95 - 10 = 85, and 5 - 10 = -5 clamps to 0.
  curve.Drag(-10);  // from the backup, not from where the drag was
  EXPECT_DOUBLE_EQ(curve.points[5].y, 85);
  EXPECT_DOUBLE_EQ(curve.points[3].y, 0);

  // Step starts from the current values: point 4 was 50 - 10 = 40 and becomes 37. Point 3 at 0
  // stays clamped at 0.
  curve.Step(-3);
  EXPECT_DOUBLE_EQ(curve.points[4].y, 37);
  EXPECT_DOUBLE_EQ(curve.points[3].y, 0);

  // 120 clamps to 100 in both the points and the backup. Mean counts only the range, because
  // points 0..2 are 0 and it still gives 100.
  curve.SetValue(120);
  for (int i = 3; i <= 7; ++i) {
    EXPECT_DOUBLE_EQ(curve.points[i].y, 100) << i;
    EXPECT_DOUBLE_EQ(curve.backup[i].y, 100) << i;
  }
  EXPECT_DOUBLE_EQ(curve.Mean(), 100);
}

TEST(SubstitutionCurve, RecordBytesAreClampedOnReadAndTruncatedOnWrite) {
  // Reading clamps a byte of 150 to 100. Writing truncates, so 99.99 becomes 99.
  EXPECT_DOUBLE_EQ(CurveValueOfByte(150), 100);
  EXPECT_DOUBLE_EQ(CurveValueOfByte(37), 37);
  EXPECT_EQ(ByteOfCurveValue(99.99), 99);
  EXPECT_EQ(ByteOfCurveValue(100), 100);
}

// Each band end lies halfway to the neighbouring unselected point: points 3..7 give 2.5..7.5. With
// no neighbour on a side, that end runs to the axis limit: point 0 gives 0.0 and point 15 gives
// the upper limit 20.
TEST(SubstitutionCurve, BandRunsHalfwayToTheNeighboursOrToTheAxisEnds) {
  const struct {
    int first, last;
    double from, to;
  } cases[] = {
      {-1, -1, 0.0, 0.0},  // nothing selected: both ends at the origin
      {3, 7, 2.5, 7.5},
      {0, 2, 0.0, 2.5},
      {14, 15, 13.5, 20.0},
  };
  for (const auto& c : cases) {
    SubstitutionCurve curve = EvenCurve();
    if (c.first >= 0) curve.selected[c.first] = curve.selected[c.last] = true;
    const auto band = curve.Band(0.0, 20.0);
    EXPECT_DOUBLE_EQ(band.first, c.from) << c.first;
    EXPECT_DOUBLE_EQ(band.second, c.to) << c.first;
  }
}

TEST(SubstitutionCurve, HitTestTakesTheFirstOrTheNearestInX) {
  SubstitutionCurve curve = EvenCurve({0, 10, 10, 10});
  // x tolerance 1.5 reaches points 1, 2 and 3 from x 2.2; y tolerance 5 keeps point 0 out.
  EXPECT_EQ(HitTestCurve(curve.points, {2.2, 12}, 1.5, 5, CurveHitRule::First), 1);
  EXPECT_EQ(HitTestCurve(curve.points, {2.2, 12}, 1.5, 5, CurveHitRule::NearestInX), 2);
  EXPECT_EQ(HitTestCurve(curve.points, {2.2, 30}, 1.5, 5, CurveHitRule::NearestInX), -1);
}
