// The V-engine page: the eight injectors share one common value, the read-out's rule, the steps
// and their bounds, the gate on the engine type, and the reload when the configuration is replaced.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <string>

#include "components/spSkinGEdit.h"
#include "editors/PageFixture.h"
#include "session/ConfigItems.h"

namespace {

// Each test starts with engine type 1, under which the page's correction panel is enabled; a later
// test shows type 2 disables it.
class VEnginePageTest : public PageFixture {
 protected:
  VEnginePageTest() { session.WriteWord(ConfigBlock::Cnf, kCnfEngineType, 1); }

  // Words beyond what the array gives are written as 0. The int16 cast keeps negative values such
  // as -5099 as they are.
  void SetInjectors(const std::array<int, 8>& words) {
    for (int k = 0; k < 8; ++k)
      session.WriteWord(ConfigBlock::Cnf, kCnfVEngineInjector1 + k, static_cast<std::int16_t>(words[k]));
  }
  std::array<int, 8> Injectors() const {
    std::array<int, 8> words{};
    for (int k = 0; k < 8; ++k) words[k] = session.WorkingCnf()[kCnfVEngineInjector1 + k];
    return words;
  }
  std::string Readout() const { return vEngine->GEADICIONAL->text().toStdString(); }
};

// The readout is the common value / 1000, truncated toward zero: 101 → "0.10", -5099 → "-5.09",
// -99 → "-0.09", 1 → "0.00". A step is 100, bounded at 5001 and -5099. With several ticked words,
// a step starts from the largest and writes the result to all: 200/500 raised gives 600 in both.
// Unticking a box writes 0 to its word, but the readout keeps the value. With nothing ticked, a
// step changes nothing.
TEST_F(VEnginePageTest, ClicksAndStepsKeepOneCommonValue) {
  enum Action { Tick3, Untick3, Tick5, Raise, Lower };
  struct Row {
    const char* what;
    std::array<int, 8> before;
    std::vector<Action> actions;
    std::array<int, 8> after;
    const char* readout;
  };
  const Row rows[] = {
      {"a new injector starts at 1", {}, {Tick3}, {0, 0, 1}, "0.00"},
      {"then a step", {}, {Tick3, Raise}, {0, 0, 101}, "0.10"},
      {"a new injector takes the common value", {300, 300}, {Tick5}, {300, 300, 0, 0, 300}, "0.30"},
      {"unticking the last", {0, 0, 250}, {Untick3}, {}, "0.25"},
      {"raise stops at 5001", {0, 0, 4901}, {Raise, Raise}, {0, 0, 5001}, "5.00"},
      {"lower stops at -5099", {0, 0, -4999}, {Lower, Lower}, {0, 0, -5099}, "-5.09"},
      {"two words: the largest", {200, 500}, {Raise}, {600, 600}, "0.60"},
      {"two words lowered", {200, 500}, {Lower}, {400, 400}, "0.40"},
      {"nothing ticked", {}, {Raise}, {}, "0.00"},
      {"-99 shows -0.09", {0, 0, -199}, {Raise}, {0, 0, -99}, "-0.09"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetInjectors(row.before);
    Open(*vEngine);
    for (const Action action : row.actions) {
      // One box is clicked for both actions; it toggles whatever state it is in.
      if (action == Tick3 || action == Untick3) vEngine->InjectorBoxes[2]->click();
      if (action == Tick5) vEngine->InjectorBoxes[4]->click();
      if (action == Raise) vEngine->spSkinButton8->click();
      if (action == Lower) vEngine->spSkinButton7->click();
    }
    EXPECT_EQ(Injectors(), row.after);
    EXPECT_EQ(Readout(), row.readout);
    // OK closes the page and keeps its words; the next row's SetInjectors replaces them.
    vEngine->SBAceptar->click();
  }
}

// Opening ticks the boxes of the nonzero words and shows the largest word, 500 as "0.50". Opening
// marks nothing.
TEST_F(VEnginePageTest, TheLoadShowsTheWordsAndTheGate) {
  SetInjectors({200, 500});
  Open(*vEngine);
  EXPECT_TRUE(vEngine->InjectorBoxes[0]->isChecked());
  EXPECT_TRUE(vEngine->InjectorBoxes[1]->isChecked());
  EXPECT_FALSE(vEngine->InjectorBoxes[2]->isChecked());
  EXPECT_EQ(Readout(), "0.50");
  EXPECT_EQ(marks, 0);

  // With engine type 2 the panel is disabled, and the boxes are not reloaded: box 1 stays ticked
  // though its word is now 0.
  session.WriteWord(ConfigBlock::Cnf, kCnfEngineType, 2);
  SetInjectors({});
  Open(*vEngine);
  EXPECT_FALSE(vEngine->PanelCorreccionAdicional->isEnabled());
  EXPECT_TRUE(vEngine->InjectorBoxes[0]->isChecked());  // the boxes keep their last state
}

// Cancel with nothing changed marks nothing. After a change, Cancel puts back the words the page
// had at opening and marks once.
TEST_F(VEnginePageTest, CancelGivesBackWhatThePageWroteAndMarksOnlyThen) {
  SetInjectors({0, 0, 300});
  Open(*vEngine);
  vEngine->SBCancelar->click();
  EXPECT_EQ(marks, 0);

  Open(*vEngine);
  // Ticking box 1 gives it the common 300, and the raise lifts both words to 400.
  vEngine->InjectorBoxes[0]->click();
  vEngine->spSkinButton8->click();
  marks = 0;
  vEngine->SBCancelar->click();
  EXPECT_EQ(Injectors(), (std::array<int, 8>{0, 0, 300}));
  EXPECT_EQ(marks, 1);
}

// A configuration replaced while the page is open is reloaded and taken as the page's new opening
// state. Cancel then returns to 700, not to the 300 the page opened with.
TEST_F(VEnginePageTest, AReplacedConfigurationIsShownAndSnapshotAtOnce) {
  SetInjectors({0, 0, 300});
  Open(*vEngine);
  {
    // The checks below run after this operation's scope has ended.
    EcuSession::ConfigOperation read(session);  // as a read from the ECU replaces the whole working copy
    SetInjectors({700, 0, 0});
    session.NoteReplaced({ConfigBlock::Cnf, ConfigBlock::Cnf2});
  }
  EXPECT_TRUE(vEngine->InjectorBoxes[0]->isChecked());
  EXPECT_FALSE(vEngine->InjectorBoxes[2]->isChecked());
  EXPECT_EQ(Readout(), "0.70");
  vEngine->spSkinButton8->click();
  // Raising from 700 gives 800 in box 1's word.
  EXPECT_EQ(Injectors(), (std::array<int, 8>{800}));
  vEngine->SBCancelar->click();
  EXPECT_EQ(Injectors(), (std::array<int, 8>{700}));
}

}  // namespace
