/*
 * Checks the two records kept in map page 1 of an EcuSession. The substitution curves start at
 * byte 0 with a check byte at 47, and the AFR learning settings start at byte 48 with a check that
 * covers byte 60. A record whose check fails reads as its defaults, and writing a record marks the
 * configuration unsaved and schedules the page to be sent. Correction cells of page 0 read as
 * signed percentages.
 */
#include <gtest/gtest.h>

#include "session/MapPageRecords.h"
#include "support/FakeMainWindow.h"
#include "support/FilledMapPage.h"

namespace {

class MapPageRecordsTest : public ::testing::Test {
 protected:
  MapPageRecordsTest() {
    // Every link-state query answers 2, for any channel.
    session.LinkStateSource = [](int) { return 2; };
  }

  FakeMainWindow mainWindow;
  EcuSession session{mainWindow};
};

}  // namespace

TEST_F(MapPageRecordsTest, AZeroPageFailsBothChecks) {
  // An all-zero page fails both checks, so the learning settings read as their defaults.
  EXPECT_EQ(ReadSubstitutionCurves(session), SubstitutionCurves{});
  EXPECT_EQ(ReadAfrLearningSettings(session), (AfrLearningSettings{0, 25, 12, 10, 50, 5}));
  // Bits 4-7 of the option byte survive a failed check.
  session.WriteMapByte(1, 48, 0xAF);
  EXPECT_EQ(ReadAfrLearningSettings(session), (AfrLearningSettings{0xA0, 25, 12, 10, 50, 5}));
}

TEST_F(MapPageRecordsTest, WrittenRecordsReadBackAndCarryTheirCheckBytes) {
  SubstitutionCurves curves{};
  for (std::size_t i = 0; i < curves.size(); ++i) curves[i] = static_cast<std::uint8_t>(10 + i);
  // Filling with 0xEE lets the test see which bytes the write clears and which it leaves.
  session.WriteMapPage(1, FilledMapPage(0xEE));
  WriteSubstitutionCurves(session, curves);
  const MapPage& page = session.WorkingMapPage(1);
  EXPECT_EQ(page[47], 0x94);  // Crc8 of 10, 11, 12, 13
  EXPECT_EQ(page[40], 0);     // bytes 32-46 cleared
  EXPECT_EQ(page[48], 0xEE);  // the learning block is not touched
  EXPECT_EQ(ReadSubstitutionCurves(session), curves);
  EXPECT_TRUE(session.ConfigUnsaved());
  // The page send is owed in 8 ticks.
  EXPECT_EQ(session.Debt(MapPageOwed(1)).dueInTicks, 8);

  // Only bytes 0-3 are covered by the check.
  session.WriteMapByte(1, 10, 0);
  curves[10] = 0;
  EXPECT_EQ(ReadSubstitutionCurves(session), curves);
  session.WriteMapByte(1, 2, 0);
  EXPECT_EQ(ReadSubstitutionCurves(session), SubstitutionCurves{});

  const AfrLearningSettings settings{0x0D, 30, 15, 8, 40, 3};
  WriteAfrLearningSettings(session, settings);
  EXPECT_EQ(ReadAfrLearningSettings(session), settings);
  EXPECT_EQ(page[62], 0);
  session.WriteMapByte(1, 60, 1);  // byte 60 is covered
  EXPECT_EQ(ReadAfrLearningSettings(session), (AfrLearningSettings{0, 25, 12, 10, 50, 5}));

  // Resetting returns all-zero curves and writes their check byte too, so they read back as valid.
  EXPECT_EQ(ResetSubstitutionCurves(session), SubstitutionCurves{});
  EXPECT_EQ(page[47], 0x59);  // Crc8 of four zero bytes
  EXPECT_EQ(ReadSubstitutionCurves(session), SubstitutionCurves{});
}

TEST_F(MapPageRecordsTest, CorrectionCellsReadAsPercentages) {
  const struct {
    std::uint8_t byte;
    std::int32_t percent;
  } cells[] = {{0, 0}, {127, 127}, {0x80, 128}, {200, 200}, {0xC9, 200}, {235, 200}, {0xEC, -20}, {0xFF, -1}};
  // Bytes 0 to 200 read as themselves and 201 to 235 are capped at 200. Bytes from 236 up read as
  // signed bytes, so 0xEC is -20.
  for (const auto& cell : cells) {
    // Cells lie at 16 × load point + RPM point.
    session.WriteMapByte(0, 16 * 3 + 5, cell.byte);  // RPM point 5, load point 3
    EXPECT_EQ(GetCorrectionCell(session, 5, 3), cell.percent) << int(cell.byte);
  }
  session.WriteMapPage(0, FilledMapPage(50));
  // Any index outside 0..15 reads 0, even on a page of 50s.
  for (auto [i, j] : {std::pair{16, 0}, {-1, 0}, {0, 16}, {0, -1}})
    EXPECT_EQ(GetCorrectionCell(session, i, j), 0);
}
