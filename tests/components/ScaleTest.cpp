// The X scales: the TPS table and its mappings, the logarithmic and linear fractions and their
// inverses, and the lowest-set-bit function of bits mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/ChartScales.h"

using namespace chart;

// Checks twenty-two listed entries exactly, then the shape of the whole table from entry 0 to
// entry 1000: it must rise strictly, and no step may be larger than the step before it, so the
// curve only flattens toward 1000.
TEST(TpsTable, KeepsTheDefiningRowsAndRisesStrictlyWithShrinkingSteps) {
  const struct {
    int i;
    double t;
  } rows[] = {{0, 0.0},           {1, 17.4301793},    {2, 25.1867352},    {3, 31.3517214},
              {4, 36.6928333},    {5, 41.5074282},    {10, 61.3830329},   {20, 92.1692417},
              {50, 162.4786772},  {100, 256.0529951}, {200, 411.8826537}, {300, 545.5737392},
              {400, 662.3222225}, {500, 762.8535414}, {600, 846.7000191}, {700, 913.0595024},
              {800, 961.1258854}, {900, 990.2457361}, {950, 997.559277},  {990, 999.9023785},
              {999, 999.9990279}, {1000, 1000.0}};
  // EXPECT_EQ, not a tolerance: each listed value must be stored exactly as written.
  for (auto row : rows) EXPECT_EQ(TablaEscalaTPS[row.i], row.t) << "row " << row.i;

  for (int i = 0; i < 1000; ++i) ASSERT_GT(TablaEscalaTPS[i + 1], TablaEscalaTPS[i]) << "step " << i;
  for (int i = 1; i < 1000; ++i) {
    double before = TablaEscalaTPS[i] - TablaEscalaTPS[i - 1];
    double after = TablaEscalaTPS[i + 1] - TablaEscalaTPS[i];
    // The 1e-12 slack absorbs rounding in the subtractions. For example, step 1 is 17.43 and step
    // 2 is 25.19 - 17.43 = 7.76, which passes.
    ASSERT_LE(after, before + 1e-12) << "bend at " << i;
  }
  // The shape the scale is known by.
  EXPECT_NEAR(TablaEscalaTPS[4] / TablaEscalaTPS[1], 2.1, 0.01);
  // Entry 16 is not in the listed rows, so only the ratio to entry 1 pins it.
  EXPECT_NEAR(TablaEscalaTPS[16] / TablaEscalaTPS[1], 4.6, 0.05);
  // Near the top, the gap to 1000 must grow with the square of the distance from entry 1000. At
  // 950 that is 0.000977 * 2500 = 2.4425, and the table gives 1000 - 997.559277 = 2.440723.
  EXPECT_NEAR(1000 - TablaEscalaTPS[950], 0.000977 * 50 * 50, 0.01);
}

// Whole numbers return table entries. A fraction interpolates between neighbours, so 0.5 gives
// half of entry 1. Values below 0 or above 1000 pass through unchanged, and NaN stays NaN.
TEST(TpsScale, MapsAndInvertsOnTheThousandScale) {
  EXPECT_EQ(EscalaTPS(0), 0.0);
  EXPECT_EQ(EscalaTPS(1), 17.4301793);
  EXPECT_EQ(EscalaTPS(500), 762.8535414);
  EXPECT_EQ(EscalaTPS(1000), 1000.0);
  EXPECT_DOUBLE_EQ(EscalaTPS(0.5), 8.71508965);
  EXPECT_EQ(EscalaTPS(-3), -3.0);
  EXPECT_EQ(EscalaTPS(1500), 1500.0);
  EXPECT_TRUE(std::isnan(EscalaTPS(std::numeric_limits<double>::quiet_NaN())));

  EXPECT_DOUBLE_EQ(EscalaTPSInversa(17.4301793), 1.0);
  EXPECT_DOUBLE_EQ(EscalaTPSInversa(1000), 1000.0);
  EXPECT_DOUBLE_EQ(EscalaTPSInversa(TablaEscalaTPS[200]), 200.0);  // on an entry: the interval ending there
  EXPECT_EQ(EscalaTPSInversa(-2), -2.0);
  EXPECT_EQ(EscalaTPSInversa(1200), 1200.0);
  // Adding 0.37 repeatedly lands between entries, so the round trip is tested on interpolated
  // values too.
  for (double t = 0; t <= 1000; t += 0.37) ASSERT_NEAR(EscalaTPSInversa(EscalaTPS(t)), t, 1e-9) << t;
}

TEST(TpsScale, AxisMappingsClampToTheAxis) {
  // x 10 is a tenth of the axis 0..100, so it takes entry 100 (256.0529951) scaled back to the
  // axis: 25.60529951.
  EXPECT_NEAR(TpsXFromX(10, 0, 100), 25.60529951, 1e-9);
  EXPECT_NEAR(TpsXFromX(50, 0, 100), 76.28535414, 1e-9);
  EXPECT_NEAR(XFromTpsX(25.60529951, 0, 100), 10, 1e-9);
  EXPECT_NEAR(XFromTpsX(76.28535414, 0, 100), 50, 1e-9);
  EXPECT_EQ(TpsXFromX(-5, 0, 100), 0.0);
  EXPECT_EQ(TpsXFromX(120, 0, 100), 100.0);
  EXPECT_EQ(XFromTpsX(-5, 0, 100), 0.0);
  // A reversed axis: the origin for every x below it, the end for every other x.
  EXPECT_EQ(TpsXFromX(50, 100, 0), 100.0);
  // 150 is not below the origin 100, so it gets the end, 0.
  EXPECT_EQ(TpsXFromX(150, 100, 0), 0.0);
}

TEST(XScaleMapping, LogarithmicAxisSpansWholeDecadesEndingAtTheEnd) {
  // With these arguments the axis covers the three decades from 1 to 1000, so each decade takes a
  // third.
  XScale log{0, 1000, 30, XScaleKind::Logarithmic};
  EXPECT_NEAR(log.Fraction(1), 0.0, 1e-12);
  EXPECT_NEAR(log.Fraction(10), 1.0 / 3, 1e-12);
  EXPECT_NEAR(log.Fraction(100), 2.0 / 3, 1e-12);
  EXPECT_NEAR(log.Fraction(1000), 1.0, 1e-12);
  // Zero and negative x have no logarithm and yield the -1 sentinel. Position returns that -1
  // unscaled rather than multiplying it by the width.
  EXPECT_EQ(log.Fraction(0), -1.0);
  EXPECT_EQ(log.Fraction(-5), -1.0);
  EXPECT_EQ(log.Position(0, 300), -1.0);
  EXPECT_NEAR(log.Position(10, 300), 100, 1e-9);
  EXPECT_NEAR(log.ValueAt(0, 300), 1, 1e-9);  // the left edge is origin + span / 10^decades
  EXPECT_NEAR(log.ValueAt(150, 300), std::pow(10.0, 1.5), 1e-9);
  EXPECT_NEAR(log.ValueAt(300, 300), 1000, 1e-9);

  XScale linear{-10, 10, 10, XScaleKind::Linear};
  // 0 is the middle of -10..10, so it falls at half of 368. Pixel 92 is a quarter across: -10 + 20
  // * 0.25 = -5.
  EXPECT_DOUBLE_EQ(linear.Position(0, 368), 184);
  EXPECT_DOUBLE_EQ(linear.ValueAt(92, 368), -5);
  XScale tps{0, 100, 10, XScaleKind::Tps};
  EXPECT_NEAR(tps.Position(10, 1000), 256.0529951, 1e-9);
  EXPECT_NEAR(tps.ValueAt(256.0529951, 1000), 10, 1e-9);
  EXPECT_EQ(tps.Position(200, 1000), 1000);  // clamped to the end: at the right edge
}

// The integer part is taken toward zero, so 12.7 acts as 12 and -4 as 4. Zero, infinity and NaN
// give 0, the same as 1. Values past 32 bits still work: 3e9 = 3 * 2^9 * 5^9 gives 9, and 1e20
// gives 20.
TEST(BitsMode, LowestSetBitOfTheIntegerPart) {
  const struct {
    double v;
    double bit;
  } cases[] = {{0, 0},
               {1, 0},
               {8, 3},
               {12, 2},
               {12.7, 2},
               {7.9, 0},
               {-4, 2},
               {-1, 0},
               {0.5, 0},
               {2147483648.0, 31},
               {3e9, 9},
               {-2147483648.0, 31},
               {1e20, 20},
               {std::numeric_limits<double>::infinity(), 0},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (auto c : cases) EXPECT_EQ(LowestSetBit(c.v), c.bit) << c.v;
}
