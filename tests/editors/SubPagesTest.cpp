// The injector and MAP-sensor sub-pages: their value tables, the voltage pair, OK after the first
// change, and Cancel giving back only the sub-page's words to the basic page.
#include <QPushButton>
#include <string>

#include "editors/PageFixture.h"
#include "platform/qt/QtNumberText.h"
#include "session/ConfigItems.h"

namespace {

using SubPagesTest = PageFixture;

// Each row writes five injector words, opens the injector sub-page and checks three things: what
// the percentage combo shows, whether opening rewrote the percent/complement pair, and that
// opening alone neither marks a change nor enables OK.
TEST_F(SubPagesTest, TheInjectorSubPageShowsItsWords) {
  struct Row {
    int percent;        // CNF 9
    int complement;     // CNF 10
    const char* shown;  // "" for no item
    int percentAfter;
    int complementAfter;
  };
  // The shown value is percent × 100 / (percent + complement), truncated: 20/70 gives 2000 / 90 =
  // 22.2, shown as "22". Only the 77/0 row has its pair rewritten by opening, to 36/64. The -50/50
  // row leaves the combo with no item and both words as they were.
  const Row rows[] = {
      {44, 56, "44", 44, 56}, {20, 70, "22", 20, 70},  // 2000 / 90, truncated
      {41, 59, "42", 41, 59},                          // the next entry of the list
      {77, 0, "36", 36, 64},                           // repaired from the custom injector's defaults
      {-50, 50, "", -50, 50},                          // no percentage: nothing shown, nothing written
      {10, 90, "16", 10, 90},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.percent) + "/" + std::to_string(row.complement));
    // Every round rewrites all five words before opening, so no row depends on what the previous
    // row's Open or Cancel left behind.
    session.WriteWord(ConfigBlock::Cnf, kCnfGasInjectorType, 0);
    session.WriteWord(ConfigBlock::Cnf, kCnfInjectorVoltagePercent, row.percent);
    session.WriteWord(ConfigBlock::Cnf, kCnfInjectorVoltageComplement, row.complement);
    // 45000 is outside the int16 range, so the cast stores its 16-bit pattern. The check below
    // shows the page reads the word back unsigned and shows it as "45".
    session.WriteWord(ConfigBlock::Cnf, kCnfInjectorMaximumOn, static_cast<std::int16_t>(45000));
    // 7001 matches no entry of the full-power list, so that combo is left with no current item
    // (index -1).
    session.WriteWord(ConfigBlock::Cnf, kCnfInjectorFullPower, 7001);
    // Reset so the check below covers opening alone, including the row whose words opening
    // rewrites.
    marks = 0;
    Open(*injector);
    EXPECT_EQ(injector->SGPorcentajePWM->currentText().toStdString(), row.shown);
    EXPECT_EQ(session.WorkingCnf()[kCnfInjectorVoltagePercent], row.percentAfter);
    EXPECT_EQ(session.WorkingCnf()[kCnfInjectorVoltageComplement], row.complementAfter);
    EXPECT_EQ(injector->SGTiempoMaximo->currentText(), "45");
    EXPECT_EQ(injector->SGTiempoAPleno->currentIndex(), -1);
    EXPECT_EQ(marks, 0);
    EXPECT_FALSE(injector->SBAceptar->isEnabled());
    // Closes the sub-page so the next round's Open starts from a closed page.
    injector->SBCancelar->click();
  }
}

// Choosing 48 writes the whole pair: 48 and its complement 100 - 48 = 52. This first change marks
// once and enables OK.
TEST_F(SubPagesTest, ChoosingAPercentageWritesThePairAndEnablesOk) {
  Open(*injector);
  Choose(injector->SGPorcentajePWM, injector->SGPorcentajePWM->findText("48"));
  EXPECT_EQ(session.WorkingCnf()[kCnfInjectorVoltagePercent], 48);
  EXPECT_EQ(session.WorkingCnf()[kCnfInjectorVoltageComplement], 52);
  EXPECT_EQ(marks, 1);
  EXPECT_TRUE(injector->SBAceptar->isEnabled());
  Choose(injector->SGTiempoMaximo, 5);
  // Read as unsigned because 45000 only fits the signed word as its bit pattern.
  EXPECT_EQ(static_cast<std::uint16_t>(session.WorkingCnf()[kCnfInjectorMaximumOn]), 45000);
}

// Thousandths are shown with one decimal: 1250 becomes "1.3" and 100 becomes "0.1". Opening
// rewrites neither word.
TEST_F(SubPagesTest, TheMapSubPageShowsThousandthsInTheUsersDecimalForm) {
  session.WriteWord(ConfigBlock::Cnf, kCnfMapSensorRange, 1250);
  session.WriteWord(ConfigBlock::Cnf, kCnfMapSensorIdle, 100);
  Open(*mapSensor);
  EXPECT_EQ(mapSensor->SGRange->currentText(), "1.3");
  EXPECT_EQ(mapSensor->SG0->currentText(), "0.1");
  EXPECT_EQ(session.WorkingCnf()[kCnfMapSensorRange], 1250);
  EXPECT_FALSE(mapSensor->SBAceptar->isEnabled());

  // The format settings are restored right after FillCombos, so the comma does not reach later
  // tests. The combo texts built under the comma keep it afterwards.
  const plat::TFormatSettings saved = plat::FormatSettings();
  plat::FormatSettings().DecimalSeparator = u',';
  mapSensor->FillCombos();
  plat::FormatSettings() = saved;
  EXPECT_EQ(mapSensor->SGRange->currentText(), "1,3");

  Choose(mapSensor->SGRange, 0);
  // Index 0 of the range combo writes 750 thousandths, and that change enables OK.
  EXPECT_EQ(session.WorkingCnf()[kCnfMapSensorRange], 750);
  EXPECT_TRUE(mapSensor->SBAceptar->isEnabled());
}

// The basic page changes lambda 1 type to 2 and then opens the injector sub-page, which changes
// two of its own words.
TEST_F(SubPagesTest, CancelGivesBackOnlyTheSubPagesWordsAndTheBasicPageShowsThem) {
  session.WriteWord(ConfigBlock::Cnf, kCnfGasInjectorType, 0);
  session.WriteWord(ConfigBlock::Cnf, kCnfInjectorMinimumOn, 1200);
  Open(*basic);
  const CnfBlock atOpening = session.WorkingCnf();
  Choose(basic->SGTipoSonda1, 2);
  // The sub-page opens from the basic page's button; its activation step is then run directly.
  basic->SBConfiguracionInyectorClick();
  ASSERT_TRUE(injector->isVisible());
  injector->FormActivate();
  Choose(injector->SGTiempoMinimo, 0);
  Choose(injector->SGPorcentajePWM, 0);
  // Index 0 of the minimum-on combo writes 200 in place of the 1200 set before opening.
  ASSERT_EQ(session.WorkingCnf()[kCnfInjectorMinimumOn], 200);
  marks = 0;

  Press(injector.get(), Qt::Key_Escape);

  EXPECT_FALSE(injector->isVisible());
  // Escape gives back only the sub-page's words: minimum-on is 1200 again, while the basic page's
  // lambda change survives and the restore marks once.
  EXPECT_EQ(session.WorkingCnf()[kCnfInjectorMinimumOn], 1200);
  EXPECT_EQ(session.WorkingCnf()[kCnfLambda1Type], 2);
  EXPECT_EQ(marks, 1);
  // The basic page is active again, with the record it opened with.
  basic->SBCancelar->click();
  // The basic page's own Cancel then restores the record it took when it opened.
  EXPECT_EQ(session.WorkingCnf()[kCnfLambda1Type], atOpening[kCnfLambda1Type]);
}

}  // namespace
