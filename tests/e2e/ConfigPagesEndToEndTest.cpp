// The configuration pages in the whole program against the simulated ECU: a choice reaches the ECU
// debounced and verified and Cancel gives it back, also after a look at another window and by Enter on
// the focused Cancel; the open pages share one re-read per link-up; the
// injector sub-page's keys; the refused sensor; the V-engine page following a read from the ECU; the
// language switch with the basic page open; the simulator tools' starting configuration on every
// page; and pictures of the four windows.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

#include "app/StartupValues.h"
#include "components/spSkinGEdit.h"
#include "e2e/PageRig.h"
#include "editors/TFAjusteMotorEnV.h"
#include "editors/TFConfiguracion.h"
#include "editors/TFConfiguracionInyector.h"
#include "editors/TFConfiguracionMAP.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/ConfigRead.h"
#include "session/ConfigSend.h"
#include "sim/tools/support/StartingConfiguration.h"
#include "support/ProgramLook.h"

namespace {

constexpr int kRail = 1;

class ConfigPagesEndToEnd : public PageRig {
 protected:
  ConfigPagesEndToEnd() {
    ecu.setFirmwareVersion(0x400);  // platform 0x16 has OBD-II
    for (int k = 0; k < kCnfVEngineInjectors; ++k) ecu.cnf[kCnfVEngineInjector1 + k] = 0;
  }

  // Now on the clock of the simulator's log (a little late, never early).
  plat::Ms SimulatorTime() const { return plat::SystemClock::instance().now() - simulatorStart_; }
  TFConfiguracion* Basic() { return qobject_cast<TFConfiguracion*>(window->Window("FConfiguracion")); }
  TFConfiguracionInyector* Injector() {
    return qobject_cast<TFConfiguracionInyector*>(window->Window("FConfiguracionInyector"));
  }

  // Opens the basic page with its key on the main window; on line, waits until the read it may ask
  // for is over.
  void OpenBasicPage() {
    ASSERT_TRUE(Press(window.get(), Qt::Key_F4));
    ASSERT_TRUE(Activated(Basic()));
    if (Session().IsConnected()) Settle();
  }

  // The first configuration write the simulator logged at or after `from`.
  std::optional<plat::Ms> FirstCnfWriteFrom(plat::Ms from) {
    for (const auto& entry : device.log())
      if (entry.code == usb::kRequestWriteCnf && entry.time >= from) return entry.time;
    return std::nullopt;
  }

  const plat::Ms simulatorStart_ = plat::SystemClock::instance().now();  // after the simulator's start

  // Answers the next message box with its first button and keeps its title.
  void AnswerMessageBoxes(std::vector<std::string>& titles) {
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, poll, [&titles] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        titles.push_back(box->windowTitle().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    poll->start(20);
  }
};

const std::vector<std::pair<int, int>> kRailWords{
    {kCnfGasInjectorType, kRail}, {5, 200}, {6, 200}, {7, 4000}, {8, 30000}, {9, 44}, {10, 56}};

TEST_F(ConfigPagesEndToEnd, AChoiceReachesTheEcuDebouncedAndCancelGivesItBack) {
  enum class Choice { Mouse, Keyboard };
  enum class Close { Esc, Ok };
  struct Row {
    const char* what;
    Choice choice;
    Close close;
  };
  const Row rows[] = {{"chosen, then Esc", Choice::Mouse, Close::Esc},
                      {"keyboard only, then Esc", Choice::Keyboard, Close::Esc},
                      {"chosen, then OK", Choice::Mouse, Close::Ok}};
  ecu.cnf[kCnfGasInjectorType] = 0;  // "Custom Definition"
  StartOnLine();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Settle();
    OpenBasicPage();
    TFConfiguracion* page = Basic();
    std::vector<std::pair<int, int>> atActivation;
    for (const auto& [word, value] : kRailWords) atActivation.push_back({word, Session().WorkingCnf()[word]});
    ASSERT_TRUE(EcuHolds(atActivation));

    const plat::Ms chosen = SimulatorTime();
    if (row.choice == Choice::Mouse) {
      page->SGTipoInyectorGas->setCurrentIndex(kRail);
      emit page->SGTipoInyectorGas->activated(kRail);
    } else {
      page->SGTipoMotor->setFocus();
      Press(page, Qt::Key_Tab);
      ASSERT_EQ(page->focusWidget(), page->SGTipoInyectorGas);
      Press(page, Qt::Key_Down);  // from "Custom Definition" to "Rail"
    }
    for (const auto& [word, value] : kRailWords)
      EXPECT_EQ(Session().WorkingCnf()[word], value) << "CNF " << word;
    EXPECT_FALSE(page->SBConfiguracionInyector->isVisible());

    ASSERT_TRUE(WaitUntil([&] { return EcuHolds(kRailWords); }));
    const std::optional<plat::Ms> firstWrite = FirstCnfWriteFrom(chosen);
    ASSERT_TRUE(firstWrite);
    EXPECT_GE((*firstWrite - chosen).count(), 350) << "the send waits 8 ticks after the change";

    if (row.close == Close::Esc) {
      Press(page, Qt::Key_Escape);
      EXPECT_FALSE(page->isVisible());
      for (const auto& [word, value] : atActivation)
        EXPECT_EQ(Session().WorkingCnf()[word], value) << "CNF " << word;
      EXPECT_TRUE(WaitUntil([&] { return EcuHolds(atActivation); }));
    } else {
      page->SBAceptar->click();
      Settle();
      EXPECT_TRUE(EcuHolds(kRailWords));
      // Back to custom for the next rows.
      OpenBasicPage();
      emit page->SGTipoInyectorGas->activated(0);
      page->SBAceptar->click();
    }
  }

  // Cancel with no change: nothing written, nothing marked.
  Settle();
  Session().MarkSaved();
  device.clearLog();
  OpenBasicPage();
  Basic()->SBCancelar->click();
  PumpFor(800ms);
  EXPECT_EQ(device.count(usb::kRequestWriteCnf), 0);
  EXPECT_EQ(window->StatusPanelText(StatusPanel::SPConfiguracionModificada), "");
}

// The user changes a word, looks elsewhere and comes back to the page: Esc still gives the word back
// to the ECU, whatever window took the activation in between.
TEST_F(ConfigPagesEndToEnd, EscGivesBackTheChangeAfterALookAtAnotherWindow) {
  constexpr int kNtc5k = 1;
  constexpr int kNtc10k = 2;
  ecu.cnf[kCnfWaterTemperatureSensor] = kNtc5k;
  ecu.cnf[kCnfEngineType] = 0;       // in line
  ecu.cnf[kCnfGasInjectorType] = 0;  // custom: "Injector Settings" shows
  StartOnLine();
  window->show();
  struct Row {
    const char* detour;
    std::function<void(TFConfiguracion*)> take;
  };
  const Row rows[] = {
      {"the dashboard", [&](TFConfiguracion*) { ASSERT_TRUE(ClickOn(window.get())); }},
      {"the oscilloscope, opened with its key from the page",
       [&](TFConfiguracion* page) {
         Press(page, Qt::Key_F3);
         ASSERT_TRUE(WaitUntil([&] { return window->Window("FOsciloscopio")->isActiveWindow(); }));
       }},
      {"the injector sub-page, left with Esc",
       [&](TFConfiguracion* page) {
         page->SBConfiguracionInyector->click();
         ASSERT_TRUE(Activated(Injector()));
         Press(Injector(), Qt::Key_Escape);
       }},
      {"the V-engine page the motor type opens, left with Cancel",
       [&](TFConfiguracion* page) {
         page->SGTipoMotor->setFocus();
         Press(page, Qt::Key_Down);  // "V Engine"
         auto* vEngine = qobject_cast<TFAjusteMotorEnV*>(window->Window("FAjusteMotorEnV"));
         ASSERT_TRUE(Activated(vEngine));
         ASSERT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfEngineType, 1}}); }));
         vEngine->SBCancelar->click();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.detour);
    Settle();
    OpenBasicPage();
    TFConfiguracion* page = Basic();
    page->SGSensorTemperaturaAgua->setFocus();
    Press(page, Qt::Key_Down);
    ASSERT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfWaterTemperatureSensor, kNtc10k}}); }));

    ASSERT_NO_FATAL_FAILURE(row.take(page));
    ASSERT_TRUE(ClickOn(page));
    Press(page, Qt::Key_Escape);

    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(Session().WorkingCnf()[kCnfWaterTemperatureSensor], kNtc5k);
    EXPECT_EQ(Session().WorkingCnf()[kCnfEngineType], 0);
    EXPECT_TRUE(WaitUntil([&] {
      return EcuHolds({{kCnfWaterTemperatureSensor, kNtc5k}, {kCnfEngineType, 0}});
    }));
    window->Window("FOsciloscopio")->close();
  }
}

// Keyboard only: Enter on the focused Cancel cancels; the ECU gets the speed back.
TEST_F(ConfigPagesEndToEnd, EnterOnTheFocusedCancelGivesTheChangeBack) {
  ecu.cnf[kCnfChangeOverSpeed] = 2000;
  StartOnLine();
  OpenBasicPage();
  TFConfiguracion* page = Basic();
  const auto tabTo = [&](QWidget* control) {
    for (int tab = 0; tab < 40 && page->focusWidget() != control; ++tab) Press(page, Qt::Key_Tab);
    return page->focusWidget() == control;
  };
  ASSERT_TRUE(tabTo(page->SGRPMDeCambio));
  Press(page, Qt::Key_Down);
  ASSERT_EQ(Session().WorkingCnf()[kCnfChangeOverSpeed], 2100);
  ASSERT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfChangeOverSpeed, 2100}}); }));
  ASSERT_TRUE(tabTo(page->SBCancelar));
  Picture(page, "config-basic-cancel-focused.png");

  Press(page, Qt::Key_Return);

  EXPECT_FALSE(page->isVisible());
  EXPECT_EQ(page->result(), 2) << "closed as Cancel";
  EXPECT_EQ(Session().WorkingCnf()[kCnfChangeOverSpeed], 2000);
  EXPECT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfChangeOverSpeed, 2000}}); }));
}

// Two pages edit bits of one word. Esc on one gives back only the bits it changed, over the word as
// it stands: what the other page kept with OK stays, in the program and at the ECU.
TEST_F(ConfigPagesEndToEnd, EscGivesBackOnlyThePagesOwnBitsOfASharedWord) {
  struct Row {
    const char* word;
    ConfigBlock block;
    int index;
    const char* basicControl;
    std::uint16_t basicBit;
    const char* otherPage;
    const char* otherControl;
    std::uint16_t otherBit;
  };
  const Row rows[] = {
      {"CNF 19", ConfigBlock::Cnf, kCnfOptions, "CBUsarMAP", kCnfOptionMapStrategy, "FConfiguracionAvanzada",
       "RB_PrenderLedDeNaftaCuandoEstamosEnNaftaPorFueraDeRango", kCnfOptionShowPetrolOutsideRange},
      {"CNF2 37", ConfigBlock::Cnf2, kCnf2ObdOptions, "CB_ConmutarEnLazoCerrado", kCnf2ClosedLoopChangeOver,
       "FOBD2Settings", "SBUseShortTermFuelCorrection", kCnf2ObdUseShortTermFuelCorrection}};
  ecu.cnf[kCnfOptions] = 0;
  ecu.cnf2[kCnf2ObdOptions] = 0;
  StartOnLine();
  const auto inEcu = [&](const Row& row) {
    return row.block == ConfigBlock::Cnf ? EcuCnf()[std::size_t(row.index)]
                                         : EcuCnf2()[std::size_t(row.index)];
  };
  const auto inSession = [&](const Row& row) { return Session().WorkingWord(row.block, row.index); };
  const auto tick = [&](ConfigPage* page, const char* name) {
    auto* box = page->findChild<QCheckBox*>(name);
    ASSERT_TRUE(box) << name;
    ASSERT_TRUE(box->isEnabled()) << name;
    ASSERT_FALSE(box->isChecked()) << name;
    box->click();
  };
  for (const Row& row : rows) {
    for (const bool basicCancels : {true, false}) {
      SCOPED_TRACE(std::string(row.word) +
                   (basicCancels ? ", Esc on the basic page" : ", Esc on the other page"));
      Session().WriteWord(row.block, row.index, 0);
      MarkConfigChanged(Session());
      Settle();
      ASSERT_EQ(inEcu(row), 0);
      ConfigPage* other = PageNamed<ConfigPage>(row.otherPage);
      const auto openOther = [&] {
        window->ShowWindow(row.otherPage);
        ASSERT_TRUE(Activated(other));
        Settle();
      };
      ConfigPage* cancelled = basicCancels ? static_cast<ConfigPage*>(Basic()) : other;
      ConfigPage* kept = basicCancels ? other : static_cast<ConfigPage*>(Basic());
      const std::uint16_t cancelledBit = basicCancels ? row.basicBit : row.otherBit;
      const std::uint16_t keptBit = basicCancels ? row.otherBit : row.basicBit;
      // The page cancelled later is opened first, and its bit reaches the ECU.
      if (basicCancels)
        ASSERT_NO_FATAL_FAILURE(OpenBasicPage());
      else
        ASSERT_NO_FATAL_FAILURE(openOther());
      ASSERT_NO_FATAL_FAILURE(tick(cancelled, basicCancels ? row.basicControl : row.otherControl));
      ASSERT_TRUE(WaitUntil([&] { return inEcu(row) == cancelledBit; }));
      // The other page sets its bit and keeps it with OK.
      if (basicCancels)
        ASSERT_NO_FATAL_FAILURE(openOther());
      else
        ASSERT_NO_FATAL_FAILURE(OpenBasicPage());
      ASSERT_NO_FATAL_FAILURE(tick(kept, basicCancels ? row.otherControl : row.basicControl));
      kept->SBAceptar->click();
      ASSERT_TRUE(WaitUntil([&] { return inEcu(row) == (cancelledBit | keptBit); }));

      ASSERT_TRUE(ClickOn(cancelled));
      Press(cancelled, Qt::Key_Escape);
      EXPECT_FALSE(cancelled->isVisible());
      EXPECT_EQ(inSession(row), keptBit) << "the bit kept with OK is gone";
      Settle();
      EXPECT_EQ(inEcu(row), keptBit);
    }
  }
}

// A page opened only to look, and left with Esc, writes nothing: the values its lists could not show
// as they are (a change-over speed of 25 rpm, overlapping cycles above 10) reach the ECU neither then
// nor with the next change made elsewhere, and the configuration does not count as unsaved.
TEST_F(ConfigPagesEndToEnd, APageOnlyLookedAtWritesNothingOfWhatItsListsShow) {
  ecu.cnf[kCnfChangeOverSpeed] = 25;
  ecu.cnf[kCnfOverlapCyclesToGas] = 22;
  ecu.cnf[kCnfOverlapCyclesToPetrol] = 23;
  ecu.cnf[kCnfCiclosEscalonamiento] = 79;
  ecu.cnf[kCnfCorrection] = 100;
  StartOnLine();
  Session().MarkSaved();
  const std::vector<std::pair<int, int>> looked{{kCnfChangeOverSpeed, 25},
                                                {kCnfOverlapCyclesToGas, 22},
                                                {kCnfOverlapCyclesToPetrol, 23},
                                                {kCnfCiclosEscalonamiento, 79}};
  ASSERT_TRUE(EcuHolds(looked));
  for (const char* name : {"FConfiguracion", "FConfiguracionAvanzada"}) {
    SCOPED_TRACE(name);
    window->ShowWindow(name);
    auto* page = PageNamed<ConfigPage>(name);
    ASSERT_TRUE(Activated(page));
    Settle();
    Press(page, Qt::Key_Escape);
    EXPECT_FALSE(page->isVisible());
    Settle();
    EXPECT_EQ(window->StatusPanelText(StatusPanel::SPConfiguracionModificada), "");
    for (const auto& [word, value] : looked)
      EXPECT_EQ(Session().WorkingCnf()[std::size_t(word)], value) << "CNF " << word;
  }
  ASSERT_TRUE(Press(window->centralWidget(), Qt::Key_Equal, Qt::NoModifier, "="));  // + 1 %
  ASSERT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfCorrection, 110}}); }));
  Settle();
  EXPECT_TRUE(EcuHolds(looked)) << "change-over speed " << EcuCnf()[kCnfChangeOverSpeed] << ", cycles "
                                << EcuCnf()[kCnfOverlapCyclesToGas] << "/"
                                << EcuCnf()[kCnfOverlapCyclesToPetrol] << "/"
                                << EcuCnf()[kCnfCiclosEscalonamiento];
}

// What a page's list shows in place of a value it cannot show is the user's once kept: OK keeps it
// (it goes with the next change sent), choosing it writes it, and Cancel gives it back.
TEST_F(ConfigPagesEndToEnd, OkOrAChoiceWritesWhatTheListShows) {
  ecu.cnf[kCnfChangeOverSpeed] = 25;
  ecu.cnf[kCnfOverlapCyclesToGas] = 22;
  ecu.cnf[kCnfCorrection] = 100;
  StartOnLine();
  OpenBasicPage();
  Basic()->SBAceptar->click();
  EXPECT_EQ(Session().WorkingCnf()[kCnfChangeOverSpeed], 500);
  ASSERT_TRUE(Press(window->centralWidget(), Qt::Key_Equal, Qt::NoModifier, "="));  // + 1 %
  ASSERT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfChangeOverSpeed, 500}, {kCnfCorrection, 110}}); }));

  window->ShowWindow("FConfiguracionAvanzada");
  auto* advanced = PageNamed<ConfigPage>("FConfiguracionAvanzada");
  ASSERT_TRUE(Activated(advanced));
  Settle();
  auto* toGas = advanced->findChild<QComboBox*>("SGCiclosCambioAGAS");
  ASSERT_TRUE(toGas);
  ASSERT_EQ(toGas->currentIndex(), 10);
  emit toGas->activated(10);
  ASSERT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfOverlapCyclesToGas, 10}}); }));
  advanced->SBCancelar->click();
  Settle();
  EXPECT_TRUE(EcuHolds({{kCnfOverlapCyclesToGas, 22}})) << "Cancel gives the value back";
}

// The basic page and the injector sub-page open off line; the ECU comes on line with its own
// configuration: one re-read between them after the connect sequence, none while on line, one more
// after the link was lost and found again.
TEST_F(ConfigPagesEndToEnd, OpenPagesShareOneRereadPerLinkUp) {
  ecu.cnf[kCnfLambda1Type] = 5;
  ecu.cnf[kCnfInjectorMinimumOn] = 1100;
  device.attachEcu(0, ecu);
  device.unplug();
  Start();
  OpenBasicPage();
  Basic()->SBConfiguracionInyectorClick();
  ASSERT_TRUE(Activated(Injector()));

  // Every link-up below starts the same way, the interface found again.
  const auto linkUp = [&] {
    device.clearLog();
    device.replug();
    EXPECT_TRUE(OnLine());
    Settle();
    return CnfReads();
  };
  const auto linkDown = [&] {
    device.unplug();
    ASSERT_TRUE(WaitUntil([&] { return !Session().IsConnected(); }));
    PumpFor(300ms);  // the pages' timers see the link off line
  };

  const int firstLinkUp = linkUp();
  EXPECT_EQ(Basic()->SGTipoSonda1->currentIndex(), 5);
  EXPECT_EQ(Injector()->SGTiempoMinimo->currentText(), "1.1");
  PumpFor(1s);
  EXPECT_EQ(CnfReads(), firstLinkUp) << "no further read while on line";
  linkDown();
  const int secondLinkUp = linkUp();

  // The same link-up with no page open is the connect sequence alone.
  Press(Injector(), Qt::Key_Return);  // its OK stays disabled until a change
  Basic()->SBAceptar->click();
  linkDown();
  const int connectAlone = linkUp();
  device.clearLog();
  ASSERT_TRUE(ReadConfigurationFromEcu(Session(), *window->Comm));
  const int oneRead = CnfReads();
  EXPECT_GT(oneRead, 0);
  EXPECT_EQ(firstLinkUp, connectAlone + oneRead);
  EXPECT_EQ(secondLinkUp, connectAlone + oneRead);
}

// '=' on the main window, then F4 at once: the page's re-read waits until the new correction has
// been sent and verified, and then reads it back.
TEST_F(ConfigPagesEndToEnd, ThePagesRereadWaitsForAChangeStillToBeSent) {
  ecu.cnf[kCnfCorrection] = 100;
  StartOnLine();
  device.clearLog();
  ASSERT_TRUE(Press(window->centralWidget(), Qt::Key_Equal, Qt::NoModifier, "="));
  ASSERT_EQ(Session().WorkingCnf()[kCnfCorrection], 110);
  OpenBasicPage();
  ExpectSentBeforeTheReread(kCnfCorrection, 110);
}

// The basic page open while an ECU with too high a full-power time connects: the connect sequence's
// repair is sent before the page reads the configuration again.
TEST_F(ConfigPagesEndToEnd, TheConnectSequencesRepairReachesTheEcuWithThePageOpen) {
  ecu.cnf[kCnfInjectorFullPower] = 8000;
  device.attachEcu(0, ecu);
  device.unplug();
  Start();
  OpenBasicPage();
  device.replug();
  ASSERT_TRUE(OnLine());
  Settle();
  ExpectSentBeforeTheReread(kCnfInjectorFullPower, 7000);
}

TEST_F(ConfigPagesEndToEnd, TheInjectorSubPageTogglesTheFuelAndCancelGivesBackOnlyItsWords) {
  ecu.cnf[kCnfGasInjectorType] = 0;
  StartOnLine();
  OpenBasicPage();
  TFConfiguracion* basic = Basic();
  basic->SGTipoSonda2->setCurrentIndex(2);
  emit basic->SGTipoSonda2->activated(2);
  basic->SBConfiguracionInyectorClick();
  TFConfiguracionInyector* injector = Injector();
  ASSERT_TRUE(Activated(injector));

  injector->SGTiempoMinimo->setFocus();
  Press(injector, Qt::Key_F10);
  ASSERT_TRUE(FramesArrive(0, 1));
  EXPECT_EQ(Frames(0)[0], Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(injector->isVisible());

  emit injector->SGTiempoMinimo->activated(0);
  ASSERT_EQ(Session().WorkingCnf()[kCnfInjectorMinimumOn], 200);
  Press(injector, Qt::Key_Escape);
  EXPECT_FALSE(injector->isVisible());
  EXPECT_EQ(Session().WorkingCnf()[kCnfInjectorMinimumOn], 500);
  EXPECT_EQ(Session().WorkingCnf()[kCnfLambda2Type], 2);
  EXPECT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfInjectorMinimumOn, 500}, {kCnfLambda2Type, 2}}); }));
}

TEST_F(ConfigPagesEndToEnd, TheNtc3kSensorNeedsFirmware379) {
  for (const std::uint16_t firmware : {0x378, 0x379}) {
    SCOPED_TRACE(firmware);
    ecu.setFirmwareVersion(firmware);
    ecu.cnf[kCnfWaterTemperatureSensor] = 1;
    device.attachEcu(0, ecu);
    if (!window) Start();
    ASSERT_TRUE(
        WaitUntil([&] { return Session().IsConnected() && Session().FirmwareVersion() == firmware; }));
    Settle();
    std::vector<std::string> titles;
    AnswerMessageBoxes(titles);
    device.clearLog();
    OpenBasicPage();
    emit Basic()->SGSensorTemperaturaAgua->activated(3);
    PumpFor(800ms);
    if (firmware < 0x379) {
      EXPECT_EQ(titles, std::vector<std::string>{"Sensor no admitido"});
      EXPECT_EQ(Basic()->SGSensorTemperaturaAgua->currentIndex(), 1);
      EXPECT_EQ(device.count(usb::kRequestWriteCnf), 0);
    } else {
      EXPECT_TRUE(titles.empty());
      EXPECT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfWaterTemperatureSensor, 3}}); }));
    }
    Basic()->SBAceptar->click();
    device.detachEcu(0);
    ASSERT_TRUE(WaitUntil([&] { return !Session().IsConnected(); }));
  }
}

TEST_F(ConfigPagesEndToEnd, TheVEnginePageWritesTheEcuAndFollowsAReadFromIt) {
  StartOnLine();
  OpenBasicPage();
  emit Basic()->SGTipoMotor->activated(1);  // V Engine
  auto* vEngine = qobject_cast<TFAjusteMotorEnV*>(window->Window("FAjusteMotorEnV"));
  ASSERT_TRUE(Activated(vEngine));
  vEngine->InjectorBoxes[2]->click();
  vEngine->spSkinButton8->click();
  EXPECT_EQ(vEngine->GEADICIONAL->text(), "0.10");
  EXPECT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfEngineType, 1}, {kCnfVEngineInjector1 + 2, 101}}); }));

  Settle();
  Ecu(0, [](sim::SimEcu& e) {
    e.cnf[kCnfVEngineInjector1] = 700;
    e.cnf[kCnfVEngineInjector1 + 2] = 0;
  });
  ASSERT_TRUE(ReadConfigurationFromEcu(Session(), *window->Comm));
  EXPECT_TRUE(vEngine->InjectorBoxes[0]->isChecked());
  EXPECT_FALSE(vEngine->InjectorBoxes[2]->isChecked());
  EXPECT_EQ(vEngine->GEADICIONAL->text(), "0.70");

  window->ShowWindow("FConfiguracion");
  ASSERT_TRUE(Activated(Basic()));
  emit Basic()->SGTipoMotor->activated(0);  // In Line
  EXPECT_FALSE(vEngine->isVisible());
  EXPECT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfEngineType, 0}, {kCnfVEngineInjector1, 0}}); }));
}

TEST_F(ConfigPagesEndToEnd, SwitchingToSpanishTranslatesTheOpenPageAndWritesNothing) {
  ecu.cnf[kCnfEngineType] = 1;
  ecu.cnf[kCnfChangeOverMode] = 2;
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  UseCataloguesInEnglish();
  StartOnLine();
  OpenBasicPage();
  TFConfiguracion* page = Basic();
  const CnfBlock before = Session().WorkingCnf();
  const Cnf2Block before2 = Session().WorkingCnf2();
  const bool unsaved = Session().ConfigUnsaved();
  const int writes = device.count(usb::kRequestWriteCnf);

  ASSERT_TRUE(ChooseLanguage("es"));

  EXPECT_EQ(page->windowTitle(), "Configuración Básica");
  EXPECT_EQ(page->findChild<QGroupBox*>("GBEquipamiento")->title(), "Equipamiento");
  EXPECT_EQ(page->SGTipoMotor->currentText(), "Motor en V");
  EXPECT_EQ(page->SGModoDeCambioAGAS->currentText(), "Ralentí o Desaceleración");
  EXPECT_EQ(page->SGPresionGasMinima->itemText(0), "Sin Supervisión");
  EXPECT_EQ(page->SGUsarMapaCorreccion->itemText(0), "Disabled");  // a fixed text
  EXPECT_EQ(Injector()->windowTitle(), "Ajustes Personalizados del Inyector");
  EXPECT_EQ(Session().WorkingCnf(), before);
  EXPECT_EQ(Session().WorkingCnf2(), before2);
  EXPECT_EQ(Session().ConfigUnsaved(), unsaved);
  PumpFor(600ms);
  EXPECT_EQ(device.count(usb::kRequestWriteCnf), writes);
  plat::ResetTranslations();
}

// The by-hand simulator's ECU starts with the program's factory defaults: every list shows a value and
// the connect finds nothing to repair, so nothing is unsaved.
TEST_F(ConfigPagesEndToEnd, TheSimulatorToolsStartingConfigurationFillsEveryListAndLeavesNothingUnsaved) {
  sim::StartWithFactoryConfiguration(ecu);
  StartOnLine();
  EXPECT_FALSE(Session().ConfigUnsaved());
  EXPECT_EQ(window->StatusPanelText(StatusPanel::SPConfiguracionModificada), "");
  int lists = 0;
  for (const char* name :
       {"FConfiguracion", "FConfiguracionAvanzada", "FConfiguracionInyector", "FConfiguracionMAP",
        "FAjustesEnFrio", "FLevelSensorConf", "FOBD2Settings", "FAjusteMotorEnV"}) {
    SCOPED_TRACE(name);
    window->ShowWindow(name);
    auto* page = qobject_cast<ConfigPage*>(window->Window(name));
    ASSERT_TRUE(page && Activated(page));
    Settle();
    for (const QComboBox* list : page->findChildren<QComboBox*>()) {
      if (!list->isVisibleTo(page)) continue;
      ++lists;
      EXPECT_TRUE(list->currentIndex() >= 0 && list->currentIndex() < list->count())
          << list->objectName().toStdString() << " shows no value";
    }
    page->close();
  }
  EXPECT_GT(lists, 20);
  EXPECT_FALSE(Session().ConfigUnsaved()) << "looking changed nothing";
}

TEST_F(ConfigPagesEndToEnd, PicturesOfTheFourWindows) {
  // An installation as a user would describe it.
  ecu.cnf[kCnfIgnitionSystem] = 3;
  ecu.cnf[kCnfGasSensorModel] = 0;
  ecu.cnf[kCnfWaterTemperatureSensor] = 0;
  ecu.cnf[kCnfLambda1Type] = 1;
  ecu.cnf[kCnfLambda2Type] = 0;
  ecu.cnf[kCnfMapType] = 2;
  ecu.cnf[kCnfChangeOverMode] = 2;
  ecu.cnf[kCnfChangeOverSpeed] = 1500;
  ecu.cnf[kCnfChangeOverDelay] = 60;
  ecu.cnf[kCnfMinimumGasPressure] = 800;
  ecu.cnf[kCnfMinimumEngineTemperature] = 35;
  ecu.cnf2[kCnf2DiametroPicos] = 2000;
  ecu.cnf[kCnfMapSensorRange] = 1050;
  ecu.cnf[kCnfMapSensorIdle] = 350;
  ecu.cnf[kCnfGasInjectorType] = 0;  // custom: its button shows
  ecu.cnf[kCnfMapSensor] = 0;
  ecu.cnf[kCnfEngineType] = 1;
  ecu.cnf[kCnfVEngineInjector1] = 300;
  ecu.cnf[kCnfVEngineInjector1 + 4] = 300;
  StartOnLine();
  OpenBasicPage();
  const ProgramLook look;  // the disabled OK as the program shows it
  Picture(Basic(), "config-basic.png");
  Basic()->SBConfiguracionInyectorClick();
  ASSERT_TRUE(Activated(Injector()));
  Picture(Injector(), "config-injector.png");
  Injector()->SBCancelar->click();
  Basic()->SBConfiguracionMAPClick();
  auto* mapSensor = qobject_cast<ConfigPage*>(window->Window("FConfiguracionMAP"));
  ASSERT_TRUE(Activated(mapSensor));
  Picture(mapSensor, "config-map-sensor.png");
  mapSensor->SBCancelar->click();
  window->ShowWindow("FAjusteMotorEnV");
  auto* vEngine = qobject_cast<ConfigPage*>(window->Window("FAjusteMotorEnV"));
  ASSERT_TRUE(Activated(vEngine));
  Picture(vEngine, "config-v-engine.png");
}

}  // namespace
