// A change made while the ECU's configuration is locked: the ECU gets nothing and the user is told
// once; the change stays due, the status bar says the ECU does not hold it, and it goes out with
// read-back as soon as the configuration key unlocks the ECU, unless the user cancelled it meanwhile. The
// same rule holds for a change whose send gave up: no page's re-read takes either back, and Save never
// writes the ECU's configuration into the opened file. And when the ECU calibrates itself meanwhile, the
// working copy takes what it calibrated and the waiting change goes out over it.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/AdjustmentPanel.h"
#include "app/Dashboard.h"
#include "components/spSkinGEdit.h"
#include "diagnosis/TFAutocalibracion.h"
#include "e2e/UserStepsRig.h"
#include "editors/TFConfigKeyInput.h"
#include "editors/TFConfiguracion.h"
#include "session/ConfigSend.h"
#include "support/ModalSteps.h"

namespace {

constexpr std::uint16_t kKey = 0x2468;

class LockedEcuEndToEnd : public UserStepsRig {
 protected:
  LockedEcuEndToEnd() {
    ecu.cnf[kCnfCorrection] = 100;
    ecu.configurationKey = kKey;
    ecu.setLocked(true);
  }

  // Answers OK to every message box and keeps what each said.
  void AnswerBoxes() {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      boxes.push_back(box->text().toStdString());
      box->done(QMessageBox::Ok);
    });
    poll->start(5);
    answering_.reset(poll);
  }

  // Waits until the ECU has refused the change: the user was told, and the change is no longer
  // counting down.
  void WaitForTheRefusal() {
    ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }));
    ASSERT_EQ(boxes, std::vector<std::string>{kLockedConfigurationText});
    PumpFor(600ms);
    EXPECT_EQ(window->StatusPanelText(StatusPanel::StatusComm), kSendFailedText)
        << "the status bar says the ECU does not hold the working copy";
  }

  // Ctrl+Shift+F3 and the key typed into its dialog, as the user enters it.
  void EnterTheKey() {
    auto* dialog = qobject_cast<TFConfigKeyInput*>(window->Window("FConfigKeyInput"));
    ASSERT_NE(dialog, nullptr);
    StepsInModalLoop(dialog, [dialog] {
      dialog->Edit1->setText(QString::number(kKey));
      dialog->SBAceptar->click();
    });
    EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier));
  }

  bool EcuLocked() {
    bool locked = true;
    device.withEcu(0, [&](sim::SimEcu& e) { locked = e.locked(); });
    return locked;
  }

  std::vector<std::string> boxes;

 private:
  std::unique_ptr<QTimer> answering_;
};

// Why the ECU did not take the change, and whether a file was opened (the change is then the file).
struct NotTakenCase {
  bool locked;
  bool withFile;
};

class ChangesTheEcuHasNotTaken : public LockedEcuEndToEnd, public testing::WithParamInterface<NotTakenCase> {
 protected:
  ChangesTheEcuHasNotTaken() { ecu.setLocked(GetParam().locked); }

  // What the ECU holds, as a file would keep it.
  EcuSession::FileContent EcuContent() {
    EcuSession::FileContent held;
    device.withEcu(0, [&](sim::SimEcu& e) { held = {e.cnf, e.cnf2, e.maps[0]}; });
    return held;
  }
  // Whether `content` holds the change: the file's words, or the step of the correction.
  bool HoldsTheChange(const EcuSession::FileContent& content) const {
    if (!GetParam().withFile) return content.cnf[kCnfCorrection] == change.cnf[kCnfCorrection];
    return content.cnf2[3] == change.cnf2[3] && content.map[17] == change.map[17];
  }

  EcuSession::FileContent change;
};

}  // namespace

TEST_P(ChangesTheEcuHasNotTaken, StayTheUsersThroughAPagesRereadAndGoOutOnceTheEcuTakesChanges) {
  const NotTakenCase& param = GetParam();
  StartOnLine();
  window->show();
  QTemporaryDir folder;
  openPath = folder.filePath("car.qzp").toStdString();
  if (param.withFile) {
    ASSERT_NO_FATAL_FAILURE(SaveFileOtherThanTheWorkingCopy(openPath));
  }
  AnswerDialogs();
  device.setIgnoreWrites(!param.locked);  // a send then gives up: the ECU keeps its block
  device.clearLog();

  if (param.withFile)
    window->Entry("Abrir1")->trigger();
  else
    EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_Equal, Qt::NoModifier, "="));  // + 1 %
  change = Session().ContentForFile();
  ASSERT_TRUE(WaitUntil([&] { return window->StatusPanelText(StatusPanel::StatusComm) == kSendFailedText; }));
  ASSERT_FALSE(HoldsTheChange(EcuContent()));

  // The basic page re-reads the ECU's configuration once it is on line: not over the change.
  ASSERT_TRUE(Press(window.get(), Qt::Key_F4));
  ASSERT_TRUE(Activated(PageNamed<TFConfiguracion>("FConfiguracion")));
  PumpFor(2s);
  EXPECT_TRUE(HoldsTheChange(Session().ContentForFile())) << "the re-read took the change back";
  if (param.withFile) {
    EXPECT_EQ(window->StatusPanelText(StatusPanel::SPNombreArchivo), "car.qzp");
    window->Entry("Guardar2")->trigger();
    EXPECT_EQ(saveDialogs, 0) << "Save writes into the file";
    EXPECT_TRUE(HoldsTheChange(FileContent())) << "the file holds the change, not the ECU's configuration";
  } else {
    EXPECT_EQ(window->Board()->Adjustments().GECORRECCION->Text(), "11");
  }

  if (param.locked) {
    EnterTheKey();
  } else {
    // After a few tries on its own a change whose send gave up goes again at the user's next act.
    device.setIgnoreWrites(false);
    EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_Equal, Qt::NoModifier, "="));  // + 1 %
    EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_Minus, Qt::NoModifier, "-"));  // - 1 %
  }
  ASSERT_TRUE(WaitUntil([&] { return HoldsTheChange(EcuContent()); }))
      << "it goes out once the ECU takes changes";
  EXPECT_TRUE(HoldsTheChange(Session().ContentForFile()));
  EXPECT_GT(CnfReadsAfterLastWrite(), 0) << "read back";
}

INSTANTIATE_TEST_SUITE_P(LockOrGaveUp, ChangesTheEcuHasNotTaken,
                         testing::Values(NotTakenCase{true, false}, NotTakenCase{true, true},
                                         NotTakenCase{false, false}, NotTakenCase{false, true}),
                         [](const testing::TestParamInfo<NotTakenCase>& info) {
                           return std::string(info.param.locked ? "RefusedByTheLock" : "SendGaveUp") +
                                  (info.param.withFile ? "WithAnOpenedFile" : "WithoutAFile");
                         });

TEST_F(LockedEcuEndToEnd, ACorrectionStepRefusedByTheLockIsSentOnceTheKeyUnlocksTheEcu) {
  StartOnLine();
  window->show();
  AnswerBoxes();
  device.clearLog();

  EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_Equal, Qt::NoModifier, "="));  // + 1 %
  ASSERT_NO_FATAL_FAILURE(WaitForTheRefusal());
  EXPECT_EQ(CnfWrites(), 0);
  EXPECT_TRUE(EcuHolds({{kCnfCorrection, 100}}));
  EXPECT_EQ(window->Board()->Adjustments().GECORRECCION->Text(), "11");

  EnterTheKey();
  ASSERT_TRUE(WaitUntil([&] { return !EcuLocked(); }));
  ASSERT_TRUE(WaitUntil([&] {
    return EcuHolds({{kCnfCorrection, 110}});
  })) << "the refused step goes out once the ECU takes changes";
  Settle();
  EXPECT_GT(CnfReadsAfterLastWrite(), 0) << "read back";
  EXPECT_EQ(Session().WorkingCnf()[kCnfCorrection], 110);
  EXPECT_EQ(window->StatusPanelText(StatusPanel::StatusComm), "On Line");
  EXPECT_EQ(boxes.size(), 1u) << "told once";
}

TEST_F(LockedEcuEndToEnd, APagesChangeRefusedByTheLockIsSentOnceTheKeyUnlocksTheEcu) {
  ecu.cnf[kCnfGasInjectorType] = 0;  // "Custom Definition"
  StartOnLine();
  window->show();
  AnswerBoxes();
  device.clearLog();
  TFConfiguracion* page = ChooseRailOnTheBasicPage();
  page->SBAceptar->click();
  const int railType = Session().WorkingCnf()[kCnfGasInjectorType];
  ASSERT_NE(railType, 0);
  ASSERT_NO_FATAL_FAILURE(WaitForTheRefusal());
  EXPECT_EQ(CnfWrites(), 0);
  EXPECT_TRUE(EcuHolds({{kCnfGasInjectorType, 0}}));

  EnterTheKey();
  ASSERT_TRUE(WaitUntil([&] {
    return EcuHolds({{kCnfGasInjectorType, railType}});
  })) << "the refused change goes out once the ECU takes changes";
  Settle();
  EXPECT_EQ(EcuCnf(), Session().WorkingCnf()) << "the ECU holds the working copy";
  EXPECT_GT(CnfReadsAfterLastWrite(), 0) << "read back";
  EXPECT_EQ(boxes.size(), 1u) << "told once";
}

// The refusal's message box takes the activation from the page; once the user has answered it and
// comes back to the page, Esc still gives the change back, and the key unlocks an ECU that never
// gets the cancelled value.
TEST_F(LockedEcuEndToEnd, EscAfterTheRefusalsMessageGivesTheChangeBackAndTheKeySendsNothingCancelled) {
  ecu.cnf[kCnfMinimumEngineTemperature] = 50;
  StartOnLine();
  window->show();
  AnswerBoxes();
  ASSERT_TRUE(Press(window.get(), Qt::Key_F4));
  auto* page = PageNamed<TFConfiguracion>("FConfiguracion");
  ASSERT_TRUE(Activated(page));
  Settle();
  page->SGTemperaturaAguaMinima->setFocus();
  Press(page, Qt::Key_Down);
  ASSERT_EQ(Session().WorkingCnf()[kCnfMinimumEngineTemperature], 55);
  ASSERT_NO_FATAL_FAILURE(WaitForTheRefusal());

  ASSERT_TRUE(ClickOn(page));
  Press(page, Qt::Key_Escape);
  EXPECT_FALSE(page->isVisible());
  EXPECT_EQ(Session().WorkingCnf()[kCnfMinimumEngineTemperature], 50);

  EnterTheKey();
  ASSERT_TRUE(WaitUntil([&] { return !EcuLocked(); }));
  PumpFor(1s);  // past a send's 400 ms
  Settle();
  EXPECT_TRUE(EcuHolds({{kCnfMinimumEngineTemperature, 50}})) << "the ECU got the cancelled value";
  EXPECT_EQ(Session().WorkingCnf()[kCnfMinimumEngineTemperature], 50);
}

namespace {

// What waits for the ECU when it calibrates itself.
enum class Waiting {
  RefusedByTheLock,      // a step the locked ECU refused
  SendGaveUp,            // a step whose send gave up: the ECU took no write
  RefusedThenCancelled,  // changes the locked ECU refused, which the user then took back
};

class CalibrationBesideAWaitingChange : public LockedEcuEndToEnd,
                                        public testing::WithParamInterface<Waiting> {
 protected:
  CalibrationBesideAWaitingChange() {
    ecu.setLocked(GetParam() != Waiting::SendGaveUp);
    ecu.cnf[kCnfWaterTemperatureSensor] = 1;
    ecu.cnf[kCnfChangeOverSpeed] = 1500;  // as the basic page shows it: its load repairs nothing
    ecu.autoCalibration.phaseTime = plat::Ms(700);
  }

  TFAutocalibracion* Wizard() { return PageNamed<TFAutocalibracion>("FAutocalibracion"); }

  // F6, Start Wizard, and the wizard followed until its re-reads after the end are over.
  void RunTheWizard() {
    ASSERT_TRUE(Press(window.get(), Qt::Key_F6));
    ASSERT_TRUE(WaitUntil([&] { return Wizard()->SBStartWizard->isEnabled(); }));
    Wizard()->SBStartWizard->click();
    ASSERT_TRUE(WaitUntil([&] { return Wizard()->SBEndWizard->isEnabled(); }));
    ASSERT_TRUE(WaitUntil([&] { return Wizard()->SBStartWizard->isEnabled(); }, 120s));
    EXPECT_EQ(Wizard()->LTextStatus->text(), QStringLiteral("Auto Calibration Successfully Completed"));
    ASSERT_TRUE(WaitUntil([&] { return Wizard()->ConfigRereadCountdown() == 0; }, 120s));
    Settle();
  }

  // The words the ECU settled on, as the session holds them and as the ECU does.
  std::vector<std::pair<int, int>> Calibrated() const {
    std::vector<std::pair<int, int>> words;
    for (const auto& [word, value] : ecu.autoCalibration.configurationChanges)
      words.emplace_back(word, value);
    return words;
  }
  // The calibrated words as `cnf` holds them.
  std::vector<std::pair<int, int>> CalibratedWordsOf(const CnfBlock& cnf) const {
    std::vector<std::pair<int, int>> words = Calibrated();
    for (auto& word : words) word.second = cnf[static_cast<std::size_t>(word.first)];
    return words;
  }
};

}  // namespace

TEST_P(CalibrationBesideAWaitingChange, TheCalibrationIsTakenAndTheChangeGoesOutOverIt) {
  StartOnLine();
  window->show();
  AnswerBoxes();
  for (const auto& [word, value] : Calibrated()) ASSERT_NE(EcuCnf()[word], value);
  if (GetParam() == Waiting::SendGaveUp) device.setIgnoreWrites(true);

  EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_Equal, Qt::NoModifier, "="));  // + 1 %
  ASSERT_TRUE(WaitUntil([&] { return window->StatusPanelText(StatusPanel::StatusComm) == kSendFailedText; }));
  if (GetParam() == Waiting::RefusedThenCancelled) {
    // The step put back by hand, then a change on the basic page (refused without a word: the user
    // heard of the lock once) taken back with Esc.
    EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_Minus, Qt::NoModifier, "-"));  // - 1 %
    ASSERT_TRUE(Press(window.get(), Qt::Key_F4));
    auto* page = PageNamed<TFConfiguracion>("FConfiguracion");
    ASSERT_TRUE(Activated(page));
    Settle();
    emit page->SGSensorTemperaturaAgua->activated(2);
    ASSERT_EQ(Session().WorkingCnf()[kCnfWaterTemperatureSensor], 2);
    PumpFor(800ms);
    EXPECT_TRUE(Press(page, Qt::Key_Escape));
    EXPECT_FALSE(page->isVisible());
    Settle();
    EXPECT_EQ(Session().WorkingCnf(), EcuCnf()) << "the working copy is the ECU's again";
    EXPECT_EQ(window->StatusPanelText(StatusPanel::StatusComm), "On Line") << "nothing is owed to the ECU";
    EXPECT_FALSE(Session().HoldsChangesNotTaken());
  }
  const std::int16_t wanted = Session().WorkingCnf()[kCnfCorrection];

  ASSERT_NO_FATAL_FAILURE(RunTheWizard());
  EXPECT_EQ(CalibratedWordsOf(Session().WorkingCnf()), Calibrated())
      << "the working copy holds what the ECU calibrated";
  EXPECT_EQ(Session().WorkingCnf()[kCnfCorrection], wanted) << "and still the user's change";

  const int writesBefore = CnfWrites();
  if (GetParam() == Waiting::SendGaveUp) {
    device.setIgnoreWrites(false);
    EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_Equal, Qt::NoModifier, "="));  // the user's next act
  } else {
    EnterTheKey();
    ASSERT_TRUE(WaitUntil([&] { return !EcuLocked(); }));
  }
  const std::int16_t sent = Session().WorkingCnf()[kCnfCorrection];
  ASSERT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfCorrection, sent}}); }));
  Settle();
  EXPECT_EQ(CalibratedWordsOf(EcuCnf()), Calibrated())
      << "the change went out over the calibration, not under it";
  EXPECT_EQ(EcuCnf(), Session().WorkingCnf());
  EXPECT_EQ(window->StatusPanelText(StatusPanel::StatusComm), "On Line");
  if (GetParam() == Waiting::RefusedThenCancelled) {
    EXPECT_EQ(CnfWrites(), writesBefore) << "nothing was owed";
  }
}

INSTANTIATE_TEST_SUITE_P(Waits, CalibrationBesideAWaitingChange,
                         testing::Values(Waiting::RefusedByTheLock, Waiting::SendGaveUp,
                                         Waiting::RefusedThenCancelled),
                         [](const testing::TestParamInfo<Waiting>& info) {
                           switch (info.param) {
                             case Waiting::RefusedByTheLock:
                               return std::string("RefusedByTheLock");
                             case Waiting::SendGaveUp:
                               return std::string("SendGaveUp");
                             case Waiting::RefusedThenCancelled:
                               return std::string("RefusedThenCancelledByEsc");
                           }
                           return std::string();
                         });
