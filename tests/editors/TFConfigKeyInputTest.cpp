/*
 * Tests the config-key dialog and RunConfigKeyEntry, which shows it modally. On OK it sends the
 * typed key through the given sender or reports text that is no key on the main window. WhenShown
 * queues the simulated user's actions on the event loop, so they run once the modal dialog is
 * processing events, and it records the box's text at that moment. Sender records each frame and
 * its channel in `sent`, and FakeMainWindow keeps the messages so tests can check them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <vector>

#include "editors/TFConfigKeyInput.h"
#include "support/FakeMainWindow.h"

namespace {

class TFConfigKeyInputTest : public ::testing::Test {
 protected:
  // Runs `user` once the dialog is up, as the user would act on it. A dialog still open after 5 s is
  // closed, so that a fault cannot hang the test.
  void WhenShown(std::function<void()> user) {
    // A zero-delay timer with the dialog as context runs only once the modal loop processes
    // events, after the dialog is up.
    QTimer::singleShot(0, &dialog, [this, user] {
      boxWhenShown = dialog.Edit1->text();
      user();
    });
    QTimer::singleShot(5000, &dialog, [this] {
      // done(-1) ends the modal loop, so ShowModal or RunConfigKeyEntry returns instead of
      // blocking the test.
      if (dialog.isVisible()) dialog.done(-1);
    });
  }

  void Press(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
  }

  EcuFrameSender Sender() {
    return [this](int channel, const EcuCommandFrame& frame) { sent.push_back({channel, frame}); };
  }

  TFConfigKeyInput dialog;
  FakeMainWindow mainWindow;
  std::vector<std::pair<int, EcuCommandFrame>> sent;
  // Starts as a value the box never holds, so an empty text proves the lambda ran and saw an empty
  // box.
  QString boxWhenShown = "not shown";
};

}  // namespace

TEST_F(TFConfigKeyInputTest, HasItsControlsAndAMaskedBox) {
  // Constructing the dialog sets the global FConfigKeyInput to it.
  EXPECT_EQ(FConfigKeyInput, &dialog);
  EXPECT_EQ(dialog.windowTitle(), "Config Key");
  EXPECT_EQ(dialog.spSkinStdLabel1->text(), "Enter Config Key");
  EXPECT_EQ(dialog.SBAceptar->text(), "OK");
  EXPECT_EQ(dialog.SBCancelar->text(), "Cancel");
  EXPECT_EQ(dialog.Edit1->echoMode(), QLineEdit::Password);
}

TEST_F(TFConfigKeyInputTest, OkSendsTheTypedKeyThreeTimesFromAnEmptyBox) {
  // Filled before the run, so boxWhenShown being "" proves the box is cleared before the dialog
  // shows.
  dialog.Edit1->setText("1111");  // left from an earlier use
  WhenShown([this] {
    dialog.Edit1->setText("4660");
    dialog.SBAceptar->click();
  });

  EXPECT_TRUE(RunConfigKeyEntry(dialog, Sender(), mainWindow));

  EXPECT_EQ(boxWhenShown, "");
  // The typed decimal 4660 is 0x1234, and it goes out as bytes 0x12, 0x34 after the first byte.
  const EcuCommandFrame key = {0x15, 0x12, 0x34, 0, 0, 0, 0, 0};
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& [channel, frame] : sent) {
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(frame, key);
  }
  EXPECT_EQ(dialog.Edit1->text(), "");  // the key does not stay in the window
  EXPECT_TRUE(mainWindow.messages.empty());
}

TEST_F(TFConfigKeyInputTest, CancelSendsNothing) {
  WhenShown([this] {
    dialog.Edit1->setText("4660");
    dialog.SBCancelar->click();
  });
  EXPECT_FALSE(RunConfigKeyEntry(dialog, Sender(), mainWindow));
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(mainWindow.messages.empty());
}

TEST_F(TFConfigKeyInputTest, ATextThatIsNoKeySendsNothingAndSaysSo) {
  WhenShown([this] {
    dialog.Edit1->setText("12ab");
    dialog.SBAceptar->click();
  });
  // Text that does not parse as a number sends nothing, makes RunConfigKeyEntry return false and
  // shows one message.
  EXPECT_FALSE(RunConfigKeyEntry(dialog, Sender(), mainWindow));
  EXPECT_TRUE(sent.empty());
  ASSERT_EQ(mainWindow.messages.size(), 1u);
  EXPECT_EQ(mainWindow.messages[0].text.find("12ab"), std::string::npos);  // the text is not echoed
}

TEST_F(TFConfigKeyInputTest, EscAndTheWindowManagerDoNotCloseTheDialog) {
  bool stillOpen = false;
  // Escape on the box or on the dialog, and a close request, all leave the dialog open; only
  // Cancel ends it.
  WhenShown([&] {
    dialog.Edit1->setText("4660");
    dialog.Edit1->setFocus();
    Press(dialog.Edit1, Qt::Key_Escape);
    Press(&dialog, Qt::Key_Escape);
    dialog.close();
    stillOpen = dialog.isVisible();
    dialog.SBCancelar->click();
  });
  // 2 is ShowModal's result after Cancel.
  EXPECT_EQ(dialog.ShowModal(), 2);
  EXPECT_TRUE(stillOpen);
}

// Enter is OK, except on a focused button, where it is that button's click: on Cancel no key goes out.
TEST_F(TFConfigKeyInputTest, EnterPressesOkUnlessAButtonHasTheFocus) {
  // Six runs: Return and Enter, each with the focus on the box, on OK and on Cancel. `sent` is
  // cleared at the start of each run.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter})
    for (QWidget* focus :
         std::initializer_list<QWidget*>{dialog.Edit1, dialog.SBAceptar, dialog.SBCancelar}) {
      SCOPED_TRACE(focus->objectName().toStdString() + " " + std::to_string(key));
      sent.clear();
      WhenShown([&] {
        dialog.Edit1->setText("4660");
        focus->setFocus();
        Press(focus, key);
      });
      const bool sentKey = RunConfigKeyEntry(dialog, Sender(), mainWindow);
      const bool cancel = focus == dialog.SBCancelar;
      // Only the focused Cancel button turns Enter into a cancel; in every other run the key goes
      // out three times.
      EXPECT_EQ(sentKey, !cancel);
      EXPECT_EQ(sent.size(), cancel ? 0u : 3u);
    }
}
