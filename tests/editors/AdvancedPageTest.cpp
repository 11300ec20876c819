// The advanced page's own rules: the load's repairs, the conmutation speed, Cancel over both blocks,
// the grey-wire pair, the sensor type and the option groups by platform and firmware.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <string>

#include "components/spSkinGEdit.h"
#include "editors/PageFixture.h"
#include "editors/TFConfiguracionAvanzada.h"
#include "editors/TFLevelSensorConf.h"
#include "link/LiveWords.h"
#include "session/ConfigItems.h"

namespace {

// The platform number of the grey-wire rows below. On it the grey-wire boxes stay disabled at live
// firmware 0x385 and are enabled from 0x386.
constexpr std::int32_t kGreyWirePlatform = 0x23;
// The platform number on which the rail list is disabled at firmware 0x398 and enabled at 0x399,
// according to the option-group rows.
constexpr std::int32_t kIdPlatform = 0x1A;

class AdvancedPageTest : public PageFixture {
 protected:
  // Each test starts with the session's unit and the link's live word both at firmware 0x400. They
  // are separate stores and the tests below change one or the other, so both are set here.
  AdvancedPageTest() {
    session.Unit1.LiveFirmwareVersion = 0x400;
    liveFirmware = 0x400;
  }

  // The page's timer ticks: the re-read check, then the option groups.
  void Tick() {
    advanced->Timer1Timer();
    // The option groups are set directly after the timer handler. A box click alone does not
    // re-enable or disable the emulation slider, so tests call Tick to see the groups follow a
    // change.
    advanced->UpdateOptionGroups();
  }
  std::string Title(QGroupBox* group) const { return group->title().toStdString(); }

  // This is a reference into the main window's link word table, so assigning it changes the live
  // firmware the page reads. It is bound before the constructor body runs, so the body's
  // assignment already goes through it.
  std::int16_t& liveFirmware = main.link.vid[kVidFirmwareVersion];
  // Fresh pages are built for every test. The level page is the one the advanced page's level
  // button makes visible in the sensor-type test.
  std::unique_ptr<TFConfiguracionAvanzada> advanced = std::make_unique<TFConfiguracionAvanzada>();
  std::unique_ptr<TFLevelSensorConf> level = std::make_unique<TFLevelSensorConf>();
};

// The page is never opened here, so these texts come from construction alone. Each row reaches its
// list through a pointer to member, and one loop checks every list's count and its first and last
// items.
TEST_F(AdvancedPageTest, TheListsHoldTheirTables) {
  struct Row {
    QComboBox* TFConfiguracionAvanzada::*list;
    int count;
    const char* first;
    const char* last;
  };
  using P = TFConfiguracionAvanzada;
  const Row rows[] = {
      {&P::SGRPMMinima, 43, "No Limit", "2000"},
      {&P::SGRPMMaxima, 56, "No Limit", "7900"},
      {&P::CB_CNF2_MAP_MIN, 20, "No Limit", "0.475"},
      {&P::CB_CNF2_PRAIL_MAX_IN_MAP_MIN, 10, "0", "900"},
      {&P::CB_CNF2_TIEMPO_RETORNO_A_GAS_EN_RALENTI, 16, "Remain in Petrol", "60"},
      {&P::SG_CNF_TMIN_ENTRE_PULSOS_RPM, 16, "0.25", "7"},
      {&P::SG_CNF_TREPOSO_INYECCION_MINIMO, 20, "0", "7"},
      {&P::SG_CNF_TNAFTA_INYECCION_MINIMO, 47, "0", "2.5"},
      {&P::SG_CNF_TIEMPO_ELECTRO_INYECCION, 9, "0.2", "1.5"},
      {&P::SG_SON_DOS_ESTACIONES, 2, "1", "2"},
      {&P::SGIntegracionCorreccion, 32, "1", "32"},
      {&P::SGCiclosCambioAGAS, 11, "0", "10"},
      {&P::SG_CNF_CICLOS_ESCALONAMIENTO, 16, "0", "15"},
      {&P::SG_CNF2_VELOCIDAD_CAMBIO_SUSTITUCION, 10, "1", "20"},
      {&P::SGPresionGasMaxima, 17, "Without Supervision", "3.8"},
      {&P::SGTemperaturaGasMinima, 14, "Without Supervision", "70"},
      {&P::SGTemperaturaAguaMaxima, 11, "Without Supervision", "115"},
      {&P::SG_CNF2_APORTE_TIN_INICIAL, 38, "0", "20"},
      {&P::SG_CNF2_APORTE_TIN_MAXIMO, 16, "0", "8"},
      {&P::SG_CNF2_TAPORTE_NAFTA_MINIMO, 23, "0", "1"},
      {&P::SG_CNF2_APORTE_RPM_FINAL, 70, "0", "6000"},
      {&P::SG_CNF_CUTOFF_RPM, 19, "0", "2500"},
      {&P::SG_CNF_CUTOFF_IT, 21, "2000", "6000"},
      {&P::CBSensorType, 2, "Corvana Standard Sensor", "Custom Sensor"},
  };
  for (const Row& row : rows) {
    // Applies the member pointer to the page object to get that row's combo box.
    QComboBox* list = (*advanced).*row.list;
    SCOPED_TRACE(list->objectName().toStdString());
    EXPECT_EQ(list->count(), row.count);
    EXPECT_EQ(list->itemText(0).toStdString(), row.first);
    EXPECT_EQ(list->itemText(list->count() - 1).toStdString(), row.last);
  }
  // isVisibleTo ignores whether the page itself is shown, so this proves the group is hidden on
  // the page and not merely off screen.
  EXPECT_FALSE(advanced->spSkinGroupBox2->isVisibleTo(advanced.get()));
}

TEST_F(AdvancedPageTest, TheConmutationSpeedIsBroughtToATableSpeed) {
  struct Row {
    int word;
    int stored;
    const char* shown;
  };
  // Each row is a raw word, the word after the load and the speed shown. 300 and 50 are kept and
  // shown as 3 and 20. 90 becomes 66, shown as 15. 1001, 40 and -7 all fall back to 1000, shown as
  // 1.
  const Row rows[] = {{0, 1000, "1"},  {300, 300, "3"}, {90, 66, "15"}, {1001, 1000, "1"},
                      {40, 1000, "1"}, {50, 50, "20"},  {-7, 1000, "1"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    session.WriteWord(ConfigBlock::Cnf2, kCnf2VelocidadCambioSustitucion,
                      static_cast<std::int16_t>(row.word));
    // The mark count is cleared before each load so that it measures only that load's writes.
    marks = 0;
    Open(*advanced);
    EXPECT_EQ(session.WorkingCnf2()[kCnf2VelocidadCambioSustitucion], row.stored);
    EXPECT_EQ(advanced->SG_CNF2_VELOCIDAD_CAMBIO_SUSTITUCION->currentText().toStdString(), row.shown);
    EXPECT_EQ(marks, 0) << "a flag only, no send of its own";
  }
  Choose(advanced->SG_CNF2_VELOCIDAD_CAMBIO_SUSTITUCION, 6);  // speed 8
  // Choosing item 6 writes its stored value 125 straight into the working Cnf2 block.
  EXPECT_EQ(session.WorkingCnf2()[kCnf2VelocidadCambioSustitucion], 125);
}

// The load writes the session only where its controls cannot show a word; everything else stays.
TEST_F(AdvancedPageTest, TheLoadWritesOnlyItsRepairs) {
  // Seeds words the controls cannot show. Negative minimum speed and gas pressure become -1 (No
  // Limit), overlap cycles to gas 14 drops to 10 and to petrol -3 rises to 0, and escalonamiento
  // cycles 20 drop to 15.
  session.WriteWord(ConfigBlock::Cnf, kCnfMinimumSpeed, -40);
  session.WriteWord(ConfigBlock::Cnf, kCnfMaximumGasPressure, -2);
  session.WriteWord(ConfigBlock::Cnf, kCnfMaximumSpeed,
                    3050);  // between entries: shows 3100, keeps its value
  session.WriteWord(ConfigBlock::Cnf, kCnfOverlapCyclesToGas, 14);
  session.WriteWord(ConfigBlock::Cnf, kCnfOverlapCyclesToPetrol, -3);
  session.WriteWord(ConfigBlock::Cnf, kCnfCiclosEscalonamiento, 20);
  // Only bit 13 is removed from this word by the load; the other option bit stays set.
  session.WriteWord(ConfigBlock::Cnf, kCnfOptions,
                    static_cast<std::int16_t>(0x2000 | kCnfOptionShowPetrolOutsideRange));
  session.IdentifyEcu(session.PlatformNumber(), 0x293);  // no petrol add-on at the gas limit
  // These Cnf2 words are shown as No Limit, 900 and 3 but are not written back, so the whole Cnf2
  // block must equal its copy.
  session.WriteWord(ConfigBlock::Cnf2, kCnf2MapMin, -9);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2PrailMaxInMapMin, 1500);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2VelocidadCambioSustitucion, 300);
  // The copies are taken after seeding, so the expected blocks differ from them only in the
  // repaired words.
  const CnfBlock before = session.WorkingCnf();
  const Cnf2Block before2 = session.WorkingCnf2();
  Open(*advanced);

  CnfBlock expected = before;
  expected[kCnfMinimumSpeed] = -1;
  expected[kCnfMaximumGasPressure] = -1;
  expected[kCnfOverlapCyclesToGas] = 10;
  expected[kCnfOverlapCyclesToPetrol] = 0;
  expected[kCnfCiclosEscalonamiento] = 15;
  expected[kCnfOptions] = kCnfOptionShowPetrolOutsideRange;
  EXPECT_EQ(session.WorkingCnf(), expected);
  EXPECT_EQ(session.WorkingCnf2(), before2);
  EXPECT_EQ(marks, 1) << "the cleared bit 13 is sent";

  EXPECT_EQ(advanced->SGRPMMinima->currentText(), "No Limit");
  EXPECT_EQ(advanced->SGRPMMaxima->currentText(), "3100");
  EXPECT_EQ(advanced->SGCiclosCambioAGAS->currentText(), "10");
  EXPECT_EQ(advanced->CB_CNF2_MAP_MIN->currentText(), "No Limit");
  // The word 1500 is shown as the list's last item, 900, while the stored word stays 1500.
  EXPECT_EQ(advanced->CB_CNF2_PRAIL_MAX_IN_MAP_MIN->currentText(), "900");
  EXPECT_TRUE(advanced->RB_PrenderLedDeNaftaCuandoEstamosEnNaftaPorFueraDeRango->isChecked());
  // With only the petrol bit left in the options word, the panel-off box is unticked.
  EXPECT_FALSE(advanced->RB_ApagarPanelSiRPMEsCero->isChecked());

  advanced->SBCancelar->click();  // the cleared bit is given back like an edit
  EXPECT_EQ(session.WorkingCnf()[kCnfOptions] & 0x2000, 0x2000);
}

// The petrol add-on at the gas limit is the map editor's option: the page's load clears it only where
// the ECU's firmware has no such option, and leaves the word alone everywhere else.
TEST_F(AdvancedPageTest, TheLoadClearsThePetrolAddOnOnlyWhereTheFirmwareLacksIt) {
  // Firmware 0x293 gets the bit cleared and one mark, while 0x294 and 0x400 keep the word and
  // write nothing. The identified, unit and link firmware are all set to the same value, so no
  // source disagrees.
  for (const auto& [firmware, cleared] : {std::pair{0x293, true}, {0x294, false}, {0x400, false}}) {
    SCOPED_TRACE(firmware);
    session.IdentifyEcu(session.PlatformNumber(), firmware);
    session.Unit1.LiveFirmwareVersion = static_cast<std::uint16_t>(firmware);
    liveFirmware = static_cast<std::int16_t>(firmware);
    session.WriteWord(ConfigBlock::Cnf, kCnfOptions,
                      static_cast<std::int16_t>(0x2000 | kCnfOptionShowPetrolOutsideRange));
    marks = 0;
    Open(*advanced);
    EXPECT_EQ(session.WorkingCnf()[kCnfOptions],
              cleared ? kCnfOptionShowPetrolOutsideRange
                      : static_cast<std::int16_t>(0x2000 | kCnfOptionShowPetrolOutsideRange));
    EXPECT_EQ(marks, cleared ? 1 : 0);
    // Accept closes the page before the next row opens it again.
    advanced->SBAceptar->click();
  }
}

TEST_F(AdvancedPageTest, CancelGivesBackEveryWordThePageWroteInBothBlocks) {
  session.WriteWord(ConfigBlock::Cnf, kCnfMinimumSpeed, 800);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2MapMin, 100);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2EmulacionMap, -50);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2ReduccionEmuTps1, 30);
  Open(*advanced);
  // The word -50 shows as slider position 50 and as text -5.00, and the later move to 120 gives
  // the word -120 and the text -12.00.
  EXPECT_EQ(advanced->SS_CNF2_EMULACION_MAP->value(), 50);
  EXPECT_EQ(advanced->GE_CNF2_EMULACION_MAP->text(), "-5.00");

  advanced->SBCancelar->click();
  EXPECT_EQ(marks, 0) << "nothing changed, nothing written";

  Open(*advanced);
  Choose(advanced->SGRPMMinima, 3);      // 550
  Choose(advanced->CB_CNF2_MAP_MIN, 8);  // 200
  advanced->RB_PrenderLedDeNaftaCuandoEstamosEnNaftaPorFueraDeRango->click();
  // Moving this slider also zeroes ReduccionEmuTps1 in Cnf2, and the four edits still come to four
  // marks.
  advanced->SS_CNF2_EMULACION_MAP->setValue(120);
  EXPECT_EQ(session.WorkingCnf()[kCnfMinimumSpeed], 550);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2MapMin], 200);
  EXPECT_EQ(session.WorkingCnf()[kCnfOptions], kCnfOptionShowPetrolOutsideRange);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2EmulacionMap], -120);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2ReduccionEmuTps1], 0);
  EXPECT_EQ(advanced->GE_CNF2_EMULACION_MAP->text(), "-12.00");
  EXPECT_EQ(marks, 4);

  session.WriteWord(ConfigBlock::Cnf, kCnfCorrection, 77);  // another writer's word
  // Escape acts as Cancel. It closes the page and restores only the five words the page changed,
  // so the correction word written by another writer keeps 77, and the restore counts as one more
  // mark.
  Press(advanced.get(), Qt::Key_Escape);
  EXPECT_FALSE(advanced->isVisible());
  EXPECT_EQ(session.WorkingCnf()[kCnfMinimumSpeed], 800);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2MapMin], 100);
  EXPECT_EQ(session.WorkingCnf()[kCnfOptions], 0);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2EmulacionMap], -50);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2ReduccionEmuTps1], 30);
  EXPECT_EQ(session.WorkingCnf()[kCnfCorrection], 77);
  EXPECT_EQ(marks, 5);
}

TEST_F(AdvancedPageTest, TheGreyWireBoxesStayExclusiveAndTheProbeStopsTheMapEmulation) {
  // Uses the grey-wire platform with live firmware 0x386, where the boxes are enabled and the
  // options word 0 leaves the MAP box ticked.
  session.IdentifyEcu(kGreyWirePlatform, session.FirmwareVersion());
  session.Unit1.LiveFirmwareVersion = 0x386;
  Open(*advanced);
  Tick();
  // ASSERT because the clicks below mean nothing on a disabled box.
  ASSERT_TRUE(advanced->RB_QZ48_EMULA_SONDA->isEnabled());
  EXPECT_TRUE(advanced->RB_QZ48_EMULA_MAP->isChecked());
  EXPECT_TRUE(advanced->SS_CNF2_EMULACION_MAP->isEnabled());

  advanced->RB_QZ48_EMULA_SONDA->click();
  EXPECT_FALSE(advanced->RB_QZ48_EMULA_MAP->isChecked());
  // Ticking the probe box unticks MAP and writes the probe bit alone into the options word, as one
  // mark.
  EXPECT_EQ(static_cast<std::uint16_t>(session.WorkingCnf()[kCnfOptions]), kCnfOptionGreyWireEmulatesProbe);
  EXPECT_EQ(marks, 1);
  EXPECT_TRUE(advanced->SS_CNF2_EMULACION_MAP->isEnabled()) << "until the next tick";
  Tick();
  EXPECT_FALSE(advanced->SS_CNF2_EMULACION_MAP->isEnabled());
  EXPECT_FALSE(advanced->GE_CNF2_EMULACION_MAP->isEnabled());

  advanced->RB_QZ48_EMULA_SONDA->click();  // unticked: the MAP box is ticked again
  EXPECT_TRUE(advanced->RB_QZ48_EMULA_MAP->isChecked());
  // Unticking writes the options word back to 0, and the slider is re-enabled only after the next
  // Tick.
  EXPECT_EQ(session.WorkingCnf()[kCnfOptions], 0);
  Tick();
  EXPECT_TRUE(advanced->SS_CNF2_EMULACION_MAP->isEnabled());
}

TEST_F(AdvancedPageTest, TheSensorTypeSetsTheThresholdsAndTheLevelButton) {
  // The thresholds start at zero, so the standard sensor (index 0) is shown and the level button
  // is disabled.
  Open(*advanced);
  EXPECT_EQ(advanced->CBSensorType->currentIndex(), 0);
  EXPECT_FALSE(advanced->SBLevelSensorConf->isEnabled());

  Choose(advanced->CBSensorType, 1);
  // Choosing the custom sensor writes default thresholds 0x140A and 0x281E into both words as one
  // mark. When the words are already set (0x2010 below), choosing it again keeps them.
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds01], 0x140A);
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds23], 0x281E);
  EXPECT_EQ(marks, 1);
  ASSERT_TRUE(advanced->SBLevelSensorConf->isEnabled());
  advanced->SBLevelSensorConf->click();
  EXPECT_TRUE(level->isVisible());
  // FormActivate is called directly to load the level page from the thresholds just written.
  level->FormActivate();
  EXPECT_EQ(level->GE_LEVEL[3]->text(), "4.00");

  session.WriteWord(ConfigBlock::Cnf, kCnfLevelThresholds01, 0x2010);  // thresholds set before are kept
  Choose(advanced->CBSensorType, 1);
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds01], 0x2010);

  // Going back to the standard sensor zeroes both threshold words and disables the level button
  // again.
  Choose(advanced->CBSensorType, 0);
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds01], 0);
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds23], 0);
  EXPECT_FALSE(advanced->SBLevelSensorConf->isEnabled());
}

// Platform and firmware in, enabled states and captions out.
TEST_F(AdvancedPageTest, TheOptionGroupsFollowPlatformAndFirmware) {
  // One row per platform and firmware case. The probe flag seeds the options word with the
  // grey-wire probe bit. For example, at 0x386 on the grey-wire platform the probe bit disables
  // the slider, while at 0x385 the boxes are off and the slider stays on.
  struct Row {
    std::int32_t platform;
    std::uint16_t firmware;
    std::uint16_t lockWord;
    bool probe;  // CNF 19 bit 15
    bool addOn;
    bool emulations;
    bool slider;
    bool greyWire;
    bool rail;
  };
  const Row rows[] = {
      {0x16, 0x400, 0, false, true, true, true, false, false},
      {0x21, 0x400, 0, false, false, false, false, false, false},
      {0x35, 0x44F, 0, false, false, false, false, false, false},
      {0x35, 0x450, 0, false, true, false, false, false, false},
      {kGreyWirePlatform, 0x385, 0, true, true, true, true, false, false},
      {kGreyWirePlatform, 0x386, 0, false, true, true, true, true, false},
      {kGreyWirePlatform, 0x386, 0, true, true, true, false, true, false},
      {0x24, 0x386, 0, true, true, true, false, true, false},
      {0x2E, 0x400, 0, false, true, true, true, true, false},
      {0x16, 0x452, 0x0002, false, true, false, false, false, false},
      {kIdPlatform, 0x398, 0, false, true, true, true, false, false},
      {kIdPlatform, 0x399, 0, false, true, true, true, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.platform) + " at " + std::to_string(row.firmware));
    // The identified firmware is left as it was; only the live firmware and the lock word vary per
    // row. The lock word 0x0002 on platform 0x16 turns off the emulations and the slider.
    session.IdentifyEcu(row.platform, session.FirmwareVersion());
    session.Unit1.LiveFirmwareVersion = row.firmware;
    session.Unit1.LockWord = row.lockWord;
    session.WriteWord(ConfigBlock::Cnf, kCnfOptions,
                      static_cast<std::int16_t>(row.probe ? kCnfOptionGreyWireEmulatesProbe : 0));
    Open(*advanced);
    Tick();
    EXPECT_EQ(advanced->SG_CNF2_APORTE_TIN_INICIAL->isEnabled(), row.addOn);
    EXPECT_EQ(advanced->SG_CNF2_TAPORTE_NAFTA_MINIMO->isEnabled(), row.addOn);
    EXPECT_EQ(Title(advanced->GBPettrolAddOn),
              row.addOn ? "Petrol Add On" : "Petrol Add On not available in this DOLVEX Hardware");
    EXPECT_EQ(Title(advanced->GBEmulation),
              row.emulations ? "Other Emulations" : "Other Emulations not available in this DOLVEX Hardware");
    EXPECT_EQ(advanced->SS_CNF2_EMULACION_MAP->isEnabled(), row.slider);
    EXPECT_EQ(advanced->GE_CNF2_EMULACION_MAP->isEnabled(), row.slider);
    EXPECT_EQ(advanced->RB_QZ48_EMULA_MAP->isEnabled(), row.greyWire);
    EXPECT_EQ(advanced->RB_QZ48_EMULA_SONDA->isEnabled(), row.greyWire);
    EXPECT_EQ(advanced->CB_CNF2_PRAIL_MAX_IN_MAP_MIN->isEnabled(), row.rail);
    // Accept closes the page, so each row opens it afresh.
    advanced->SBAceptar->click();
  }
}

TEST_F(AdvancedPageTest, TheLevelGroupNeedsFirmware132WhileOnLine) {
  struct Row {
    int linkState;
    std::int16_t liveFirmware;
    bool available;
  };
  // Link state 2 with live firmware below 0x132 makes the group unavailable, while states 0 and 1
  // leave it available even at 0x131 or 0. The last row repeats the first to show the group turns
  // off again after being on.
  const Row rows[] = {{2, 0x131, false}, {2, 0x132, true}, {0, 0x131, true}, {1, 0, true}, {2, 0x131, false}};
  session.WriteWord(ConfigBlock::Cnf, kCnfLevelThresholds01, 0x140A);
  session.WriteWord(ConfigBlock::Cnf, kCnfLevelThresholds23, 0x281E);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.linkState) + " at " + std::to_string(row.liveFirmware));
    main.SetLinkState(row.linkState);
    liveFirmware = row.liveFirmware;
    Open(*advanced);
    EXPECT_EQ(advanced->SGLevelTankSensor->isEnabled(), row.available);
    EXPECT_EQ(Title(advanced->SGLevelTankSensor),
              row.available ? "Tank Level Sensor" : "Tank Level Sensor - Feature not available");
    // With non-zero thresholds the custom sensor is shown only while the group is available, and
    // the words are never changed by the load.
    EXPECT_EQ(advanced->CBSensorType->currentIndex(), row.available ? 1 : 0);
    EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds01], 0x140A) << "the words stay";
    advanced->SBAceptar->click();
  }
}

// Once the groups match the ECU, ticks with nothing changing set nothing again.
TEST_F(AdvancedPageTest, QuietTicksSetNothingAgain) {
  // An event filter that counts EnabledChange events on every widget and returns false, so each
  // event still reaches its widget.
  struct Counter : QObject {
    int changes = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::EnabledChange) ++changes;
      return false;
    }
  } counter;
  // Covers the grey-wire platform, where the probe bit disables the slider, and platform 0x21,
  // where the groups are unavailable.
  for (const std::int32_t platform : {kGreyWirePlatform, 0x21}) {
    SCOPED_TRACE(platform);
    session.IdentifyEcu(platform, session.FirmwareVersion());
    session.Unit1.LiveFirmwareVersion = 0x386;
    session.WriteWord(ConfigBlock::Cnf, kCnfOptions,
                      static_cast<std::int16_t>(kCnfOptionGreyWireEmulatesProbe));
    Open(*advanced);
    // The first tick brings the groups into line with the ECU. Only then are the filters installed
    // and the counter zeroed, so only later changes count.
    Tick();
    std::vector<QString> titles;
    for (QGroupBox* group : advanced->findChildren<QGroupBox*>()) titles.push_back(group->title());
    for (QWidget* widget : advanced->findChildren<QWidget*>()) widget->installEventFilter(&counter);
    counter.changes = 0;
    // Twenty quiet ticks must produce no enabled change and leave every group title as it was.
    for (int tick = 0; tick < 20; ++tick) Tick();
    EXPECT_EQ(counter.changes, 0);
    std::vector<QString> after;
    for (QGroupBox* group : advanced->findChildren<QGroupBox*>()) after.push_back(group->title());
    EXPECT_EQ(after, titles);
    // The filters are removed each round, so the next round installs them once on a fresh count.
    for (QWidget* widget : advanced->findChildren<QWidget*>()) widget->removeEventFilter(&counter);
    advanced->SBAceptar->click();
  }
}

TEST_F(AdvancedPageTest, KeysCloseThePageOrReachTheMainWindow) {
  Open(*advanced);
  Choose(advanced->SGCiclosCambioAGAS, 4);
  advanced->SGCiclosCambioAGAS->setFocus();
  // F4 with focus on a list is handed to the main window as kF1 + 3, and the page stays open.
  Press(advanced.get(), Qt::Key_F4);
  ASSERT_EQ(main.passedKeys.size(), 1u);
  EXPECT_EQ(main.passedKeys[0].first, keys::kF1 + 3);
  EXPECT_TRUE(advanced->isVisible());
  // Return closes the page and keeps the choice 4 in the overlap-cycles word.
  Press(advanced.get(), Qt::Key_Return);
  EXPECT_FALSE(advanced->isVisible());
  EXPECT_EQ(session.WorkingCnf()[kCnfOverlapCyclesToGas], 4);
}

}  // namespace
