// The main window's shortcut keys against the simulated interface device: what a key sends reaches
// the ECU, and a key pressed while a modal window is up sends nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "e2e/ProgramRig.h"
#include "editors/TFConfigKeyInput.h"
#include "session/ConfigItems.h"
#include "support/ModalSteps.h"

namespace {

class MainWindowKeysEndToEnd : public ProgramRig {
 protected:
  // Lets a frame that was sent travel to the ECU.
  static void LetFramesTravel() { PumpFor(300ms); }
};

}  // namespace

TEST_F(MainWindowKeysEndToEnd, F10TogglesTheFuelButNotWhileTheKeyDialogIsUp) {
  device.attachEcu(0, ecu);
  Start();
  window->show();
  ASSERT_TRUE(OnLine());
  auto* dialog = qobject_cast<TFConfigKeyInput*>(window->Window("FConfigKeyInput"));
  ASSERT_NE(dialog, nullptr);

  bool pressedWhileUp = false;
  StepsInModalLoop(dialog, [&] {
    if (QApplication::activeModalWidget() != dialog) return;
    Picture(dialog, "config-key-entry.png");
    EXPECT_FALSE(Press(window->centralWidget(), Qt::Key_F10));
    Press(dialog->Edit1, Qt::Key_F10);
    LetFramesTravel();
    pressedWhileUp = true;
    dialog->SBCancelar->click();
  });
  EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier));
  ASSERT_TRUE(pressedWhileUp);
  EXPECT_TRUE(Frames(0).empty());

  // The link keeps the order of the frames: a toggle sent while the dialog was up would come first.
  EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_F10));
  ASSERT_TRUE(FramesArrive(0, 1));
  LetFramesTravel();
  EXPECT_EQ(Frames(0), std::vector<Frame>{Bytes({0, 0, 0, 0, 0, 0, 0, 0})});
}

TEST_F(MainWindowKeysEndToEnd, PlusKeyStepsTheCorrectionOnTheEcuAfterTheSendDelay) {
  ecu.cnf[kCnfCorrection] = 100;
  StartOnLine();
  EcuSession& session = window->Session;

  QElapsedTimer sinceKey;
  sinceKey.start();
  EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_Equal, Qt::NoModifier, "="));
  EXPECT_EQ(session.WorkingCnf()[kCnfCorrection], 110);
  ASSERT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfCorrection, 110}}); }));
  EXPECT_GE(sinceKey.elapsed(), 350) << "the send waits for 400 ms without a further change";
}
