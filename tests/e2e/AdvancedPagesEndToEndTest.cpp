// The advanced page and the level sensor dialog in the whole program against the simulated ECU: edits
// reach the ECU (the second block only above firmware 0x187) and Esc gives them back while other
// writers' words stay; the shared re-read when the link comes up; the level dialog following the
// ECU's thresholds; the entry points; the language switch; pictures of both windows.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <string>

#include "app/StartupValues.h"
#include "components/spSkinGEdit.h"
#include "e2e/PageRig.h"
#include "editors/TFAdvancedIDSettings.h"
#include "editors/TFAjustesEnFrio.h"
#include "editors/TFConfiguracionAvanzada.h"
#include "editors/TFLevelSensorConf.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/ConfigRead.h"
#include "support/ProgramLook.h"

namespace {

class AdvancedPagesEndToEnd : public PageRig {
 protected:
  TFConfiguracionAvanzada* Advanced() {
    return qobject_cast<TFConfiguracionAvanzada*>(window->Window("FConfiguracionAvanzada"));
  }
  TFLevelSensorConf* Level() { return qobject_cast<TFLevelSensorConf*>(window->Window("FLevelSensorConf")); }

  // Ctrl+F5 on the main window; on line, waits until a read it may ask for is over.
  void OpenAdvancedPage() {
    ASSERT_TRUE(Press(window.get(), Qt::Key_F5, Qt::ControlModifier));
    ASSERT_TRUE(Activated(Advanced()));
    if (Session().IsConnected()) Settle();
  }

  bool EcuEqualsSession() {
    return EcuCnf() == Session().WorkingCnf() && EcuCnf2() == Session().WorkingCnf2();
  }
};

constexpr int kRpm550 = 3;  // "RPM Minimum" items
constexpr int kRpm650 = 7;
constexpr int kMap200 = 8;  // "MAP Minimum" item, 0.2 bar

TEST_F(AdvancedPagesEndToEnd, EditsReachTheEcuAndEscGivesThemBackWhileOtherWritersKeepTheirs) {
  ecu.cnf[kCnfMinimumSpeed] = 800;
  ecu.cnf[kCnfCorrection] = 100;
  ecu.cnf2[kCnf2MapMin] = 100;
  ecu.cnf2[kCnf2VelocidadCambioSustitucion] = 1000;  // nothing for the load to repair
  // An ECU whose firmware is 0x101 to 0x225 never completes the connect sequence: connect at 0x379,
  // then let its live word say what the gates read.
  StartOnLine();
  for (const std::uint16_t firmware : {0x188, 0x187}) {
    SCOPED_TRACE(firmware);
    const bool sendsCnf2 = firmware > 0x187;
    SetLiveFirmware(firmware);
    OpenAdvancedPage();
    TFConfiguracionAvanzada* page = Advanced();
    const std::int16_t rpm = Session().WorkingCnf()[kCnfMinimumSpeed];
    const std::int16_t mapMinimum = Session().WorkingCnf2()[kCnf2MapMin];
    const std::int16_t options = Session().WorkingCnf()[kCnfOptions];
    const std::int16_t ecuMapMinimum = EcuCnf2()[kCnf2MapMin];
    const std::int16_t correction = Session().WorkingCnf()[kCnfCorrection];

    page->SGRPMMinima->setCurrentIndex(kRpm650);
    emit page->SGRPMMinima->activated(kRpm650);
    page->CB_CNF2_MAP_MIN->setCurrentIndex(kMap200);
    emit page->CB_CNF2_MAP_MIN->activated(kMap200);
    page->RB_PrenderLedDeNaftaCuandoEstamosEnNaftaPorFueraDeRango->click();
    const int newOptions = options ^ kCnfOptionShowPetrolOutsideRange;
    ASSERT_EQ(Session().WorkingCnf()[kCnfMinimumSpeed], 650);
    ASSERT_EQ(Session().WorkingCnf2()[kCnf2MapMin], 200);
    ASSERT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfMinimumSpeed, 650}, {kCnfOptions, newOptions}}); }));
    Settle();
    EXPECT_EQ(EcuCnf2()[kCnf2MapMin], sendsCnf2 ? 200 : ecuMapMinimum);

    // '=' on the page reaches the main window's shortcut, and the page stays in front.
    page->SGRPMMinima->setFocus();
    EXPECT_TRUE(Press(page, Qt::Key_Equal, Qt::NoModifier, "="));
    EXPECT_EQ(Session().WorkingCnf()[kCnfCorrection], correction + 10);
    EXPECT_TRUE(page->isActiveWindow());

    Press(page, Qt::Key_Escape);
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(Session().WorkingCnf()[kCnfMinimumSpeed], rpm);
    EXPECT_EQ(Session().WorkingCnf2()[kCnf2MapMin], mapMinimum);
    EXPECT_EQ(Session().WorkingCnf()[kCnfOptions], options);
    EXPECT_EQ(Session().WorkingCnf()[kCnfCorrection], correction + 10);
    ASSERT_TRUE(WaitUntil([&] {
      return EcuHolds({{kCnfMinimumSpeed, rpm}, {kCnfCorrection, correction + 10}});
    }));
    Settle();
    if (sendsCnf2) {
      EXPECT_TRUE(EcuEqualsSession());
    } else {
      EXPECT_EQ(EcuCnf(), Session().WorkingCnf());
      EXPECT_EQ(EcuCnf2()[kCnf2MapMin], ecuMapMinimum) << "the second block never changes";
    }
  }
}

// An edit confirmed with OK, then F4 at once: the basic page's re-read waits for the edit's send.
TEST_F(AdvancedPagesEndToEnd, AnEditConfirmedWithOkReachesTheEcuWhenTheBasicPageOpensAtOnce) {
  ecu.cnf[kCnfMinimumSpeed] = 800;
  StartOnLine();
  OpenAdvancedPage();
  TFConfiguracionAvanzada* page = Advanced();
  page->SGRPMMinima->setCurrentIndex(kRpm550);
  emit page->SGRPMMinima->activated(kRpm550);
  ASSERT_EQ(Session().WorkingCnf()[kCnfMinimumSpeed], 550);
  page->SBAceptar->click();
  device.clearLog();
  ASSERT_TRUE(Press(window.get(), Qt::Key_F4));
  ASSERT_TRUE(Activated(PageNamed<ConfigPage>("FConfiguracion")));
  Settle();
  ExpectSentBeforeTheReread(kCnfMinimumSpeed, 550);
}

// The advanced page, the level dialog, the advanced ID page and the cold page open off line; the ECU
// comes on line with its own words: one read between them after the connect sequence's and none more
// while on line, and every window shows the ECU's words.
TEST_F(AdvancedPagesEndToEnd, OpenPagesShowTheEcuAfterOneSharedReread) {
  ecu.cnf[kCnfMinimumSpeed] = 1000;
  ecu.cnf[kCnfLevelThresholds01] = 0x3228;
  ecu.cnf[kCnfLevelThresholds23] = 0x5046;
  ecu.cnf2[kCnf2MapMin] = 300;
  ecu.cnf2[kCnf2TempEscapeMaxima] = 650;
  // Words the advanced ID page shows as they are: its load repairs nothing, so nothing is sent back.
  ecu.cnf2[kCnf2AnguloAvancePigVsPin] = 0;
  ecu.cnf2[kCnf2InyectoresYPulsos] = 4;
  ecu.cnf2[kCnf2QmaxPulsosPorCicloASutituir] = 1;
  ecu.cnf2[kCnf2ReduccionEmuTps1] = -50;
  ecu.cnf2[kCnf2EmulacionMap] = -120;
  ecu.cnf[kCnfTempredCorrection] = static_cast<std::int16_t>((25 << 8) | 40);
  device.attachEcu(0, ecu);
  device.unplug();
  Start();
  OpenAdvancedPage();
  Session().WriteWord(ConfigBlock::Cnf, kCnfLevelThresholds01, 0x0101);  // a configuration of another car
  Session().WriteWord(ConfigBlock::Cnf, kCnfLevelThresholds23, 0x0202);
  window->ShowWindow("FLevelSensorConf");
  ASSERT_TRUE(Activated(Level()));
  auto* advancedId = PageNamed<TFAdvancedIDSettings>("FAdvancedIDSettings");
  auto* cold = PageNamed<TFAjustesEnFrio>("FAjustesEnFrio");
  for (ConfigPage* page : std::initializer_list<ConfigPage*>{advancedId, cold}) {
    page->ShowPage();
    ASSERT_TRUE(Activated(page));
  }
  window->ShowWindow("FConfiguracionAvanzada");
  ASSERT_TRUE(Activated(Advanced()));

  const auto linkUp = [&] {
    device.clearLog();
    device.replug();
    EXPECT_TRUE(OnLine());
    Settle();
    return CnfReads();
  };
  const int withPages = linkUp();
  EXPECT_EQ(Advanced()->SGRPMMinima->currentText(), "1000");
  EXPECT_EQ(Advanced()->CB_CNF2_MAP_MIN->currentText(), "0.3");
  EXPECT_EQ(Advanced()->CBSensorType->currentIndex(), 1);
  EXPECT_EQ(Level()->GE_LEVEL[0]->text(), "4.00");
  EXPECT_EQ(Level()->GE_LEVEL[3]->text(), "8.00");
  EXPECT_EQ(advancedId->SS_CNF2_TEMP_ESCAPE_MAXIMA->value(), 650);
  EXPECT_EQ(cold->SS_CNF_TEMPRED_CORRECTION_LO->value(), 40);
  PumpFor(1s);
  EXPECT_EQ(CnfReads(), withPages) << "no further read while on line";

  Advanced()->SBAceptar->click();
  Level()->SBAceptar->click();
  advancedId->SBAceptar->click();
  cold->SBAceptar->click();
  device.unplug();
  ASSERT_TRUE(WaitUntil([&] { return !Session().IsConnected(); }));
  const int connectAlone = linkUp();
  device.clearLog();
  ASSERT_TRUE(ReadConfigurationFromEcu(Session(), *window->Comm));
  EXPECT_EQ(withPages, connectAlone + CnfReads());
}

// The dialog open on line; the ECU brings other thresholds; one slider moved: the other byte of its
// word is the ECU's, on the ECU too.
TEST_F(AdvancedPagesEndToEnd, TheLevelDialogFollowsTheEcusThresholds) {
  ecu.cnf[kCnfLevelThresholds01] = 0x140A;
  ecu.cnf[kCnfLevelThresholds23] = 0x281E;
  StartOnLine();
  OpenAdvancedPage();
  ASSERT_TRUE(Advanced()->SBLevelSensorConf->isEnabled());
  Advanced()->SBLevelSensorConf->click();
  TFLevelSensorConf* level = Level();
  ASSERT_TRUE(Activated(level));

  Ecu(0, [](sim::SimEcu& e) { e.cnf[kCnfLevelThresholds01] = 0x3228; });
  ASSERT_TRUE(ReadConfigurationFromEcu(Session(), *window->Comm));
  EXPECT_EQ(level->GE_LEVEL[1]->text(), "5.00");
  level->SS_LEVEL[0]->setValue(45);
  EXPECT_EQ(Session().WorkingCnf()[kCnfLevelThresholds01], 45 + 0x32 * 256);
  EXPECT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfLevelThresholds01, 45 + 0x32 * 256}}); }));
  Press(level, Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfLevelThresholds01, 0x3228}}); }));
}

TEST_F(AdvancedPagesEndToEnd, TheKeyAndTheMenuEntryOpenThePageAndItsButtonTheLevelDialog) {
  ecu.cnf[kCnfLevelThresholds01] = 0;
  ecu.cnf[kCnfLevelThresholds23] = 0;
  StartOnLine();
  OpenAdvancedPage();
  TFConfiguracionAvanzada* page = Advanced();
  EXPECT_FALSE(page->SBLevelSensorConf->isEnabled()) << "the standard sensor";
  page->SBAceptar->click();

  QAction* entry = window->Entry("ConfiguracinAvanzada1");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->isVisible());
  EXPECT_TRUE(window->Menu("MConfiguracion")->actions().contains(entry));
  entry->trigger();
  ASSERT_TRUE(Activated(page));

  page->CBSensorType->setCurrentIndex(1);
  emit page->CBSensorType->activated(1);
  ASSERT_TRUE(page->SBLevelSensorConf->isEnabled());
  page->SBLevelSensorConf->click();
  ASSERT_TRUE(Activated(Level()));
  EXPECT_EQ(Level()->GE_LEVEL[0]->text(), "1.00");
  EXPECT_TRUE(WaitUntil([&] {
    return EcuHolds({{kCnfLevelThresholds01, 0x140A}, {kCnfLevelThresholds23, 0x281E}});
  }));
}

TEST_F(AdvancedPagesEndToEnd, SwitchingToSpanishTranslatesTheOpenPageAndWritesNothing) {
  ecu.cnf[kCnfMinimumSpeed] = -1;
  ecu.cnf2[kCnf2TiempoRetornoAGasEnRalenti] = 0;
  ecu.cnf[kCnfLevelThresholds01] = 0x140A;
  ecu.cnf[kCnfLevelThresholds23] = 0x281E;
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  UseCataloguesInEnglish();
  ecu.setPlatform(0x21);  // no add-on injection: its caption says so
  StartOnLine();
  OpenAdvancedPage();
  TFConfiguracionAvanzada* page = Advanced();
  ASSERT_TRUE(WaitUntil([&] { return !page->SG_CNF2_APORTE_TIN_INICIAL->isEnabled(); }));
  const int speedItem = page->SG_CNF2_VELOCIDAD_CAMBIO_SUSTITUCION->currentIndex();
  const CnfBlock before = Session().WorkingCnf();
  const Cnf2Block before2 = Session().WorkingCnf2();
  const bool unsaved = Session().ConfigUnsaved();
  const int writes = device.count(usb::kRequestWriteCnf);

  ASSERT_TRUE(ChooseLanguage("es"));

  EXPECT_EQ(page->windowTitle(), "Ajustes Avanzados");
  EXPECT_EQ(page->GBRegimen->title(), "Régimen de Funcionamiento a Gas");
  EXPECT_EQ(page->SGRPMMinima->currentText(), "Sin Límite");
  EXPECT_EQ(page->CB_CNF2_TIEMPO_RETORNO_A_GAS_EN_RALENTI->currentText(), "Permanecer en Nafta");
  EXPECT_EQ(page->SGPresionGasMaxima->itemText(0), "Sin Supervisión");
  EXPECT_EQ(page->CBSensorType->currentText(), "Sensor Personalizado");
  EXPECT_EQ(page->GBPettrolAddOn->title(), "Aporte de Nafta no disponible en este Hardware DOLVEX");
  EXPECT_EQ(page->SGLevelTankSensor->title(), "Sensor de Nivel del Tanque");
  EXPECT_EQ(page->SG_CNF2_VELOCIDAD_CAMBIO_SUSTITUCION->currentIndex(), speedItem);
  EXPECT_EQ(Level()->windowTitle(), "Ajuste del Sensor de Nivel");
  EXPECT_EQ(Session().WorkingCnf(), before);
  EXPECT_EQ(Session().WorkingCnf2(), before2);
  EXPECT_EQ(Session().ConfigUnsaved(), unsaved);
  PumpFor(600ms);
  EXPECT_EQ(device.count(usb::kRequestWriteCnf), writes);
  plat::ResetTranslations();
}

TEST_F(AdvancedPagesEndToEnd, PicturesOfBothWindows) {
  ecu.setPlatform(0x23);  // grey wire, add-on and emulations
  ecu.cnf[kCnfMinimumSpeed] = 900;
  ecu.cnf[kCnfMaximumSpeed] = 5500;
  ecu.cnf[kCnfOverlapCyclesToGas] = 2;
  ecu.cnf[kCnfOverlapCyclesToPetrol] = 1;
  ecu.cnf[kCnfMaximumGasPressure] = -1;
  ecu.cnf[kCnfMaximumGasTemperature] = 90;
  ecu.cnf[kCnfMaximumEngineTemperature] = 110;
  ecu.cnf[kCnfTminEntrePulsosRpm] = 2000;
  ecu.cnf[kCnfTreposoInyeccionMinimo] = 1000;
  ecu.cnf[kCnfTnaftaInyeccionMinimo] = 500;
  ecu.cnf[kCnfTiempoElectroInyeccion] = 500;
  ecu.cnf[kCnfCorrectionDelay] = 3;
  ecu.cnf[kCnfLevelThresholds01] = 0x1E0F;
  ecu.cnf[kCnfLevelThresholds23] = 0x5A3C;
  ecu.cnf2[kCnf2MapMin] = 250;
  ecu.cnf2[kCnf2VelocidadCambioSustitucion] = 200;
  ecu.cnf2[kCnf2TiempoRetornoAGasEnRalenti] = 5;
  ecu.cnf2[kCnf2AporteTinInicial] = 8000;
  ecu.cnf2[kCnf2AporteTinMaximo] = 4000;
  ecu.cnf2[kCnf2AporteRpmInicial] = 1500;
  ecu.cnf2[kCnf2AporteRpmFinal] = 4000;
  ecu.cnf2[kCnf2TaporteNaftaMinimo] = 500;
  ecu.cnf2[kCnf2EmulacionMap] = -85;
  ecu.setFirmwareVersion(0x400);
  StartOnLine();
  OpenAdvancedPage();
  const ProgramLook look;  // the disabled controls as the program shows them
  Picture(Advanced(), "config-advanced.png");
  Advanced()->SBLevelSensorConf->click();
  ASSERT_TRUE(Activated(Level()));
  Picture(Level(), "config-level-sensor.png");
}

}  // namespace
