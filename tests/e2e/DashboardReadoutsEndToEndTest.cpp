// The dashboard's read-outs as a user and a screen reader meet them in the running program: the
// real main window on line with the simulated ECU, clicked and keyed through the window system.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "app/Dashboard.h"
#include "components/spSkinGEdit.h"
#include "e2e/ProgramRig.h"

namespace {

class DashboardReadouts : public ProgramRig {
 protected:
  // Every live read-out of the main window.
  QList<TspSkinGEdit*> Readouts() const { return window->findChildren<TspSkinGEdit*>(); }

  // A click and keys as the window system delivers them: to the control under the pointer, and to
  // the control that has the focus.
  void Click(QWidget* control, bool twice = false) {
    const QPoint at = control->mapTo(window.get(), control->rect().center());
    if (twice)
      QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
    else
      QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
  }
  void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window->windowHandle(), key, modifiers);
  }
};

// What a screen reader reads of an edit: its value and its text, as "value | text".
std::string AccessibleTexts(QWidget* edit) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
  if (!accessible || !accessible->textInterface()) return "no interface";
  QAccessibleTextInterface& text = *accessible->textInterface();
  return (accessible->text(QAccessible::Value) + " | " + text.text(0, text.characterCount())).toStdString();
}

// The name of the control that has the focus.
std::string FocusName() {
  return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none";
}

}  // namespace

TEST_F(DashboardReadouts, AScreenReaderReadsWhatEveryReadOutShows) {
  StartOnLine();
  window->show();
  PumpFor(200ms);
  QAccessible::setActive(true);  // a screen reader turns up while the program runs
  const auto check = [&](const char* when) {
    for (TspSkinGEdit* readout : Readouts())
      EXPECT_EQ(AccessibleTexts(readout), (readout->Text() + " | " + readout->Text()).toStdString())
          << when << ": " << readout->objectName().toStdString();
  };
  check("on line");
  Ecu(0, [](sim::SimEcu& e) { e.vid[32] = 2450; });
  ASSERT_TRUE(WaitUntil([&] { return window->Board()->GERPM2->Text() == "2450"; }));
  check("a new value");
  device.unplug();
  ASSERT_TRUE(WaitUntil([&] { return window->Board()->GERPM2->Text().isEmpty(); }));
  check("off line");
  QAccessible::setActive(false);
}

TEST_F(DashboardReadouts, AReadOutIsSelectedAndCopiedByMouseAndKeys) {
  ecu.vid[32] = 2450;
  ecu.vid[0] = 1350;
  StartOnLine();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  Dashboard& board = *window->Board();
  ASSERT_TRUE(WaitUntil([&] { return board.GEPRSGAS2->Text() == "1.35"; }));

  // A click gives the read-out the focus; Ctrl+A selects and Ctrl+C copies its text.
  Click(board.GERPM2);
  EXPECT_EQ(FocusName(), "GERPM2");
  QApplication::clipboard()->clear();
  Keys(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(board.GERPM2->selectedText().toStdString(), "2450");
  Keys(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "2450");

  // A double click selects a word of another read-out, Ctrl+C copies it.
  Click(board.GEPRSGAS2, true);
  EXPECT_EQ(FocusName(), "GEPRSGAS2");
  EXPECT_FALSE(board.GEPRSGAS2->selectedText().isEmpty());
  Keys(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), board.GEPRSGAS2->selectedText().toStdString());
  EXPECT_TRUE(board.GEPRSGAS2->Text().contains(QApplication::clipboard()->text()));

  // The window's own keys still work while a read-out has the focus: F10 toggles the fuel.
  const std::size_t framesBefore = Frames(0).size();
  Keys(Qt::Key_F10, Qt::NoModifier);
  EXPECT_TRUE(FramesArrive(0, framesBefore + 1));
}
