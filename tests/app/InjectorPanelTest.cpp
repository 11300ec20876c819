// The cylinder injector panel on a scripted link: which unit's words each row shows, the cut and
// petrol flags, the petrol bar colour, and the frames the bar clicks send.
#include <gtest/gtest.h>

#include "app/DashboardFixture.h"
#include "components/ThermometerBar.h"
#include "components/spSkinGEdit.h"

namespace {

// Petrol times 1000 + 100 * unit + word, gas times the same: every row's source is recognisable.
void FillTimes(DashboardRig& rig) {
  for (int word = 16; word <= 31; ++word) {
    rig.link.vid[std::size_t(word)] = std::int16_t(1100 + word * 10);
    rig.link.secondVid[std::size_t(word)] = std::int16_t(1200 + word * 10);
  }
}

double Expected(int unit, int word) {
  return ((unit == 1 ? 1100 : 1200) + word * 10) * 0.001;
}

}  // namespace

TEST(InjectorPanel, RowsShowTheWordsOfTheUnitThatRunsTheCylinder) {
  struct Case {
    int u1, u2;
    std::array<std::pair<int, int>, 8> rows;  // unit and petrol word; unit 0: blank
  };
  const Case cases[] = {
      {4, 4, {{{1, 16}, {1, 17}, {1, 18}, {1, 19}, {2, 16}, {2, 17}, {2, 18}, {2, 19}}}},
      {6, 2, {{{1, 16}, {1, 17}, {1, 18}, {1, 19}, {1, 24}, {1, 25}, {2, 16}, {2, 17}}}},
      {8, 0, {{{1, 16}, {1, 17}, {1, 18}, {1, 19}, {1, 24}, {1, 25}, {1, 26}, {1, 27}}}},
      {3, 0, {{{1, 16}, {1, 17}, {1, 18}, {1, 19}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u1 << "/" << c.u2);
    DashboardRig rig;
    FillTimes(rig);
    rig.TwoEcusOnGas(c.u1, c.u2);
    InjectorPanel& d = rig.board->Injectors();
    rig.Tick();
    for (std::size_t i = 0; i < 8; ++i) {
      const auto [unit, word] = c.rows[i];
      if (unit == 0) {
        EXPECT_EQ(d.GETINn[i]->Text(), "") << "row " << i + 1;
        EXPECT_EQ(d.GETIGn[i]->Text(), "") << "row " << i + 1;
        EXPECT_EQ(d.SGTIGn[i]->Position(), d.SGTIGn[i]->PositionMin());
        continue;
      }
      EXPECT_DOUBLE_EQ(d.GETINn[i]->Variable.GetReal(), Expected(unit, word)) << "row " << i + 1;
      EXPECT_DOUBLE_EQ(d.SGTINn[i]->Position(), Expected(unit, word)) << "row " << i + 1;
      EXPECT_DOUBLE_EQ(d.GETIGn[i]->Variable.GetReal(), Expected(unit, word + 4)) << "row " << i + 1;
      EXPECT_DOUBLE_EQ(d.SGTIGn[i]->Position(), Expected(unit, word + 4)) << "row " << i + 1;
    }
  }
}

TEST(InjectorPanel, FlagsOfBothUnitsAndPetrolBarColours) {
  DashboardRig rig;
  InjectorPanel& d = rig.board->Injectors();
  auto& link = rig.link;
  rig.TwoEcusOnGas(4, 4);
  link.vid[10] = 0x00F2;        // cylinder 2 cut; bits above 3 are not unit 1's
  link.vid[11] = 0x0001;        // cylinder 1 on petrol
  link.secondVid[10] = 0x0002;  // unit 2's cylinder 2 (row 6) cut
  for (int word = 20; word <= 23; ++word) link.vid[std::size_t(word)] = 2000;
  link.vid[20] = 0;  // row 1 injects no gas (it is on petrol)
  link.vid[21] = 0;  // row 2 neither (cut)
  link.secondVid[20] = 2000;
  rig.Tick();

  const std::array<bool, 10> cut{false, true, false, false, false, true, false, false, false, false};
  const std::array<bool, 10> petrol{true, false, false, false, false, false, false, false, false, false};
  EXPECT_EQ(d.GasInjectorCut, cut);
  EXPECT_EQ(d.PetrolInjectorOn, petrol);
  // On gas: red only where no gas flows and the cylinder is on petrol or cut; rows without gas
  // time otherwise stay grey-green (row 8: unit 2 reports no time).
  EXPECT_EQ(d.SGTINn[0]->IndicatorColor(), dash::kPetrolBarRed);
  EXPECT_EQ(d.SGTINn[1]->IndicatorColor(), dash::kPetrolBarRed);
  EXPECT_EQ(d.SGTINn[2]->IndicatorColor(), dash::kPetrolBarNormal);
  EXPECT_EQ(d.SGTINn[4]->IndicatorColor(), dash::kPetrolBarNormal);
  EXPECT_EQ(d.SGTINn[5]->IndicatorColor(), dash::kPetrolBarRed);
  EXPECT_EQ(d.SGTINn[7]->IndicatorColor(), dash::kPetrolBarNormal);

  // On petrol every row without gas time is red.
  link.vid[4] = FakeLink::Status(0, 4);
  rig.Tick();
  EXPECT_EQ(d.SGTINn[7]->IndicatorColor(), dash::kPetrolBarRed);
  EXPECT_EQ(d.SGTINn[2]->IndicatorColor(), dash::kPetrolBarNormal);

  // Blanking clears the flags and leaves the colours.
  rig.board->ClearDashboard();
  EXPECT_EQ(d.GasInjectorCut, (std::array<bool, 10>{}));
  EXPECT_EQ(d.PetrolInjectorOn, (std::array<bool, 10>{}));
  EXPECT_EQ(d.SGTINn[7]->IndicatorColor(), dash::kPetrolBarRed);
}

TEST(InjectorPanel, BarClicksSendInjectorCommandsToTheFirstEcu) {
  DashboardRig rig;
  InjectorPanel& d = rig.board->Injectors();
  auto& link = rig.link;
  rig.TwoEcusOnGas(4, 4);
  rig.Tick();

  const auto frame = [](std::uint8_t code, std::uint8_t injector) {
    return std::pair<int, EcuCommandFrame>{0, EcuCommandFrame{code, injector, 0, 0, 0, 0, 0, 0}};
  };
  // Gas bar of row 3: cut; clicked again before the ECU reported it: restore.
  d.SGTIGn[2]->OnClick(d.SGTIGn[2]);
  d.GasBarClick(3);
  // The ECU reports row 3 cut: the next click restores it.
  link.vid[10] = 0x0004;
  rig.Tick();
  d.GasBarClick(3);
  // Row 3 on petrol: a gas bar click brings it back from petrol and leaves the cut flag alone.
  link.vid[11] = 0x0004;
  rig.Tick();
  d.GasBarClick(3);
  EXPECT_FALSE(d.PetrolInjectorOn[2]);
  EXPECT_TRUE(d.GasInjectorCut[2]);
  // Petrol bar of row 1: to petrol; row 6 shows unit 2's cylinder 2 and still names 0x19.
  d.SGTINn[0]->OnClick(d.SGTINn[0]);
  d.PetrolBarClick(6);
  d.PetrolBarClick(6);
  const std::vector<std::pair<int, EcuCommandFrame>> expected{
      frame(0x03, 0x16), frame(0x04, 0x16), frame(0x04, 0x16), frame(0x0E, 0x16),
      frame(0x0D, 0x14), frame(0x0D, 0x19), frame(0x0E, 0x19)};
  EXPECT_EQ(link.sent, expected);
  // The flags a click set are replaced by what the ECU reports.
  link.vid[10] = 0;
  link.vid[11] = 0;
  rig.Tick();
  EXPECT_FALSE(d.PetrolInjectorOn[5]);
  EXPECT_FALSE(d.GasInjectorCut[2]);
}
