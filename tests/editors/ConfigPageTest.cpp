// The lifecycle every configuration page shares, shown on the basic page and its sub-pages: one
// edit per user action, the close reasons, one record of edits from the page's opening to its close,
// the keys (Enter on a focused button on every page), the load's repairs, the shared re-read and the
// language refill.
#include <QCheckBox>
#include <QPushButton>
#include <functional>
#include <string>

#include "editors/PageFixture.h"
#include "editors/TFAdvancedIDSettings.h"
#include "editors/TFAjustesEnFrio.h"
#include "editors/TFConfiguracionAvanzada.h"
#include "editors/TFLevelSensorConf.h"
#include "editors/TFMapeo.h"
#include "editors/TFOBD2Settings.h"
#include "link/LiveWords.h"
#include "session/ConfigItems.h"
#include "session/ConfigSend.h"
#include "support/FilledMapPage.h"
#include "support/WaitUntil.h"

namespace {

class ConfigPageTest : public PageFixture {
 protected:
  ConfigPageTest() {
    session.WriteWord(ConfigBlock::Cnf, kCnfGasInjectorType, 0);
    for (int i = kCnfInjectorPoweredDelay; i <= kCnfInjectorVoltageComplement; ++i)
      session.WriteWord(ConfigBlock::Cnf, i, 11 * i);
    session.WriteWord(ConfigBlock::Cnf2, kCnf2DiametroPicos, 2000);
  }

  CnfBlock cnfBefore() const { return session.WorkingCnf(); }

  // The window system makes `window` the active one, as a click on it does.
  static testing::AssertionResult Activate(QWidget* window) {
    window->activateWindow();
    return WaitUntil([window] { return window->isActiveWindow(); });
  }
};

constexpr int kRail = 1;

TEST_F(ConfigPageTest, ChoosingAPresetWritesItsWordsAtOnceInOneEdit) {
  Open(*basic);
  Choose(basic->SGTipoInyectorGas, kRail);

  const std::vector<int> rail{200, 200, 4000, 30000, 44, 56};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(session.WorkingCnf()[kCnfInjectorPoweredDelay + i], rail[i]) << "CNF " << 5 + i;
  }
  EXPECT_EQ(session.WorkingCnf()[kCnfGasInjectorType], kRail);
  EXPECT_FALSE(basic->SBConfiguracionInyector->isVisibleTo(basic.get()));
  EXPECT_EQ(marks, 1);
  EXPECT_TRUE(session.ConfigUnsaved());
}

TEST_F(ConfigPageTest, ASendIsDueExactlyEightTicksAfterAChange) {
  Open(*basic);
  mainTimerRunning = true;
  Choose(basic->SGTipoSonda1, 3);
  for (int tick = 1; tick < 8; ++tick) EXPECT_FALSE(IsConfigSendDue(session)) << "tick " << tick;
  EXPECT_TRUE(IsConfigSendDue(session));
}

// Every way of closing the page, after edits in both blocks and a word another window changed.
TEST_F(ConfigPageTest, CloseReasonsKeepOrGiveBackExactlyThePagesWords) {
  struct Row {
    const char* how;
    std::function<void(TFConfiguracion&)> close;
    bool restores;
  };
  const Row rows[] = {
      {"OK", [](TFConfiguracion& page) { page.SBAceptar->click(); }, false},
      {"Enter", [](TFConfiguracion& page) { Press(&page, Qt::Key_Return); }, false},
      {"keypad Enter", [](TFConfiguracion& page) { Press(&page, Qt::Key_Enter); }, false},
      {"Cancel", [](TFConfiguracion& page) { page.SBCancelar->click(); }, true},
      {"Esc", [](TFConfiguracion& page) { Press(&page, Qt::Key_Escape); }, true},
      {"window manager", [](TFConfiguracion& page) { page.close(); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    session.WriteWord(ConfigBlock::Cnf, kCnfGasInjectorType, 0);
    session.WriteWord(ConfigBlock::Cnf2, kCnf2DiametroPicos, 2000);
    // What the load shows in place of a word its list cannot show is the page's: Cancel gives that back
    // too.
    const CnfBlock atActivation = session.WorkingCnf();
    Open(*basic);
    basic->SGTipoInyectorGas->setFocus();
    Choose(basic->SGTipoInyectorGas, kRail);
    Choose(basic->SG_CNF2_DIAMETRO_PICOS, 0);
    session.WriteWord(ConfigBlock::Cnf, kCnfCorrection, 77);  // the dashboard's "+" meanwhile
    const CnfBlock edited = session.WorkingCnf();
    marks = 0;

    row.close(*basic);

    EXPECT_FALSE(basic->isVisible());
    EXPECT_EQ(session.WorkingCnf()[kCnfCorrection], 77);
    if (row.restores) {
      CnfBlock expected = atActivation;
      expected[kCnfCorrection] = 77;
      EXPECT_EQ(session.WorkingCnf(), expected);
      EXPECT_EQ(session.WorkingCnf2()[kCnf2DiametroPicos], 2000);
      EXPECT_EQ(marks, 1);
    } else {
      EXPECT_EQ(session.WorkingCnf(), edited);
      EXPECT_EQ(session.WorkingCnf2()[kCnf2DiametroPicos], 1500);
      EXPECT_EQ(marks, 0);
    }
  }
}

TEST_F(ConfigPageTest, ACancelWithoutChangeWritesAndMarksNothing) {
  session.MarkSaved();
  const CnfBlock before = session.WorkingCnf();
  Open(*basic);  // its lists show words they cannot show as they are: the page's, not the user's
  basic->SBCancelar->click();
  EXPECT_EQ(session.WorkingCnf(), before);
  EXPECT_EQ(marks, 0);
  EXPECT_FALSE(session.ConfigUnsaved());
}

// Cancel gives back every word the page changed since it opened, and what the windows it opened on
// the user's behalf kept: coming back to the page in between takes no new record.
TEST_F(ConfigPageTest, CancelGivesBackEverythingSinceThePageOpenedWhateverWindowCameInBetween) {
  constexpr int kVEngine = 1;
  struct Row {
    const char* detour;
    std::function<void()> take;
  };
  const Row rows[] = {
      {"another window active, then the page",
       [&] {
         QWidget other;
         other.show();
         ASSERT_TRUE(Activate(&other));
         ASSERT_TRUE(Activate(basic.get()));
       }},
      {"the injector sub-page's Cancel",
       [&] {
         basic->SBConfiguracionInyectorClick();  // its button shows: the injector type is custom
         injector->FormActivate();
         Choose(injector->SGTiempoMinimo, 0);
         injector->SBCancelar->click();
       }},
      {"the injector sub-page's OK",
       [&] {
         basic->SBConfiguracionInyectorClick();
         injector->FormActivate();
         Choose(injector->SGTiempoMinimo, 0);
         injector->SBAceptar->click();
       }},
      {"the V-engine page's OK",
       [&] {
         Choose(basic->SGTipoMotor, kVEngine);
         ASSERT_TRUE(vEngine->isVisible());
         vEngine->FormActivate();
         vEngine->InjectorBoxes[2]->click();
         vEngine->RaiseCorrection();
         vEngine->SBAceptar->click();
         basic->FormReturn();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.detour);
    session.WriteWord(ConfigBlock::Cnf, kCnfLambda1Type, 1);
    const CnfBlock atOpening = session.WorkingCnf();
    Open(*basic);
    Choose(basic->SGTipoSonda1, 4);
    row.take();
    ASSERT_TRUE(basic->isVisible());
    EXPECT_EQ(session.WorkingCnf()[kCnfLambda1Type], 4);

    basic->SBCancelar->click();

    EXPECT_EQ(session.WorkingCnf(), atOpening);
  }
}

TEST_F(ConfigPageTest, KeysFollowEachPagesPolicy) {
  // The basic page passes every key but Enter and Esc to the main window's shortcuts.
  Open(*basic);
  basic->SGTipoMotor->setFocus();
  main.takenKeys = {keys::kF1 + 3};
  Press(basic.get(), Qt::Key_F4);
  Press(basic.get(), Qt::Key_F10);
  ASSERT_EQ(main.passedKeys.size(), 2u);
  EXPECT_EQ(main.passedKeys[0].first, keys::kF1 + 3);
  EXPECT_EQ(main.passedKeys[1].first, keys::kF10);
  EXPECT_EQ(main.toggleFuelCalls, 0);
  EXPECT_TRUE(basic->isVisible());

  // A modal sub-page toggles the fuel with F10 and passes nothing on; OK stays disabled.
  main.passedKeys.clear();
  Open(*injector);
  injector->SGTiempoMinimo->setFocus();
  Press(injector.get(), Qt::Key_F10);
  Press(injector.get(), Qt::Key_F5);
  EXPECT_EQ(main.toggleFuelCalls, 1);
  EXPECT_TRUE(main.passedKeys.empty());
  EXPECT_TRUE(injector->isVisible());
  Press(injector.get(), Qt::Key_Return);  // closes as OK though OK is disabled
  EXPECT_FALSE(injector->isVisible());

  // The V-engine page: Esc cancels its edit, Enter keeps it; nothing is passed on.
  session.WriteWord(ConfigBlock::Cnf, kCnfEngineType, 1);
  for (const bool enter : {false, true}) {
    SCOPED_TRACE(enter ? "Enter" : "Esc");
    Open(*vEngine);
    const CnfBlock atOpening = session.WorkingCnf();
    vEngine->InjectorBoxes[2]->click();
    vEngine->RaiseCorrection();
    Press(vEngine.get(), Qt::Key_F4);
    EXPECT_TRUE(vEngine->isVisible());
    Press(vEngine.get(), enter ? Qt::Key_Return : Qt::Key_Escape);
    EXPECT_FALSE(vEngine->isVisible());
    EXPECT_EQ(vEngine->result(), enter ? 1 : 2);
    EXPECT_EQ(session.WorkingCnf()[kCnfVEngineInjector1 + 2],
              enter ? 101 : atOpening[kCnfVEngineInjector1 + 2]);
    EXPECT_TRUE(main.passedKeys.empty());
  }
}

// A focused button takes Enter as its own click, whether or not the page sees keys before its
// controls: Enter on Cancel gives the page's edit back, Enter on OK keeps it.
TEST_F(ConfigPageTest, EnterOnAFocusedButtonIsThatButtonsClickOnEveryPage) {
  TFConfiguracionAvanzada advanced;
  TFMapeo mapEditor;
  TFAdvancedIDSettings advancedId;
  TFAjustesEnFrio cold;
  TFLevelSensorConf level;
  TFOBD2Settings obd;
  struct Row {
    const char* page;
    ConfigPage* window;
    WordRef word;
  };
  const Row rows[] = {
      {"basic", basic.get(), CnfWord(kCnfChangeOverSpeed)},
      {"advanced", &advanced, CnfWord(kCnfCorrectionDelay)},
      {"map editor", &mapEditor, CnfWord(kCnfCorrDesaceleracion)},
      {"advanced ID", &advancedId, Cnf2Word(kCnf2ReduccionSustititucionAumentoCarga)},
      {"cold settings", &cold, CnfWord(kCnfTempredCorrection)},
      {"level sensor", &level, CnfWord(kCnfLevelThresholds01)},
      {"injector", injector.get(), CnfWord(kCnfInjectorMinimumOn)},
      {"MAP sensor", mapSensor.get(), CnfWord(kCnfMapSensorIdle)},
      {"V-engine", vEngine.get(), CnfWord(kCnfVEngineInjector1)},
      {"OBD-II settings", &obd, Cnf2Word(kCnf2ObdOptions)},
  };
  constexpr int kEdited = 0x0123;
  for (const Row& row : rows)
    for (const bool cancel : {true, false}) {
      SCOPED_TRACE(std::string(row.page) + (cancel ? ", Cancel" : ", OK"));
      const int loaded = ReadPart(session, row.word);
      Open(*row.window);
      ConfigEdit(*row.window).Set(row.word, kEdited);  // as the page's own controls write it
      QPushButton* button = cancel ? row.window->SBCancelar : row.window->SBAceptar;
      button->setFocus();
      ASSERT_EQ(row.window->focusWidget(), button);

      Press(row.window, Qt::Key_Return);

      EXPECT_FALSE(row.window->isVisible());
      EXPECT_EQ(row.window->result(), cancel ? 2 : 1);
      EXPECT_EQ(ReadPart(session, row.word), cancel ? loaded : kEdited);
    }
}

// Enter on a page's other buttons presses them; the page stays open.
TEST_F(ConfigPageTest, EnterOnAnotherFocusedButtonPressesIt) {
  TFConfiguracionAvanzada advanced;
  TFLevelSensorConf level;
  TFMapeo mapEditor;
  main.link.vid[kVidFirmwareVersion] = 0x400;
  session.WriteWord(ConfigBlock::Cnf, kCnfLevelThresholds01,
                    0x140A);  // a custom sensor: its settings button is enabled
  session.WriteWord(ConfigBlock::Cnf, kCnfLevelThresholds23, 0x281E);
  session.WriteMapPage(0, FilledMapPage(10));
  struct Row {
    const char* button;
    ConfigPage* window;
    QPushButton* focused;
    std::function<bool()> pressed;
  };
  const Row rows[] = {
      {"Injector Settings", basic.get(), basic->SBConfiguracionInyector,
       [&] { return injector->isVisible(); }},
      {"Level Sensor Configuration", &advanced, advanced.SBLevelSensorConf,
       [&] { return level.isVisible(); }},
      {"+ 5 %", &mapEditor, mapEditor.SBMapeoMas5, [&] { return session.WorkingMapPage(0)[0] == 15; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button);
    Open(*row.window);
    mapEditor.SGMapeo->SetSelection({1, 1, 1, 1});
    row.focused->setFocus();
    ASSERT_EQ(row.window->focusWidget(), row.focused);
    ASSERT_TRUE(row.focused->isEnabled());

    Press(row.window, Qt::Key_Return);

    EXPECT_TRUE(row.pressed());
    EXPECT_TRUE(row.window->isVisible());
  }
}

// The load writes nothing but its silent repairs, although setting a check box fires its signals.
TEST_F(ConfigPageTest, TheLoadWritesOnlyItsSilentRepairs) {
  struct Row {
    int word;
    int value;
    int repaired;
    QComboBox* TFConfiguracion::*list;
    const char* shown;
  };
  const Row rows[] = {
      {kCnfChangeOverDelay, 300, 240, &TFConfiguracion::SGTiempoInicial, "240"},
      {kCnfChangeOverDelay, 5, 20, &TFConfiguracion::SGTiempoInicial, "20"},
      {kCnfChangeOverDelay, 33, 33, &TFConfiguracion::SGTiempoInicial, "30"},
      {kCnfChangeOverSpeed, 3550, 3500, &TFConfiguracion::SGRPMDeCambio, "3500"},
      {kCnfMinimumGasPressure, -5, -1, &TFConfiguracion::SGPresionGasMinima, "Without Supervision"},
      {kCnfMinimumGasPressure, 650, 650, &TFConfiguracion::SGPresionGasMinima, "0.7"},
      {kCnfMinimumGasPressure, 0, 0, &TFConfiguracion::SGPresionGasMinima, "0.6"},
      {kCnfMinimumGasPressure, 2501, 2501, &TFConfiguracion::SGPresionGasMinima, ""},
      {kCnfMinimumEngineTemperature, -7, -1, &TFConfiguracion::SGTemperaturaAguaMinima,
       "Without Supervision"},
      {kCnfMinimumEngineTemperature, 12, 12, &TFConfiguracion::SGTemperaturaAguaMinima, "15"},
      {kCnfGasInjectorType, 9, 9, &TFConfiguracion::SGTipoInyectorGas, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.word) + " = " + std::to_string(row.value));
    session.WriteWord(ConfigBlock::Cnf, row.word, row.value);
    session.WriteWord(ConfigBlock::Cnf, kCnfOptions, 0x0201);
    session.WriteWord(ConfigBlock::Cnf2, kCnf2ObdOptions, 0x0080);
    marks = 0;
    Open(*basic);
    EXPECT_EQ(session.WorkingCnf()[row.word], row.repaired);
    EXPECT_EQ(((*basic).*row.list)->currentText().toStdString(), row.shown);
    EXPECT_TRUE(basic->CBUsarMAP->isChecked());
    EXPECT_TRUE(basic->CB_ConmutarEnLazoCerrado->isChecked());
    EXPECT_EQ(session.WorkingCnf()[kCnfOptions], 0x0201);
    EXPECT_EQ(marks, 0);
    basic->SBAceptar->click();
  }
}

TEST_F(ConfigPageTest, UntickingABitBoxClearsOnlyItsBit) {
  session.WriteWord(ConfigBlock::Cnf, kCnfOptions, 0x0201);
  Open(*basic);
  basic->CBUsarMAP->click();
  EXPECT_EQ(session.WorkingCnf()[kCnfOptions], 0x0001);
  EXPECT_EQ(marks, 1);
}

// Both pages open when the link comes on line get one read between them, the sub-page's tick
// coming while the read runs; staying on line reads no more, a new link-up once more.
TEST_F(ConfigPageTest, OneRereadPerLinkUpSharedBetweenOpenPages) {
  main.SetLinkState(0);
  Open(*basic);
  Open(*injector);
  basic->Timer1Timer();
  injector->Timer1Timer();
  EXPECT_EQ(reads, 0);

  duringRead = [&] {
    session.WriteWord(ConfigBlock::Cnf, kCnfLambda1Type, 5);
    session.WriteWord(ConfigBlock::Cnf, kCnfInjectorMinimumOn, 1100);
    injector->Timer1Timer();  // the read's waits let the other page tick
  };
  main.linkState = 2;  // the link is up; the main timer is still connecting
  basic->Timer1Timer();
  EXPECT_EQ(reads, 0);
  main.SetLinkState(2);
  basic->Timer1Timer();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(basic->SGTipoSonda1->currentIndex(), 5);
  EXPECT_EQ(injector->SGTiempoMinimo->currentText(), "1.1");

  for (int tick = 0; tick < 5; ++tick) {
    basic->Timer1Timer();
    injector->Timer1Timer();
  }
  EXPECT_EQ(reads, 1);

  main.SetLinkState(1);
  injector->Timer1Timer();
  basic->Timer1Timer();
  main.SetLinkState(2);
  injector->Timer1Timer();
  basic->Timer1Timer();
  EXPECT_EQ(reads, 2);
}

// The page's re-read waits until its change has been sent, then shows what the ECU holds; the words
// the page changed before it stay the page's, and Cancel gives them back as the page opened with them.
TEST_F(ConfigPageTest, ARereadWaitsForTheSendAndCancelStillGivesBackThePagesWords) {
  session.WriteWord(ConfigBlock::Cnf, kCnfLambda1Type, 1);
  session.WriteWord(ConfigBlock::Cnf, kCnfLambda2Type, 1);
  Open(*basic);
  Choose(basic->SGTipoSonda1, 2);
  duringRead = [&] {
    session.WriteWord(ConfigBlock::Cnf, kCnfLambda2Type, 6);
  };  // a word the page left, as the ECU has it
  basic->Timer1Timer();
  EXPECT_EQ(reads, 0) << "the change is still to be sent";
  session.TakeDueSend(OwedBlock::Configuration);  // the main timer has sent it
  basic->Timer1Timer();
  ASSERT_EQ(reads, 1);
  EXPECT_EQ(basic->SGTipoSonda2->currentIndex(), 6);
  Choose(basic->SGTipoSonda1, 3);
  marks = 0;
  basic->SBCancelar->click();
  EXPECT_EQ(session.WorkingCnf()[kCnfLambda1Type], 1);
  EXPECT_EQ(session.WorkingCnf()[kCnfLambda2Type], 6);
  EXPECT_EQ(marks, 1);
}

// After a language switch an open page refills its lists and shows its words again, without a new
// snapshot and without writing anything.
TEST_F(ConfigPageTest, RefillingTheListsReselectsWithoutWriting) {
  session.WriteWord(ConfigBlock::Cnf, kCnfChangeOverDelay, 300);
  session.WriteWord(ConfigBlock::Cnf, kCnfIgnitionSystem, 2);
  Open(*basic);
  Choose(basic->SGTipoSonda2, 3);
  session.WriteWord(ConfigBlock::Cnf, kCnfChangeOverDelay,
                    300);  // as a file could bring it: the refill repairs nothing
  const CnfBlock before = session.WorkingCnf();
  marks = 0;

  basic->FillCombos();

  EXPECT_EQ(session.WorkingCnf(), before);
  EXPECT_EQ(marks, 0);
  EXPECT_EQ(basic->SGTipoSistemaEncendido->currentText(), "3 Cylinders");
  EXPECT_EQ(basic->SGTiempoInicial->currentText(), "240");
  EXPECT_EQ(basic->SGTipoSonda2->count(), 9);
  basic->SBCancelar->click();  // still the record of the opening
  EXPECT_NE(session.WorkingCnf()[kCnfLambda2Type], 3);
}

}  // namespace
