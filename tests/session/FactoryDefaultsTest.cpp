/*
 * Checks the factory default tables and the sanitising of CNF and CNF2 words, which depend on the
 * platform and firmware passed to IdentifyEcu. The fixture's link reports linkState on channel 0
 * and 0 on every other channel, so a test goes off line by changing linkState. With builds an
 * expected table from a copy, so each case lists only the items that differ from the generic
 * tables. The sanitisers return whether they changed a word and leave scheduling to the caller.
 * ApplyFactoryDefaults and NormalizePwmPercentages mark the session unsaved and arm the sends
 * themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "session/ConfigSend.h"
#include "session/FactoryDefaults.h"
#include "support/FakeMainWindow.h"
#include "support/FilledMapPage.h"

namespace {

using Items = std::map<int, std::int16_t>;

class FactoryDefaultsTest : public ::testing::Test {
 protected:
  FactoryDefaultsTest() {
    session.LinkStateSource = [this](int channel) { return channel == 0 ? linkState : 0; };
  }

  // A working configuration as an ECU might hold it: the generic tables.
  void LoadGeneric() {
    session.WriteCnf(kGenericFactoryCnf);
    session.WriteCnf2(kGenericFactoryCnf2);
  }

  int linkState = 2;
  FakeMainWindow mainWindow;
  EcuSession session{mainWindow};
};

// The table arrives by value, so the constants passed in are never altered.
template <typename Table>
Table With(Table table, const Items& items) {
  for (const auto& [item, value] : items) table[item] = value;
  return table;
}

}  // namespace

// Platforms outside every group, such as 0, 0x21, 0x16, -3 and 300, get the generic tables. 0x13
// and 0x19 get the alternate CNF items and keep pages 1 and 2. 0x1A, 0x1C, 0x27 and 0x3C change
// both blocks. 0x23, 0x35 and 0x38 change CNF only. Page 0 is cleared in every case.
TEST_F(FactoryDefaultsTest, ApplyPicksTheTablesAndPagesOfThePlatform) {
  const Items group = {{9, 30}, {10, 70}, {14, 2}, {26, 1}, {64, 3}, {66, 2500}, {68, 150}};
  const Items alternate = {{11, 8}, {17, 7}, {18, 8}, {26, 3}};
  const Items id = {{11, 8}, {17, 6}, {18, 7}, {20, 5}};
  const Items id2 = {{2, 1250}, {3, 625},  {16, 0},   {17, 1000}, {18, 150}, {19, 8800},
                     {44, 1},   {45, 100}, {46, 122}, {47, 500},  {58, 0}};
  struct Case {
    std::int32_t platform;
    Items cnfChanges;
    Items cnf2Changes;
    bool clearsPages1And2;
  };
  const Case cases[] = {
      {0, {}, {}, true},       {0x19, alternate, {}, false}, {0x13, alternate, {}, false},
      {0x1A, id, id2, true},   {0x1C, id, id2, true},        {0x27, id, id2, true},
      {0x3C, id, id2, true},   {0x23, group, {}, true},      {0x35, group, {}, true},
      {0x38, group, {}, true}, {0x21, {}, {}, true},         {0x16, {}, {}, true},
      {-3, {}, {}, true},      {300, {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform);
    FakeMainWindow window;
    EcuSession fresh(window);
    fresh.LinkStateSource = [](int) { return 2; };
    fresh.IdentifyEcu(c.platform, fresh.FirmwareVersion());
    CnfBlock cnf;
    cnf.fill(-7);
    // CNF is filled with -7 and every page with 0x55 first, so any word or page the defaults skip
    // shows up in the comparison.
    fresh.WriteCnf(cnf);
    for (int page = 0; page < kMapPages; ++page) fresh.WriteMapPage(page, FilledMapPage(0x55));

    ApplyFactoryDefaults(fresh);

    EXPECT_EQ(fresh.WorkingCnf(), With(kGenericFactoryCnf, c.cnfChanges));
    EXPECT_EQ(fresh.WorkingCnf2(), With(kGenericFactoryCnf2, c.cnf2Changes));
    EXPECT_EQ(fresh.WorkingMapPage(0), MapPage{});
    const std::uint8_t kept = c.clearsPages1And2 ? 0 : 0x55;
    for (int page : {1, 2})
      EXPECT_TRUE(std::all_of(fresh.WorkingMapPage(page).begin(), fresh.WorkingMapPage(page).end(),
                              [&](std::uint8_t b) { return b == kept; }));
    // Configuration and all three pages are scheduled, also pages left as they were.
    EXPECT_TRUE(fresh.ConfigUnsaved());
    EXPECT_EQ(fresh.Debt(OwedBlock::Configuration).dueInTicks, 8);
    for (int page = 0; page < kMapPages; ++page) EXPECT_EQ(fresh.Debt(MapPageOwed(page)).dueInTicks, 8);
  }
}

// Link state 1 marks the session unsaved and shows the panel text but arms no send.
TEST_F(FactoryDefaultsTest, ApplyWhileOffLineOnlyMarksUnsaved) {
  linkState = 1;
  ApplyFactoryDefaults(session);
  EXPECT_TRUE(session.ConfigUnsaved());
  EXPECT_EQ(mainWindow.panel(StatusPanel::SPConfiguracionModificada), "Settings Not Saved");
  EXPECT_EQ(session.Debt(OwedBlock::Configuration).dueInTicks, 0);
  for (int page = 0; page < kMapPages; ++page) EXPECT_EQ(session.Debt(MapPageOwed(page)).dueInTicks, 0);
}

TEST_F(FactoryDefaultsTest, SanitizeConfigurationClampsAndClears) {
  struct Case {
    const char* name;
    std::int32_t platform;
    std::uint32_t firmware;
    Items before;
    Items after;  // the changed items; no other changes
  };
  // PWM pairs 20/30 and 15/85 become 40/60, while 30/70, 36/64 and 16/44 stay; with 40 already in
  // word 9, only word 10 becomes 60. Word 7 is held to 1200..7000, and -20536 (45000 as an
  // unsigned word) rises to 1200. Word 6 is held to 200..4000. On platform 0x35, firmware 0x436
  // and 0x437 clear words 79, 70 and 71, and 0x438 and 0x444 clear only 79 and 70. Firmware 0x445
  // and other platforms change nothing.
  const Case cases[] = {
      {"pwm sum below 60", 0, 0x379, {{9, 20}, {10, 30}}, {{9, 40}, {10, 60}}},
      {"pwm sum 100", 0, 0x379, {{9, 30}, {10, 70}}, {}},
      {"pwm 36/64", 0, 0x379, {{9, 36}, {10, 64}}, {}},
      {"pwm at both limits", 0, 0x379, {{9, 16}, {10, 44}}, {}},
      {"pwm one below 16", 0, 0x379, {{9, 15}, {10, 85}}, {{9, 40}, {10, 60}}},
      {"pwm half already right", 0, 0x379, {{9, 40}, {10, 5}}, {{10, 60}}},
      {"full opening too long", 0, 0x379, {{7, 9000}}, {{7, 7000}}},
      {"full opening too short", 0, 0x379, {{7, 1199}}, {{7, 1200}}},
      {"full opening above 32767 is negative", 0, 0x379, {{7, -20536}}, {{7, 1200}}},
      {"full opening at its limits", 0, 0x379, {{7, 7000}, {6, 4000}}, {}},
      {"minimum time zero", 0, 0x379, {{6, 0}}, {{6, 200}}},
      {"minimum time too long", 0, 0x379, {{6, 4001}}, {{6, 4000}}},
      {"0x35 fw 0x436 clears 79, 70, 71",
       0x35,
       0x436,
       {{79, 0x1234}, {71, 9}, {70, 3}},
       {{79, 0}, {71, 0}, {70, 0}}},
      {"0x35 fw 0x437 as 0x436", 0x35, 0x437, {{79, 0x1234}, {71, 9}, {70, 3}}, {{79, 0}, {71, 0}, {70, 0}}},
      {"0x35 fw 0x438 keeps 71", 0x35, 0x438, {{79, 0x1234}, {71, 9}, {70, 3}}, {{79, 0}, {70, 0}}},
      {"0x35 fw 0x444 clears 79 and 70", 0x35, 0x444, {{79, 0x1234}, {71, 9}, {70, 3}}, {{79, 0}, {70, 0}}},
      {"0x35 fw 0x445 unchanged", 0x35, 0x445, {{79, 0x1234}, {71, 9}, {70, 3}}, {}},
      {"other platform unchanged", 0x36, 0x436, {{79, 0x1234}, {71, 9}, {70, 3}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadGeneric();
    session.WriteWord(ConfigBlock::Cnf, 79, 0);  // the platform-0x35 cases set what they need
    session.IdentifyEcu(c.platform, c.firmware);
    for (const auto& [item, value] : c.before) session.WriteWord(ConfigBlock::Cnf, item, value);
    // The expected table is the session's CNF after the case's writes, with only the listed items
    // replaced.
    const auto expected = With(session.WorkingCnf(), c.after);

    // The result is true exactly when the case lists a changed item.
    EXPECT_EQ(SanitizeConfiguration(session), !c.after.empty());
    EXPECT_EQ(session.WorkingCnf(), expected);
  }
  EXPECT_FALSE(session.ConfigUnsaved());  // the caller schedules the send
}

// Only platform 0x35 at firmware 0x44F clears items 26, 27, 36 and 38, and item 25 is kept even
// then. Firmware 0x450 and platform 0x34 change nothing.
TEST_F(FactoryDefaultsTest, SanitizeConfiguration2ClearsItemsOldFirmwareOf0x35LacksOnly) {
  for (std::uint32_t firmware : {0x44Fu, 0x450u}) {
    for (std::int32_t platform : {0x35, 0x34}) {
      SCOPED_TRACE(testing::Message() << platform << " " << firmware);
      LoadGeneric();
      session.IdentifyEcu(platform, firmware);
      for (int item : {25, 26, 27, 36, 38}) session.WriteWord(ConfigBlock::Cnf2, item, 77);
      const bool clears = platform == 0x35 && firmware == 0x44F;

      EXPECT_EQ(SanitizeConfiguration2(session), clears);
      for (int item : {26, 27, 36, 38}) {
        EXPECT_EQ(session.WorkingCnf2()[item], clears ? 0 : 77);
      }
      EXPECT_EQ(session.WorkingCnf2()[25], 77);
    }
  }
  // Items already zero are no change.
  LoadGeneric();
  session.IdentifyEcu(0x35, 0x44F);
  // False here means the generic table already holds zero in all four cleared items.
  EXPECT_FALSE(SanitizeConfiguration2(session));
  EXPECT_EQ(session.WorkingCnf2()[26], 0);
}

// The expected pairs fit this rule: scale the first by 100/sum, truncate toward zero, then take
// 100 minus it. For example, 30/45 gives 3000/75 = 40 and 60, and -1/4 gives -100/3 = -33 and 133.
// A sum of 0 or 100 is left alone, with nothing marked unsaved or scheduled.
TEST_F(FactoryDefaultsTest, NormalizePwmPercentagesMakesThePairAddUpTo100) {
  struct Case {
    std::int16_t first, second, wantFirst, wantSecond;
  };
  const Case cases[] = {
      {30, 45, 40, 60}, {1, 2, 33, 67}, {-1, 4, -33, 133}, {0, 0, 0, 0}, {30, 70, 30, 70}, {-5, 5, -5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "/" << c.second);
    FakeMainWindow window;
    EcuSession fresh(window);
    fresh.LinkStateSource = [](int) { return 2; };
    fresh.WriteWord(ConfigBlock::Cnf, 9, c.first);
    fresh.WriteWord(ConfigBlock::Cnf, 10, c.second);
    const bool changes = c.first + c.second != 0 && c.first + c.second != 100;

    NormalizePwmPercentages(fresh);

    EXPECT_EQ(fresh.WorkingCnf()[9], c.wantFirst);
    EXPECT_EQ(fresh.WorkingCnf()[10], c.wantSecond);
    EXPECT_EQ(fresh.ConfigUnsaved(), changes);
    EXPECT_EQ(fresh.Debt(OwedBlock::Configuration).dueInTicks, changes ? 8 : 0);
  }
}

TEST_F(FactoryDefaultsTest, FactoryResetCommandAsksFirst) {
  session.IdentifyEcu(0x19, session.FirmwareVersion());
  session.WriteWord(ConfigBlock::Cnf, 26, 0);
  // The scripted answers are No, then Yes. The first call leaves word 26 at 0, and the second
  // applies the defaults of 0x19, whose alternate set puts 3 there. Both times the question comes
  // as a warning with Yes and No under the window title.
  mainWindow.scriptedAnswers = {MrNo, MrYes};

  ConfirmFactoryDefaults(session, NoLink());
  EXPECT_EQ(session.WorkingCnf()[26], 0);
  EXPECT_FALSE(session.ConfigUnsaved());

  ConfirmFactoryDefaults(session, NoLink());
  EXPECT_EQ(session.WorkingCnf()[26], 3);
  EXPECT_TRUE(session.ConfigUnsaved());

  ASSERT_EQ(mainWindow.messages.size(), 2u);
  EXPECT_EQ(mainWindow.messages[0].text,
            "Are you really sure that you want to re-establish the factory default settings?");
  EXPECT_EQ(mainWindow.messages[0].title, mainWindow.windowTitle);
  EXPECT_EQ(mainWindow.messages[0].kind, MessageKind::Warning);
  EXPECT_EQ(mainWindow.messages[0].buttons, MbYes | MbNo);
}
