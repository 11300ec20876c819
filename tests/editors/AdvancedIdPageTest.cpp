// The advanced ID and diesel page: the load's repairs and what they schedule, the injector limit by
// the cylinder count, the packed bytes that snap back at the reload and that key steps still move on,
// the reference source's ranges, captions and gates, and Cancel after edits that reloaded the page.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <string>
#include <utility>

#include "components/spSkinGEdit.h"
#include "editors/PageFixture.h"
#include "editors/TFAdvancedIDSettings.h"
#include "link/LiveWords.h"
#include "session/ConfigItems.h"

namespace {

// The platform number the reference-source test identifies the ECU as; with it every choice of
// source is stored, while the kObdPlatform step at the end of that test turns a choice of 3 into
// 0.
constexpr std::int32_t kPlatformWithReferenceSource = 0x1A;

// Opens one TFAdvancedIDSettings page on the fixture's session. Tests set words with WriteWord
// before Open, then drive the page's controls and read the working second block back. They zero
// `marks` just before the action whose marks they count.
class AdvancedIdPageTest : public PageFixture {
 protected:
  // Every test starts from six cylinders, angle 0, injector word 6 and reference 2, unless it
  // writes over them before opening the page.
  AdvancedIdPageTest() {
    SetCylinders(6);
    session.WriteWord(ConfigBlock::Cnf2, kCnf2AnguloAvancePigVsPin, 0);
    session.WriteWord(ConfigBlock::Cnf2, kCnf2InyectoresYPulsos, 6);
    session.WriteWord(ConfigBlock::Cnf2, kCnf2Reference, 2);
  }

  // Packs the gas fuel mode, shifted left by one, with `count` into the status word through
  // WithCylinderCount. The injector rows below change the cylinder count this way, and with it
  // which injector values the page keeps.
  void SetCylinders(int count) {
    session.Unit1.StatusWord = WithCylinderCount(std::uint16_t(kFuelModeGas << 1), count);
  }
  // A user's move: the slider's own change, outside any load.
  static void Move(QSlider* slider, int position) { slider->setValue(position); }
  // The text of the read-out label the page pairs with `slider`, as a std::string so it compares
  // with the rows' literals.
  std::string ReadOut(const QSlider* slider) const { return page->ReadOutOf(slider)->text().toStdString(); }
  static std::string Caption(const QLabel* label) { return label->text().toStdString(); }

  // One page object for the whole test; rows reopen it with Open after SBAceptar or SBCancelar
  // closed it.
  std::unique_ptr<TFAdvancedIDSettings> page = std::make_unique<TFAdvancedIDSettings>();
};

// Each row writes a value the page's lists cannot show, opens the page and checks the load's
// repair. For example, angle 17 lies between entries, is stored as 50 and shown as "5"; nine
// injectors with four cylinders become 5, shown "4 / 4". A row expects one mark only when the
// stored value changed, and Cancel must keep the repair.
TEST_F(AdvancedIdPageTest, TheLoadRepairsWhatItsListsCannotShowAndSchedulesTheRepair) {
  struct Row {
    const char* what;
    int word;
    int before;
    int cylinders;
    int after;
    // A pointer to the member combo box showing the word; nullptr rows check only the stored word,
    // since the MAP emulation word has no box here.
    QComboBox* TFAdvancedIDSettings::*box;  // shows the word, or none
    const char* shown;
  };
  using T = TFAdvancedIDSettings;
  const Row rows[] = {
      {"angle between entries", kCnf2AnguloAvancePigVsPin, 17, 6, 50, &T::SG_CNF2_ANGULO_AVANCE_PIG_VS_PIN,
       "5"},
      {"angle above the table", kCnf2AnguloAvancePigVsPin, 3001, 6, 3000,
       &T::SG_CNF2_ANGULO_AVANCE_PIG_VS_PIN, "300"},
      {"angle on the first entry", kCnf2AnguloAvancePigVsPin, -3000, 6, -3000,
       &T::SG_CNF2_ANGULO_AVANCE_PIG_VS_PIN, "-300"},
      {"angle in the fine steps", kCnf2AnguloAvancePigVsPin, -449, 6, -400,
       &T::SG_CNF2_ANGULO_AVANCE_PIG_VS_PIN, "-40"},
      {"no injectors", kCnf2InyectoresYPulsos, 0, 6, 5, &T::SG_CNF2_INYECTORES_Y_PULSOS, "4 / 4"},
      {"all sixteen with six cylinders", kCnf2InyectoresYPulsos, 16, 6, 16, &T::SG_CNF2_INYECTORES_Y_PULSOS,
       "6 / 12"},
      {"above the list", kCnf2InyectoresYPulsos, 17, 6, 5, &T::SG_CNF2_INYECTORES_Y_PULSOS, "4 / 4"},
      {"nine with four cylinders", kCnf2InyectoresYPulsos, 9, 4, 5, &T::SG_CNF2_INYECTORES_Y_PULSOS, "4 / 4"},
      {"eight with four cylinders", kCnf2InyectoresYPulsos, 8, 4, 8, &T::SG_CNF2_INYECTORES_Y_PULSOS,
       "4 / 8"},
      {"pulses above 3", kCnf2QmaxPulsosPorCicloASutituir, 3, 6, 0,
       &T::SG_CNF2_QMAX_PULSOS_POR_CICLO_A_SUTITUIR, "1"},
      {"negative pulses", kCnf2QmaxPulsosPorCicloASutituir, -1, 6, 0,
       &T::SG_CNF2_QMAX_PULSOS_POR_CICLO_A_SUTITUIR, "1"},
      {"MAP emulation beyond 100 %", kCnf2ReduccionEmuTps1, 1001, 6, 0, nullptr, ""},
      {"MAP emulation at -100 %", kCnf2ReduccionEmuTps1, -1000, 6, -1000, nullptr, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetCylinders(row.cylinders);
    session.WriteWord(ConfigBlock::Cnf2, row.word, std::int16_t(row.before));
    // Zeroed before Open, so the count covers the load's own marks and nothing from the row
    // before.
    marks = 0;
    Open(*page);
    EXPECT_EQ(session.WorkingCnf2()[row.word], row.after);
    if (row.box) {
      EXPECT_EQ((page.get()->*row.box)->currentText().toStdString(), row.shown);
    }
    // No repair means no mark. Example: "angle on the first entry" keeps -3000, so `marks` must
    // stay 0, before and after Cancel.
    const bool repaired = row.after != row.before;
    EXPECT_EQ(marks, repaired ? 1 : 0);
    page->SBCancelar->click();
    EXPECT_EQ(session.WorkingCnf2()[row.word], row.after) << "Cancel keeps a repair";
    EXPECT_EQ(marks, repaired ? 1 : 0);
  }
}

// A choice at or beyond the cylinder count's limit stores 5. With four cylinders, item 8 stores 5
// and shows "4 / 4", but item 7 stores 8 and shows "4 / 8". With six cylinders, item 15 stores 16
// and shows "6 / 12".
TEST_F(AdvancedIdPageTest, AChoiceAtOrAboveTheInjectorLimitStoresFive) {
  struct Row {
    int cylinders;
    int item;
    int word;
    const char* shown;
  };
  for (const Row& row : {Row{4, 8, 5, "4 / 4"}, Row{4, 7, 8, "4 / 8"}, Row{6, 15, 16, "6 / 12"}}) {
    SCOPED_TRACE(row.item);
    SetCylinders(row.cylinders);
    Open(*page);
    Choose(page->SG_CNF2_INYECTORES_Y_PULSOS, row.item);
    EXPECT_EQ(session.WorkingCnf2()[kCnf2InyectoresYPulsos], row.word);
    EXPECT_EQ(page->SG_CNF2_INYECTORES_Y_PULSOS->currentText().toStdString(), row.shown);
    // OK closes the page so the next row's SetCylinders takes effect at a fresh Open.
    page->SBAceptar->click();
  }
}

// Moving a packed slider to a position its byte cannot hold snaps the slider and stores the
// nearest byte. The other byte stays 0x37. Example: TPS emulation from at 50 stores 0x370C, so the
// low byte is 12, and the slider shows 48 with the read-out "4.8".
TEST_F(AdvancedIdPageTest, APackedByteSnapsToWhatItCanHoldAndKeepsTheOtherByte) {
  struct Row {
    const char* what;
    QSlider* TFAdvancedIDSettings::*slider;
    int word;
    int position;
    int stored;  // the whole word, from 0x3700 (a low byte moved) or 0x0037 (a high byte)
    int shownPosition;
    const char* readOut;
  };
  using T = TFAdvancedIDSettings;
  const Row rows[] = {
      {"TPS emulation from", &T::SS_CNF2_EMU_TPS_RANGE_MIN, kCnf2EmuTpsRange, 50, 0x370C, 48, "4.8"},
      {"TPS emulation till", &T::SS_CNF2_EMU_TPS_RANGE_MAX, kCnf2EmuTpsRange, 1000, 0xFA37, 1000, "100.0"},
      {"MAP range", &T::SS_CNF2_EMU_MAP_RANGE_MIN, kCnf2EmuMapRange, 250, 0x370C, 240, "0.2"},
      {"rail compensation", &T::SS_CNF2_COMPENSACION_EMU_PRAIL, kCnf2CompensacionEmuPrail, -500, 0x3783, -500,
       "-500"},
      {"cut-off position", &T::SS_CNF2_REDUCCION_SUSTITUCION_CUTOFF_TPS_limit,
       kCnf2ReduccionSustitucionCutoffTps, 575, 0x378F, 572, "57.20"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QSlider* slider = page.get()->*row.slider;
    // The moved byte is told by the name: sliders ending in _MAX move the high byte. The word is
    // preset so that the byte left alone is 0x37, which `stored` expects to find intact.
    const bool highByte = slider->objectName().endsWith("_MAX");
    session.WriteWord(ConfigBlock::Cnf2, row.word, highByte ? 0x0037 : 0x3700);
    Open(*page);
    // Zeroed after Open, so only the move's marks count; at least one is required.
    marks = 0;
    Move(slider, row.position);
    EXPECT_EQ(std::uint16_t(session.WorkingCnf2()[row.word]), row.stored);
    EXPECT_EQ(slider->value(), row.shownPosition);
    EXPECT_EQ(ReadOut(slider), row.readOut);
    EXPECT_GE(marks, 1);
    page->SBAceptar->click();
  }
}

// Each of the byte sliders whose step is finer than what its byte holds, stepped from the keyboard
// from 0 to its end and back: every step stores another byte and keeps the word's other byte.
TEST_F(AdvancedIdPageTest, KeyStepsStoreANewByteAtEveryStepBothWays) {
  struct Row {
    const char* what;
    QSlider* TFAdvancedIDSettings::*slider;
    int word;
    bool highByte;
  };
  using T = TFAdvancedIDSettings;
  const Row rows[] = {
      {"TPS position min", &T::SS_CNF2_POSICION_TPS_MIN_MAX_MIN, kCnf2PosicionTpsMinMax, false},
      {"TPS position max", &T::SS_CNF2_POSICION_TPS_MIN_MAX_MAX, kCnf2PosicionTpsMinMax, true},
      {"TPS emulation from", &T::SS_CNF2_EMU_TPS_RANGE_MIN, kCnf2EmuTpsRange, false},
      {"TPS emulation till", &T::SS_CNF2_EMU_TPS_RANGE_MAX, kCnf2EmuTpsRange, true},
      {"MAP emulation from", &T::SS_CNF2_EMU_MAP_RANGE_MIN, kCnf2EmuMapRange, false},
      {"MAP emulation till", &T::SS_CNF2_EMU_MAP_RANGE_MAX, kCnf2EmuMapRange, true},
      {"cut-off position", &T::SS_CNF2_REDUCCION_SUSTITUCION_CUTOFF_TPS_limit,
       kCnf2ReduccionSustitucionCutoffTps, false},
      {"cut-off reduction", &T::SS_CNF2_REDUCCION_SUSTITUCION_CUTOFF_TPS_red,
       kCnf2ReduccionSustitucionCutoffTps, true},
  };
  struct Keys {
    const char* names;
    Qt::Key up;
    Qt::Key down;
  };
  // Each pair of keys runs a full pass up and down for every row. That covers single steps from
  // the arrow keys and the page step from PageUp and PageDown.
  const Keys keyPairs[] = {{"Right and Left", Qt::Key_Right, Qt::Key_Left},
                           {"Up and Down", Qt::Key_Up, Qt::Key_Down},
                           {"PageUp and PageDown", Qt::Key_PageUp, Qt::Key_PageDown}};
  constexpr int kOtherByte = 0x37;
  constexpr int kTopByte = 250;  // both encodings end at 250
  for (const Row& row : rows)
    for (const auto& [names, up, down] : keyPairs) {
      SCOPED_TRACE(std::string(row.what) + ", " + names);
      QSlider* slider = page.get()->*row.slider;
      // The high or low byte of the row's word, read from the unsigned value so a high byte at or
      // above 0x80 does not come out negative.
      const auto byteOf = [&](bool high) {
        const auto word = std::uint16_t(session.WorkingCnf2()[row.word]);
        return high ? word >> 8 : word & 0xFF;
      };
      // Puts 0x37 in the byte the slider does not move, so each step can check that byte stays
      // put.
      session.WriteWord(ConfigBlock::Cnf2, row.word,
                        std::int16_t(row.highByte ? kOtherByte : kOtherByte << 8));
      Open(*page);
      slider->setFocus();
      // Every step position of the slider stores its own byte, so the way up takes one key per step.
      const int steps = (slider->maximum() - slider->minimum()) / slider->singleStep();
      // The down pass starts where the up pass ended, at the maximum, so both directions walk the
      // whole range.
      for (const auto& [key, sign] : {std::pair{up, 1}, std::pair{down, -1}}) {
        for (int taken = 1; taken <= steps; ++taken) {
          const int before = byteOf(row.highByte);
          const int from = slider->value();
          Press(page.get(), key);
          const int after = byteOf(row.highByte);
          // A step that leaves the byte unchanged, or moves it against the key, fails once and
          // ends the pass. Otherwise every later step would repeat the failure.
          if (sign * (after - before) <= 0) {
            ADD_FAILURE() << "step " << taken << " from position " << from << " stored " << after << " after "
                          << before << "; the slider shows " << slider->value();
            break;
          }
          EXPECT_EQ(byteOf(!row.highByte), kOtherByte);
        }
        // After `steps` presses, the byte must sit at its end, 250 going up and 0 going down, and
        // the slider at its limit. Each press must have moved it one whole step.
        EXPECT_EQ(byteOf(row.highByte), sign > 0 ? kTopByte : 0);
        EXPECT_EQ(slider->value(), sign > 0 ? slider->maximum() : slider->minimum());
      }
      page->SBAceptar->click();
    }
}

// Choosing each reference source on one open page sets both pressure sliders' range and step, the
// captions, the minimum's read-out and whether the angle and injector boxes are enabled. Each row
// follows the one before it, so row 5 after row 7 checks that a repeat of the rail values changes
// nothing.
TEST_F(AdvancedIdPageTest, TheReferenceSourceSetsRangesCaptionsReadOutsAndGates) {
  session.IdentifyEcu(kPlatformWithReferenceSource, session.FirmwareVersion());
  // The minimum 2500 lies beyond the 1000 range some sources give. The check after the loop proves
  // that a narrower range does not rewrite the stored word.
  session.WriteWord(ConfigBlock::Cnf2, kCnf2Reference, 0);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2PresionDieselEntradaMinima, 2500);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2PresionDieselEntradaMaxima, 500);
  struct Row {
    int reference;
    const char* minimumCaption;
    const char* petrolTimeCaption;
    int maximum;
    int step;
    const char* minimumReadOut;
    bool angleEnabled;
    bool injectorsEnabled;
  };
  const char* kDesignMinimum = "Fuel Rail Pressure: Minimun Value [%]";
  const char* kRailMinimum = "Presión Minima Riel [psi] Inicio de Emulación";
  const char* kMapMinimum = "Valor MAP Inicio Aplicacion Multiplicador [mbar]";
  const char* kPetrolTime = "Tiempo Inyección Nafta Virtual Inicial (uS)";
  const Row rows[] = {
      {3, kMapMinimum, "Multiplicador T.I.N. Virtual", 3000, 100, "2.5", true, true},
      {0, kDesignMinimum, kPetrolTime, 1000, 25, "250", false, false},
      {2, kDesignMinimum, kPetrolTime, 1000, 25, "250", true, true},  // the design's range is already 1000
      {8, kMapMinimum, "Multiplicador T.I.N. Virtual", 3000, 100, "2.5", true, true},
      {7, kRailMinimum, kPetrolTime, 1000, 50, "250", true, true},
      {5, kRailMinimum, kPetrolTime, 1000, 50, "250", true, true},  // nothing changes
      {1, kDesignMinimum, kPetrolTime, 1000, 25, "250", true, false},
  };
  Open(*page);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reference);
    Choose(page->CB_CNF2_REFERENCE, row.reference);
    EXPECT_EQ(session.WorkingCnf2()[kCnf2Reference], row.reference);
    EXPECT_EQ(Caption(page->LL_CNF2_PRESION_DIESEL_ENTRADA_MINIMA), row.minimumCaption);
    EXPECT_EQ(Caption(page->LL_CNF2_TINYECCION_NAFTA_INICIAL), row.petrolTimeCaption);
    for (QSlider* slider :
         {page->SS_CNF2_PRESION_DIESEL_ENTRADA_MINIMA, page->SS_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA}) {
      EXPECT_EQ(slider->maximum(), row.maximum);
      EXPECT_EQ(slider->singleStep(), row.step);
    }
    EXPECT_EQ(ReadOut(page->SS_CNF2_PRESION_DIESEL_ENTRADA_MINIMA), row.minimumReadOut);
    EXPECT_EQ(page->SG_CNF2_ANGULO_AVANCE_PIG_VS_PIN->isEnabled(), row.angleEnabled);
    EXPECT_EQ(page->SG_CNF2_INYECTORES_Y_PULSOS->isEnabled(), row.injectorsEnabled);
  }
  EXPECT_EQ(session.WorkingCnf2()[kCnf2PresionDieselEntradaMinima], 2500) << "a narrower range is no edit";

  // Where the platform has no choice, the source is the petrol injection time.
  session.IdentifyEcu(kObdPlatform, session.FirmwareVersion());
  // Re-identifying without reopening the page is enough: choosing 3 now stores 0 and the box shows
  // item 0.
  Choose(page->CB_CNF2_REFERENCE, 3);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2Reference], 0);
  EXPECT_EQ(page->CB_CNF2_REFERENCE->currentIndex(), 0);
}

// Most edits reload the page; Cancel still gives back what the words were when the page opened, the
// MAP emulation word of the word-14 slider included, also after a re-read.
TEST_F(AdvancedIdPageTest, CancelRestoresEveryWordThePageWroteSinceItOpenedAlsoAfterAReread) {
  // Sets known values so that Cancel's result is recognisable after several moves, some of which
  // reload the page.
  session.WriteWord(ConfigBlock::Cnf2, kCnf2ReduccionSustititucionAumentoCarga, 100);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2TempEscapeMaxima, 500);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2ReduccionEmuTps1, -50);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2EmulacionMap, -120);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2EmuMapRange, 0x0A05);
  // Read before Open, because this word is not written here yet Cancel must restore it after
  // Choose changes it.
  const int mapTypeBefore = session.WorkingCnf2()[kCnf2CompensacionEmuMap];
  Open(*page);
  Move(page->SS_CNF2_REDUCCION_SUSTITITUCION_AUMENTO_CARGA, 250);
  Move(page->SS_CNF2_TEMP_ESCAPE_MAXIMA, 750);
  Move(page->SS_CNF2_REDUCCION_EMU_TPS1, -100);
  // Two moves of the same slider: Cancel must give back -50 from the opening, not the -100 of the
  // first move.
  Move(page->SS_CNF2_REDUCCION_EMU_TPS1, -200);
  // Moving the range's high byte to 1000 stores 0x32 over 0x0A and keeps the low 0x05, giving
  // 0x3205. It also sets the MAP emulation word to 0, which Cancel must undo as well.
  Move(page->SS_CNF2_EMU_MAP_RANGE_MAX, 1000);
  Choose(page->CB_CNF2_COMPENSACION_EMU_MAP, 1);
  EXPECT_EQ(ReadOut(page->SS_CNF2_REDUCCION_SUSTITITUCION_AUMENTO_CARGA), "25.00");
  EXPECT_EQ(ReadOut(page->SS_CNF2_REDUCCION_EMU_TPS1), "-20");
  EXPECT_EQ(session.WorkingCnf2()[kCnf2EmulacionMap], 0);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2EmuMapRange], 0x3205);
  // Cancel must put all six words back with a single mark.
  marks = 0;
  page->SBCancelar->click();
  EXPECT_EQ(session.WorkingCnf2()[kCnf2ReduccionSustititucionAumentoCarga], 100);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2TempEscapeMaxima], 500);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2ReduccionEmuTps1], -50);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2EmulacionMap], -120);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2EmuMapRange], 0x0A05);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2CompensacionEmuMap], mapTypeBefore);
  EXPECT_EQ(marks, 1);

  // The re-read shows what the ECU holds. An edit it read back as the page left it is still the
  // page's, and Cancel gives it back; a word it brought otherwise is the ECU's, and Cancel keeps it.
  Open(*page);
  Move(page->SS_CNF2_TEMP_ESCAPE_MAXIMA, 250);
  Move(page->SS_CNF2_REDUCCION_EMU_TPS1, -100);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2TempEscapeMaxima, 900);  // as a read from the ECU brings it
  session.WriteWord(ConfigBlock::Cnf2, kCnf2ReduccionSustititucionAumentoCarga, 300);
  // The re-read reload shows 900 and 300. The temperature edit came back otherwise, so it is the
  // ECU's and Cancel keeps 900. The TPS1 edit came back as the page left it, so Cancel returns
  // -50.
  page->ReloadAfterReread();
  EXPECT_EQ(page->SS_CNF2_TEMP_ESCAPE_MAXIMA->value(), 900);
  EXPECT_EQ(page->SS_CNF2_REDUCCION_SUSTITITUCION_AUMENTO_CARGA->value(), 300);
  page->SBCancelar->click();
  EXPECT_EQ(session.WorkingCnf2()[kCnf2TempEscapeMaxima], 900);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2ReduccionEmuTps1], -50);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2ReduccionSustititucionAumentoCarga], 300);
}

}  // namespace
