/*
 * Checks the plain conversions that turn raw signed 16-bit link words into readings. These cover
 * milli-scaling, a 32-bit pulse count built from two words, a 64-bit odometer in millionths, and
 * per-injector bytes. They also cover the injection-type text chosen by firmware and status bits,
 * which unit and slot feed each injector pair, and the angle and time halves of an injection word.
 * Every test is a small table or a few expectations and shares no state.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "diagnosis/DiagnosisReadings.h"
#include "diagnosis/InjectionAngles.h"

using namespace diag;

TEST(DiagnosisReadingsTest, WordsScaleAsSignedValues) {
  // 0xFFFF as int16_t is -1, so the word is read as signed: -1 / 1000 = -0.001.
  EXPECT_DOUBLE_EQ(Milli(std::int16_t(0xFFFF)), -0.001);
  EXPECT_DOUBLE_EQ(Milli(13800), 13.8);
  // The high half counts: a count past 0xFFFF is never 65,536 too low.
  EXPECT_EQ(PulseCount(0x0002, 0x0001), 0x10002);
  // The low word is taken unsigned even though it arrives as int16_t: 0xFFFF with a zero high word
  // is 65,535, not -1.
  EXPECT_EQ(PulseCount(std::int16_t(0xFFFF), 0), 0xFFFF);
  // With both halves all ones the 32-bit result is signed as a whole, so it reads -1.
  EXPECT_EQ(PulseCount(std::int16_t(0xFFFF), std::int16_t(0xFFFF)), -1);
}

TEST(DiagnosisReadingsTest, OdometerIsUnsignedSixtyFourBitsInMillionths) {
  // Words run low first: 0x000F4240 is 1,000,000 millionths, which is 1.0.
  const std::array<std::int16_t, 4> million{0x4240, 0x000F, 0, 0};
  EXPECT_DOUBLE_EQ(Odometer(million), 1.0);
  const std::array<std::int16_t, 4> high{0, 0, 0, 0x0001};  // 2^48
  EXPECT_DOUBLE_EQ(Odometer(high), 281474976.710656);
  // A lone low word of 0xFFFF counts as 65,535 millionths, not as a negative value.
  const std::array<std::int16_t, 4> top{std::int16_t(0xFFFF), 0, 0, 0};
  EXPECT_DOUBLE_EQ(Odometer(top), 0.065535);
}

TEST(DiagnosisReadingsTest, InjectorPairsShareOneWordHighByteFirst) {
  // true picks the high byte: 0xFF is 255 counts at 0.2 each, giving 51.0, and the empty low byte
  // reads 0.
  EXPECT_DOUBLE_EQ(InjectorReading(std::int16_t(0xFF00), true), 51.0);
  EXPECT_DOUBLE_EQ(InjectorReading(std::int16_t(0xFF00), false), 0.0);
  // 0x0105 splits into a high byte of 1 (0.2) and a low byte of 5 (1.0).
  EXPECT_DOUBLE_EQ(InjectorReading(0x0105, true), 0.2);
  EXPECT_DOUBLE_EQ(InjectorReading(0x0105, false), 1.0);
}

TEST(DiagnosisReadingsTest, InjectionTypeFromStatusBitsOnNewerFirmware) {
  struct Case {
    std::uint32_t firmware;
    std::uint16_t status;
    std::optional<std::string> text;
  };
  // From firmware 0x151, the top two status bits choose the text: 00 "SEC.", 01 "S.S.", 10 "F.G.",
  // 11 none. On 0x150 the bits are ignored and a single space comes back.
  const Case cases[] = {
      {0x151, 0x0000, "SEC."},       {0x379, 0x4000, "S.S."}, {0x379, 0x8000, "F.G."},
      {0x379, 0xC000, std::nullopt}, {0x150, 0x4000, " "},    {0x150, 0xC000, " "},
  };
  for (const Case& c : cases) {
    const auto text = InjectionTypeText(c.firmware, c.status);
    // The result is tested and dereferenced, then wrapped so it compares with the expected
    // optional; on failure firmware and status print in hex.
    EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, c.text)
        << std::hex << c.firmware << " " << c.status;
  }
}

TEST(DiagnosisReadingsTest, InjectorPairsComeFromTheUnitThatDrivesThem) {
  struct Case {
    int total;
    int unit1;
    std::array<InjectorPairSource, 4> pairs;
  };
  // Each pair is {unit, slot}, with {} where the pair does not exist. Pairs past unit 1's share
  // (unit1 / 2) restart at slot 0 on unit 2, and pairs past total / 2 stay empty.
  const Case cases[] = {
      {4, 4, {{{1, 0}, {1, 1}, {}, {}}}},          // one four-cylinder unit
      {6, 6, {{{1, 0}, {1, 1}, {1, 2}, {}}}},      // six on unit 1
      {8, 4, {{{1, 0}, {1, 1}, {2, 0}, {2, 1}}}},  // four and four
      {8, 6, {{{1, 0}, {1, 1}, {1, 2}, {2, 0}}}},  // six and two
      {8, 8, {{{1, 0}, {1, 1}, {1, 2}, {1, 3}}}},  // eight on unit 1
      {6, 4, {{{1, 0}, {1, 1}, {2, 0}, {}}}},      // four and two
  };
  for (const Case& c : cases)
    for (int pair = 0; pair < 4; ++pair)
      EXPECT_EQ(PairSource(pair, c.total, c.unit1), c.pairs[std::size_t(pair)])
          << c.total << " cylinders, " << c.unit1 << " on unit 1, pair " << pair;
}

TEST(InjectionAnglesTest, HighByteIsTheAngleLowByteTheTime) {
  struct Case {
    std::uint16_t word;
    int angle;
    double time;
  };
  // The high byte gives the angle at 720 / 256 degrees per count, truncated: 0x80 is 360, and 0xFF
  // is 717.1875, which reads 717. The low byte gives tenths of a unit: 0x32 is 5.0.
  for (const Case& c :
       {Case{0x8032, 360, 5.0}, Case{0xFFFF, 717, 25.5}, Case{0x0001, 0, 0.1}, Case{0x0100, 2, 0.0}}) {
    EXPECT_EQ(angles::AngleOf(std::int16_t(c.word)), c.angle) << std::hex << c.word;
    EXPECT_DOUBLE_EQ(angles::TimeOf(std::int16_t(c.word)), c.time) << std::hex << c.word;
  }
}
