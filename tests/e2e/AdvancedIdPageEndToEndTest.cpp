// The advanced ID and diesel page in the whole program against the simulated ECU: its keys, Cancel
// giving back at the ECU every word the page changed (the MAP emulation word included), the reload
// when unit 1 enters or leaves gas, and a picture.
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QSlider>

#include "app/StartupValues.h"
#include "e2e/PageRig.h"
#include "editors/TFAdvancedIDSettings.h"
#include "link/LiveWords.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"

namespace {

class AdvancedIdPageEndToEnd : public PageRig {
 protected:
  AdvancedIdPageEndToEnd() {
    AdvancedIdWordsAsTheyAre(ecu);
    ecu.cnf2[kCnf2EmulacionMap] = -120;
    ecu.cnf2[kCnf2ReduccionSustititucionAumentoCarga] = 100;
    ecu.cnf2[kCnf2TempEscapeMaxima] = 500;
  }

  TFAdvancedIDSettings* Page() {
    return qobject_cast<TFAdvancedIDSettings*>(window->Window("FAdvancedIDSettings"));
  }

  // Opens the page with a key of the main window; waits for its activation and its re-read.
  void OpenWith(Qt::KeyboardModifiers modifiers) {
    ASSERT_TRUE(Press(window.get(), Qt::Key_F6, modifiers));
    ASSERT_TRUE(Activated(Page()));
    Settle();
  }

  void SetEcuFuelMode(int mode) {
    Ecu(0, [mode](sim::SimEcu& e) {
      e.vid[kVidStatusWord] = std::int16_t((e.vid[kVidStatusWord] & ~(0x7 << 1)) | (mode << 1));
    });
    ASSERT_TRUE(WaitUntil([&] { return FuelMode(Session().Unit1.StatusWord) == mode; }));
  }
};

TEST_F(AdvancedIdPageEndToEnd, CtrlF6AndCtrlShiftF6OpenIt) {
  StartOnLine();
  const Qt::KeyboardModifiers keys[] = {Qt::ControlModifier, Qt::ControlModifier | Qt::ShiftModifier};
  for (const Qt::KeyboardModifiers modifiers : keys) {
    SCOPED_TRACE(modifiers.toInt());
    OpenWith(modifiers);
    EXPECT_EQ(Page()->windowTitle(), "Advanced ID And Diesel Settings");
    Press(Page(), Qt::Key_Return);
    EXPECT_FALSE(Page()->isVisible());
  }
}

TEST_F(AdvancedIdPageEndToEnd, EscGivesBackEveryChangedWordAtTheEcu) {
  StartOnLine();
  OpenWith(Qt::ControlModifier | Qt::ShiftModifier);
  TFAdvancedIDSettings* page = Page();
  page->SS_CNF2_REDUCCION_SUSTITITUCION_AUMENTO_CARGA->setValue(250);
  page->SS_CNF2_TEMP_ESCAPE_MAXIMA->setValue(750);
  // The keyboard: two page steps down from -50 %.
  page->SS_CNF2_REDUCCION_EMU_TPS1->setFocus();
  Press(page, Qt::Key_PageDown);
  Press(page, Qt::Key_PageDown);
  EXPECT_EQ(page->SS_CNF2_REDUCCION_EMU_TPS1->value(), -100);
  const std::vector<std::pair<int, int>> changed{{kCnf2ReduccionSustititucionAumentoCarga, 250},
                                                 {kCnf2TempEscapeMaxima, 750},
                                                 {kCnf2ReduccionEmuTps1, -100},
                                                 {kCnf2EmulacionMap, 0}};
  ASSERT_TRUE(WaitUntil([&] { return EcuCnf2Holds(changed); }));

  Press(page, Qt::Key_Escape);
  EXPECT_FALSE(page->isVisible());
  const std::vector<std::pair<int, int>> atActivation{{kCnf2ReduccionSustititucionAumentoCarga, 100},
                                                      {kCnf2TempEscapeMaxima, 500},
                                                      {kCnf2ReduccionEmuTps1, -50},
                                                      {kCnf2EmulacionMap, -120}};
  for (const auto& [word, value] : atActivation)
    EXPECT_EQ(Session().WorkingCnf2()[word], value) << "CNF2 " << word;
  EXPECT_TRUE(WaitUntil([&] { return EcuCnf2Holds(atActivation); }));
}

// A word changed in the session behind the page shows only when the page reloads: once when unit 1
// leaves gas, once when it comes back, never while its fuel mode stays.
TEST_F(AdvancedIdPageEndToEnd, ItReloadsOnceWhenUnit1LeavesGasAndOnceWhenItReturns) {
  StartOnLine();  // the simulated ECU runs on gas
  OpenWith(Qt::ControlModifier | Qt::ShiftModifier);
  QSlider* slider = Page()->SS_CNF2_TEMP_ESCAPE_MAXIMA;
  const auto behindThePage = [&](int value) {
    Session().WriteWord(ConfigBlock::Cnf2, kCnf2TempEscapeMaxima, std::int16_t(value));
    PumpFor(500ms);  // ten ticks of the page's timer
  };
  behindThePage(300);
  EXPECT_EQ(slider->value(), 500) << "no reload while on gas";

  SetEcuFuelMode(kFuelModePetrol);
  EXPECT_TRUE(WaitUntil([&] { return slider->value() == 300; }));
  behindThePage(400);
  EXPECT_EQ(slider->value(), 300) << "no reload while on petrol";

  SetEcuFuelMode(kFuelModeGas);
  EXPECT_TRUE(WaitUntil([&] { return slider->value() == 400; }));
  behindThePage(450);
  EXPECT_EQ(slider->value(), 400) << "no reload while on gas again";
  Session().WriteWord(ConfigBlock::Cnf2, kCnf2TempEscapeMaxima, 500);
}

// The captions that follow the reference source are kept out of the window's own translation; the
// refill after a switch puts the design's in the new language.
TEST_F(AdvancedIdPageEndToEnd, SwitchingToSpanishTranslatesItsListsAndReferenceCaptions) {
  ecu.cnf2[kCnf2Reference] = 1;
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  UseCataloguesInEnglish();
  StartOnLine();
  OpenWith(Qt::ControlModifier);
  TFAdvancedIDSettings* page = Page();
  const Cnf2Block before = Session().WorkingCnf2();

  ASSERT_TRUE(ChooseLanguage("es"));

  EXPECT_EQ(page->windowTitle(), "Ajustes Avanzados de ID y Diésel");
  EXPECT_EQ(page->LL_CNF2_PRESION_DIESEL_ENTRADA_MINIMA->text(),
            "Presión del Riel de Combustible: Valor Mínimo [%]");
  EXPECT_EQ(page->LL_CNF2_TINYECCION_NAFTA_INICIAL->text(), "Tiempo Inyección Nafta Virtual Inicial (uS)");
  EXPECT_EQ(page->CB_CNF2_REFERENCE->currentText(), "Tiempo de Inyección de Nafta más Presión del Riel");
  EXPECT_EQ(page->CB_CNF2_COMPENSACION_EMU_TPS->itemText(1), "Gaussiana");
  EXPECT_EQ(Session().WorkingCnf2(), before);
  plat::ResetTranslations();
}

TEST_F(AdvancedIdPageEndToEnd, PictureOfTheWindow) {
  // A diesel installation with a rail pressure reference.
  ecu.cnf2[kCnf2Reference] = 2;
  ecu.cnf2[kCnf2AnguloAvancePigVsPin] = 150;
  ecu.cnf2[kCnf2InyectoresYPulsos] = 5;
  ecu.cnf2[kCnf2PresionDieselEntradaMinima] = 300;
  ecu.cnf2[kCnf2PresionDieselEntradaMaxima] = 800;
  ecu.cnf2[kCnf2ReduccionEmuPresDieselPorcentaje] = 250;
  ecu.cnf2[kCnf2ReduccionEmuTps] = -150;
  ecu.cnf2[kCnf2CompensacionEmuPrail] = 0x0119;  // Gaussian, 25 → 100
  ecu.cnf2[kCnf2EmuPrailRange] = std::int16_t(0xC819);
  ecu.cnf2[kCnf2EmuTpsRange] = std::int16_t(0xC80C);
  ecu.cnf2[kCnf2EmuMapRange] = 0x320A;
  ecu.cnf2[kCnf2PosicionTpsMinMax] = std::int16_t(0xE105);
  ecu.cnf2[kCnf2RelacionTinTps] = 1000;
  ecu.cnf2[kCnf2RelacionTinPde] = 2500;
  ecu.cnf2[kCnf2TinyeccionNaftaInicial] = 1500;
  ecu.cnf2[kCnf2ReduccionSustitucionCutoffTps] = 0x3208;
  ecu.cnf2[kCnf2ReduccionSustititucionAumentoTps] = 150;
  StartOnLine();
  OpenWith(Qt::ControlModifier);
  EXPECT_EQ(Page()->CB_CNF2_REFERENCE->currentText(), "Rail Pressure");  // the ECU's words are shown
  Picture(Page(), "config-advanced-id.png");
}

}  // namespace
