/*
 * Drives the TFErrores dialog against a fake main window whose session holds each unit's status,
 * active-error and stored-error words. Tests set the words, then show the dialog, which reads them
 * on each showing. They then check the two text boxes, the chosen tab page, the dialog result, and
 * what the fake window recorded. Keys are sent as real Qt key events to whatever widget has focus.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>

#include "diagnosis/TFErrores.h"
#include "link/LiveWords.h"
#include "support/FakeMainWindow.h"

namespace {

class ErrorListTest : public ::testing::Test {
 protected:
  // Unit 1's status word carries the cylinder count; with 4 cylinders, unit 2's injector 1 reports
  // as injector 5.
  ErrorListTest() { session.Unit1.StatusWord = WithCylinderCount(0, 4); }

  void Open() { errors.show(); }
  // Return carries "\r" as its text, as a real keypress would, for widgets that act on the text.
  void Press(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                    key == Qt::Key_Return ? QStringLiteral("\r") : QString());
    // Qt delivers keys to the focus widget; the dialog itself is the fallback when nothing in it
    // has focus.
    QWidget* target = errors.focusWidget() ? errors.focusWidget() : &errors;
    QCoreApplication::sendEvent(target, &press);
  }

  FakeProgramWindow main;
  // A reference into the fake window's session, so words set here are the ones the dialog reads on
  // its next showing.
  EcuSession& session = main.Session;
  TFErrores errors;
};

TEST_F(ErrorListTest, ShowsCurrentAndStoredErrorsAndPicksThePageByUnit1sActiveWord) {
  // Unit 1 bit 0, unit 2 bit 1 (injector 5 with 4 cylinders), and unit 1's stored bit 23 fill the
  // two lists below.
  session.Unit1.ActiveErrors = 0x1;
  session.Unit2.ActiveErrors = 0x2;
  session.Unit1.StoredErrors = 1u << 23;
  Open();
  EXPECT_EQ(errors.MErrores->toPlainText(),
            QStringLiteral("Gas 1 injector is not connected (CRITICAL)\n"
                           "Failure in the activation circuit of gas injector 5 "
                           "(CRITICAL)"));
  EXPECT_EQ(errors.MErroresAcumulados->toPlainText(),
            QStringLiteral("Failure in the power voltage that feeds gas injectors (CRITICAL)"));
  // Unit 1 has active errors, so the current-errors page is chosen.
  EXPECT_EQ(errors.PCErrores->currentWidget(), errors.TSErrores);
  errors.hide();

  // Unit 2's active errors alone do not choose the page; nothing is kept between showings.
  session.Unit1.ActiveErrors = 0;
  session.Unit1.StoredErrors = 0;
  Open();
  // Unit 1's active word is 0, so the stored page is shown even though unit 2 still reports an
  // error.
  EXPECT_EQ(errors.PCErrores->currentWidget(), errors.TSErroresAcumulados);
  EXPECT_EQ(errors.MErroresAcumulados->toPlainText(), QString());
  errors.hide();

  session.Unit2.ActiveErrors = 0;
  Open();
  EXPECT_EQ(errors.MErrores->toPlainText(), QString());
  EXPECT_EQ(errors.PCErrores->currentWidget(), errors.TSErroresAcumulados);
}

TEST_F(ErrorListTest, KeysCloseWithClearOrCancelToggleTheFuelAndGoNowhereElse) {
  struct Case {
    int key;
    int result;  // 0: stays open
    int fuelToggles;
  };
  // Return and Enter close with result 1 (clear), Escape with 2 (cancel). F10 toggles the fuel and
  // stays open, and F1 and F4 do nothing.
  const Case cases[] = {{Qt::Key_Return, 1, 0}, {Qt::Key_Enter, 1, 0}, {Qt::Key_Escape, 2, 0},
                        {Qt::Key_F10, 0, 1},    {Qt::Key_F1, 0, 0},    {Qt::Key_F4, 0, 0}};
  for (const Case& c : cases) {
    main.toggleFuelCalls = 0;
    Open();
    // Reset each time so a result left by the previous case cannot pass this one.
    errors.setResult(0);
    Press(c.key);
    EXPECT_EQ(errors.isVisible(), c.result == 0) << c.key;
    EXPECT_EQ(errors.result(), c.result) << c.key;
    EXPECT_EQ(main.toggleFuelCalls, c.fuelToggles) << c.key;
    errors.hide();
  }
  // No key in the table was handed on to the main window.
  EXPECT_TRUE(main.passedKeys.empty());
  EXPECT_TRUE(errors.FormKeyDown(10));  // a line feed closes with OK too
  EXPECT_EQ(errors.result(), 1);
}

// A focused button takes Enter as its click: on Cancel the ECU's errors stay; Enter on the text or
// the tab bar still clears.
TEST_F(ErrorListTest, EnterOnAFocusedButtonIsItsClick) {
  struct Case {
    const char* focus;
    int result;
  };
  // Each name is looked up with findChild, so a renamed widget fails at the ASSERT below.
  const Case cases[] = {{"SBCancelar", 2}, {"SBAceptar", 1}, {"MErrores", 1}, {"PCErrores", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    Open();
    errors.activateWindow();
    errors.setResult(0);
    auto* focus = errors.findChild<QWidget*>(c.focus);
    ASSERT_TRUE(focus);
    // For the tab widget, its tab bar is the widget that takes key focus.
    if (auto* tabs = qobject_cast<QTabWidget*>(focus)) focus = tabs->tabBar();
    errors.PCErrores->setCurrentIndex(0);
    focus->setFocus();
    // Either check is accepted, as focus can show in the dialog's focusWidget before hasFocus
    // reports it.
    ASSERT_TRUE(focus->hasFocus() || errors.focusWidget() == focus);
    Press(Qt::Key_Return);
    EXPECT_FALSE(errors.isVisible());
    EXPECT_EQ(errors.result(), c.result);
    errors.hide();
  }
}

}  // namespace
