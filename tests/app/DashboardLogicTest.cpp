// The dashboard's rules without widgets: cylinder rows and injector bits of two ECU units, the
// petrol bar colour, the switch picture, lambda layout, the correction steps and the OBD-II record.
#include <gtest/gtest.h>

#include "app/DashboardLogic.h"
#include "session/ObdStatus.h"

using namespace dash;

TEST(DashboardLogic, CylinderRowsAndInjectorBitsOfTwoUnits) {
  struct Case {
    int u1, u2;
    std::uint16_t gas1, gas2;
    // Expected: per row 5-8, the unit and the petrol word (the gas word is 4 further); 0 = blank.
    std::array<std::pair<int, int>, 4> rows5to8;
    std::array<bool, kInjectorFlags> gasCut;
  };
  const Case cases[] = {
      // Unit 2's cylinders 1-4 become rows 5-8; unit 1's bits above 3 are masked away.
      {4, 4, 0x00FF, 0x0005, {{{2, 16}, {2, 17}, {2, 18}, {2, 19}}}, {1, 1, 1, 1, 1, 0, 1, 0, 0, 0}},
      // Six and two: rows 5 and 6 from unit 1, rows 7 and 8 are unit 2's cylinders 1 and 2.
      {6, 2, 0xFFC1, 0x0003, {{{1, 24}, {1, 25}, {2, 16}, {2, 17}}}, {1, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
      // Eight on one unit: no masking, all rows from unit 1, bits 8 and 9 kept.
      {8, 0, 0x0381, 0x00FF, {{{1, 24}, {1, 25}, {1, 26}, {1, 27}}}, {1, 0, 0, 0, 0, 0, 0, 1, 1, 1}},
      // Three cylinders: only counts 4 and 6 mask; rows 5-8 are blank.
      {3, 0, 0x00F0, 0x0000, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0}},
      {4, 0, 0x00F0, 0x00FF, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "U1 " << c.u1 << " U2 " << c.u2);
    for (int row = 1; row <= 4; ++row) {
      const CylinderSource source = CylinderRowSource(row, c.u1, c.u1 + c.u2);
      EXPECT_EQ(source.unit, 1);
      EXPECT_EQ(source.petrolWord, 15 + row);
      EXPECT_EQ(source.gasWord, 19 + row);
    }
    for (int row = 5; row <= 8; ++row) {
      const CylinderSource source = CylinderRowSource(row, c.u1, c.u1 + c.u2);
      EXPECT_EQ(source.unit, c.rows5to8[std::size_t(row - 5)].first) << "row " << row;
      if (source.unit != 0) {
        EXPECT_EQ(source.petrolWord, c.rows5to8[std::size_t(row - 5)].second) << "row " << row;
        EXPECT_EQ(source.gasWord, source.petrolWord + 4) << "row " << row;
      }
    }
    // The petrol bits follow the same rule as the gas bits.
    const InjectorStates states = MergeInjectorBits(c.gas1, c.gas1, c.gas2, c.gas2, c.u1, c.u2);
    EXPECT_EQ(states.gasCut, c.gasCut);
    EXPECT_EQ(states.petrolOn, c.gasCut);
  }
  // Five cylinders on unit 1: rows 7 and 8 come from unit 2's words 16 and 17.
  EXPECT_EQ(CylinderRowSource(7, 5, 7).unit, 2);
  EXPECT_EQ(CylinderRowSource(7, 5, 7).petrolWord, 16);
  // Unit 2's bits pushed beyond bit 15 are lost, not wrapped.
  const InjectorStates high = MergeInjectorBits(0, 0, 0xFFFF, 0, 14, 2);
  EXPECT_EQ(high.gasCut, (std::array<bool, kInjectorFlags>{}));
  EXPECT_EQ(CylinderRowSource(0, 8, 8).unit, 0);
  EXPECT_EQ(CylinderRowSource(9, 8, 8).unit, 0);
  EXPECT_EQ(InjectorCode(1), 0x14);
  EXPECT_EQ(InjectorCode(6), 0x19);
  EXPECT_EQ(InjectorCode(8), 0x1B);
}

TEST(DashboardLogic, PetrolBarColour) {
  struct {
    double gas;
    bool petrolOn;
    int fuelMode;
    bool gasCut;
    plat::TColor colour;
  } cases[] = {
      {0.0, false, kFuelModeGas, false, kPetrolBarNormal},  // on gas, nothing cut: an idle row
      {0.0, true, kFuelModeGas, false, kPetrolBarRed},
      {0.0, false, kFuelModeGas, true, kPetrolBarRed},
      {0.0, false, kFuelModePetrol, false, kPetrolBarRed},
      {0.0, false, kFuelModePetrolWithLevel, false, kPetrolBarRed},
      {2.5, true, kFuelModePetrol, true, kPetrolBarNormal},  // gas flows: never red
  };
  for (const auto& c : cases)
    EXPECT_EQ(PetrolBarColor(c.gas, c.petrolOn, c.fuelMode, c.gasCut), c.colour)
        << c.gas << " " << c.petrolOn << " " << c.fuelMode << " " << c.gasCut;
}

TEST(DashboardLogic, SwitchPictureByFuelModeAndLevel) {
  using P = SwitchPicture;
  for (int level = -1; level <= 5; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(SwitchPictureFor(0, level), P::Petrol);  // the level does not matter on petrol
    const bool known = level >= 0 && level <= 4;
    EXPECT_EQ(SwitchPictureFor(1, level),
              known ? std::optional<P>(P(int(P::PetrolReserve) + level)) : std::nullopt);
    EXPECT_EQ(SwitchPictureFor(2, level),
              known ? std::optional<P>(P(int(P::GasReserve) + level)) : std::nullopt);
    EXPECT_EQ(SwitchPictureFor(3, level), std::nullopt);
    EXPECT_EQ(SwitchPictureFor(7, level), std::nullopt);
  }
  EXPECT_EQ(SwitchPictureFor(2, 4), P::GasQuarter4);
  EXPECT_EQ(SwitchPictureFor(1, 0), P::PetrolReserve);
}

TEST(DashboardLogic, StatusWordLambdaAndGasPressureLimits) {
  EXPECT_EQ(FuelMode(0x0084), 2);
  EXPECT_EQ(CylinderCount(0x0084), 4);
  EXPECT_EQ(WithCylinderCount(0xFFFF, 6), 0xFEDF);
  EXPECT_EQ(WithCylinderCount(0x00C4, 0), 0x0004);
  EXPECT_EQ(ErrorSet(-1, 0x0102), 0x0102FFFFu);

  struct {
    int type;
    LambdaSource source;
    const char* caption1;
    const char* caption2;
  } types[] = {
      {-1, LambdaSource::None, nullptr, nullptr},
      {0, LambdaSource::None, nullptr, nullptr},
      {1, LambdaSource::LambdaSensor, "Lambda 1", "Lambda 2"},
      {6, LambdaSource::LambdaSensor, "Lambda 1", "Lambda 2"},
      {7, LambdaSource::RailPressure, "Fuel Rail Pressure [%]", "Fuel Rail Pressure [%]"},
      {8, LambdaSource::ExhaustTemperature, "Exhaust Temperature [C]", "Exhaust Temperature [C]"},
      {9, LambdaSource::None, nullptr, nullptr},
  };
  for (const auto& t : types) {
    EXPECT_EQ(LambdaSourceOf(t.type), t.source) << t.type;
    EXPECT_STREQ(LambdaCaption(t.type, 1), t.caption1) << t.type;
    EXPECT_STREQ(LambdaCaption(t.type, 2), t.caption2) << t.type;
  }

  EXPECT_DOUBLE_EQ(GasPressureSectionEnd(-1, 0.2), 0.2);
  EXPECT_DOUBLE_EQ(GasPressureSectionEnd(-32768, 4.75), 4.75);
  EXPECT_DOUBLE_EQ(GasPressureSectionEnd(0, 0.2), 0.0);
  EXPECT_DOUBLE_EQ(GasPressureSectionEnd(1400, 0.2), 1.4);
}

TEST(DashboardLogic, CorrectionAndAddedTimeSteps) {
  struct {
    bool (*step)(std::int16_t&);
    std::int16_t from;
    std::int16_t to;  // equal to `from` when the limit stops the step
  } cases[] = {
      {IncreaseAddedTimeStep, 20, 50},      {IncreaseAddedTimeStep, 4999, 5000},
      {IncreaseAddedTimeStep, 5000, 5000},  {IncreaseAddedTimeStep, 5049, 5049},
      {IncreaseAddedTimeStep, -520, -450},  {DecreaseAddedTimeStep, -499, -500},
      {DecreaseAddedTimeStep, -500, -500},  {DecreaseAddedTimeStep, 120, 50},
      {DecreaseAddedTimeStep, 5049, 4950},  {IncreaseCorrectionStep, 1990, 2000},
      {IncreaseCorrectionStep, 2000, 2000}, {IncreaseCorrectionStep, 1995, 2005},
      {DecreaseCorrectionStep, -500, -500}, {DecreaseCorrectionStep, -495, -505},
      {DecreaseCorrectionStep, 15, 5},
  };
  for (const auto& c : cases) {
    std::int16_t item = c.from;
    EXPECT_EQ(c.step(item), c.from != c.to) << c.from;
    EXPECT_EQ(item, c.to) << c.from;
  }
  EXPECT_EQ(CorrectionPercent(15), 1);
  EXPECT_EQ(CorrectionPercent(-15), -1);
}

TEST(ObdStatusRecord, FieldsTrimsCodesAndLambda) {
  obd::Record record{};
  record[0] = 13;  // protocol, little-endian
  record[2] = 1;   // CAN
  record[8] = 0x40;
  record[9] = 0x07;
  record[11] = 64;
  record[12] = 200;
  const std::uint16_t codes[] = {0x0133, 0xC100, 0x4ABC, 0x8001, 0x0000, 0x0420};
  for (std::size_t i = 0; i < std::size(codes); ++i) {
    record[20 + 2 * i] = std::uint8_t(codes[i]);
    record[21 + 2 * i] = std::uint8_t(codes[i] >> 8);
  }
  EXPECT_EQ(obd::ProtocolCode(record), 13);
  EXPECT_EQ(obd::ConnectionKind(record), obd::kConnectionCan);
  EXPECT_TRUE(obd::ClosedLoop(record));
  EXPECT_TRUE(obd::LoopStateValid(record));
  EXPECT_TRUE(obd::LongTermTrimValid(record));
  EXPECT_EQ(obd::LongTermTrim(record), 200);
  EXPECT_EQ(obd::TroubleCodes(record)[5], 0x0420);
  // Codes after the first 0 word are not listed.
  EXPECT_EQ(obd::TroubleCodeList(obd::TroubleCodes(record)), "P0133, U0100, C0ABC, B0001");
  EXPECT_EQ(obd::TroubleCodeList(obd::DtcList{}), "");

  for (auto [raw, percent] : {std::pair{0, -100}, {127, 0}, {128, 0}, {255, 99}, {64, -50}, {192, 50}})
    EXPECT_EQ(obd::TrimPercent(std::uint8_t(raw)), percent) << raw;

  EXPECT_EQ(obd::LambdaFromTrim(record), 1000);  // raw 64
  record[11] = 0;
  EXPECT_EQ(obd::LambdaFromTrim(record), 1500);
  record[11] = 255;
  EXPECT_EQ(obd::LambdaFromTrim(record), -492);
  record[9] = 0x05;  // short-term trim not valid
  EXPECT_EQ(obd::LambdaFromTrim(record), 500);
  record[9] = 0x07;
  record[0] = 0;  // no OBD-II data
  EXPECT_EQ(obd::LambdaFromTrim(record), 500);

  EXPECT_EQ(obd::ProtocolTextId(0), 4464);
  EXPECT_EQ(obd::ProtocolTextId(1), 4465);
  EXPECT_EQ(obd::ProtocolTextId(13), 4477);
  EXPECT_EQ(obd::ProtocolTextId(14), 4464);
  EXPECT_EQ(obd::ProtocolTextId(99), 4464);
}
