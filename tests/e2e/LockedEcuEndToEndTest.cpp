// A change made while the ECU's configuration is locked: the ECU gets nothing and the user is told
// once; the change stays due, the status bar says the ECU does not hold it, and it goes out with
// read-back as soon as the configuration key unlocks the ECU.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "app/AdjustmentPanel.h"
#include "app/Dashboard.h"
#include "components/spSkinGEdit.h"
#include "e2e/UserStepsRig.h"
#include "editors/TFConfigKeyInput.h"
#include "editors/TFConfiguracion.h"
#include "session/ConfigSend.h"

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
    QTimer::singleShot(0, dialog, [dialog] {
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

}  // namespace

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
  EXPECT_EQ(Session().CNF[kCnfCorrection], 110);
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
  const int railType = Session().CNF[kCnfGasInjectorType];
  ASSERT_NE(railType, 0);
  ASSERT_NO_FATAL_FAILURE(WaitForTheRefusal());
  EXPECT_EQ(CnfWrites(), 0);
  EXPECT_TRUE(EcuHolds({{kCnfGasInjectorType, 0}}));

  EnterTheKey();
  ASSERT_TRUE(WaitUntil([&] {
    return EcuHolds({{kCnfGasInjectorType, railType}});
  })) << "the refused change goes out once the ECU takes changes";
  Settle();
  EXPECT_EQ(EcuCnf(), Session().CNF) << "the ECU holds the working copy";
  EXPECT_GT(CnfReadsAfterLastWrite(), 0) << "read back";
  EXPECT_EQ(boxes.size(), 1u) << "told once";
}
