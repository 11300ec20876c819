// The dashboard's read-outs as a user and a screen reader meet them in the running program: the
// real main window on line with the simulated ECU, clicked and keyed through the window system.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <set>

#include "app/Dashboard.h"
#include "components/spSkinGEdit.h"
#include "e2e/PageRig.h"
#include "platform/qt/Translation.h"

namespace {

class DashboardReadouts : public PageRig {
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

  // The engine speed moves on: waits until the read-out shows a speed it did not show before.
  void EngineSpeedChanges(std::int16_t speed) {
    Ecu(0, [speed](sim::SimEcu& e) { e.vid[32] = speed; });
    ASSERT_TRUE(WaitUntil([&] { return window->Board()->GERPM2->Text() == QString::number(speed); }));
  }

  // The read-out's context menu, as a right click opens it; its entry whose text starts with `name`.
  static QMenu* ContextMenu(QWidget* readout) {
    const QPoint at = readout->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, readout->mapToGlobal(at));
    QApplication::sendEvent(readout, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  static QAction* Entry(QMenu* menu, const char* name) {
    for (QAction* entry : menu->actions())
      if (entry->text().remove('&').startsWith(name)) return entry;
    return nullptr;
  }
};

// What a screen reader reads of an edit: its value and its text, as "value | text".
std::string AccessibleTexts(QWidget* edit) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
  if (!accessible || !accessible->textInterface()) return "no interface";
  QAccessibleTextInterface& text = *accessible->textInterface();
  return (accessible->text(QAccessible::Value) + " | " + text.text(0, text.characterCount())).toStdString();
}

// What a screen reader says of an edit: its role, its name and its value.
struct Spoken {
  QAccessible::Role role;
  std::string name, value;
};
Spoken SpokenOf(QWidget* edit) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
  if (!accessible) return {QAccessible::NoRole, "no interface", ""};
  return {accessible->role(), accessible->text(QAccessible::Name).toStdString(),
          accessible->text(QAccessible::Value).toStdString()};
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

// A value selected whole stays selected whole while the engine speed moves, so that Ctrl+C and the
// menu's Copy copy a value that was shown.
TEST_F(DashboardReadouts, AValueSelectedWholeIsCopiedWhileItMoves) {
  ecu.vid[32] = 2450;
  StartOnLine();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  TspSkinGEdit* rpm = window->Board()->GERPM2;
  ASSERT_TRUE(WaitUntil([&] { return rpm->Text() == "2450"; }));
  QClipboard& clipboard = *QApplication::clipboard();

  // Click, Ctrl+A, a new speed, Ctrl+C.
  Click(rpm);
  Keys(Qt::Key_A, Qt::ControlModifier);
  EngineSpeedChanges(2510);
  EXPECT_EQ(rpm->selectedText().toStdString(), "2510") << "after Ctrl+A";
  clipboard.clear();
  Keys(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard.text().toStdString(), "2510") << "Ctrl+C after Ctrl+A";

  // A double click selects the speed, a whole word.
  Click(rpm, true);
  EngineSpeedChanges(2620);
  EXPECT_EQ(rpm->selectedText().toStdString(), "2620") << "after a double click";
  clipboard.clear();
  Keys(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard.text().toStdString(), "2620") << "Ctrl+C after a double click";

  // The menu's Select All; the menu again, after a new speed, copies it.
  Click(window->Board()->GETMPGAS2);  // the focus elsewhere: the menu alone selects
  QMenu* menu = ContextMenu(rpm);
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(Entry(menu, "Select All"), nullptr);
  Entry(menu, "Select All")->trigger();
  menu->close();
  EngineSpeedChanges(2730);
  menu = ContextMenu(rpm);
  ASSERT_NE(menu, nullptr);
  QAction* copy = Entry(menu, "Copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->isEnabled()) << "Copy in the menu after Select All and a new speed";
  clipboard.clear();
  copy->trigger();
  menu->close();
  EXPECT_EQ(clipboard.text().toStdString(), "2730") << "the menu's Copy after its Select All";
}

// A screen reader names every read-out of the main window by what its label says, in the language
// in use, and reads the value shown.
TEST_F(DashboardReadouts, AScreenReaderNamesEveryReadOutInBothLanguages) {
  ecu.cnf[17] = 1;  // both lambda groups shown
  ecu.cnf[18] = 1;
  ecu.vid[32] = 2450;
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  UseCataloguesInEnglish();
  StartOnLine();
  window->show();
  PumpFor(200ms);
  QAccessible::setActive(true);
  Dashboard& board = *window->Board();
  // Read-outs named by the label beside them, in each language.
  const struct {
    TspSkinGEdit* readout;
    const char *english, *spanish;
  } labelled[] = {
      {board.GETMPGAS2, "Gas T. [°C]", "T. Gas [°C]"},
      {board.GETIN, "Petrol I.T. [mS]", "T.I. Nafta [mS]"},
      {board.GETIG, "Gas I.T. [mS]", "T.I. Gas [mS]"},
      {board.GELAMBDA1, "Lambda 1", "Lambda 1"},
  };
  const auto check = [&](const char* language) {
    SCOPED_TRACE(language);
    const bool spanish = std::string(language) == "es";
    std::set<std::string> names;
    int showing = 0;
    for (TspSkinGEdit* readout : Readouts()) {
      SCOPED_TRACE(readout->objectName().toStdString());
      const Spoken spoken = SpokenOf(readout);
      EXPECT_EQ(spoken.role, QAccessible::EditableText);
      EXPECT_FALSE(spoken.name.empty());
      EXPECT_TRUE(names.insert(spoken.name).second) << "a second read-out named " << spoken.name;
      EXPECT_EQ(spoken.value, readout->Text().toStdString());
      showing += readout->isVisible();
    }
    EXPECT_EQ(showing, 29);
    for (const auto& entry : labelled)
      EXPECT_EQ(SpokenOf(entry.readout).name, spanish ? entry.spanish : entry.english)
          << entry.readout->objectName().toStdString();
    // The cylinders' read-outs name their cylinder, in the language of its label.
    const QString cylinder = window->findChild<QLabel*>("LCylinder3")->text();
    EXPECT_TRUE(QString::fromStdString(SpokenOf(board.Injectors().GETINn[2]).name).contains(cylinder));
    EXPECT_TRUE(QString::fromStdString(SpokenOf(board.Injectors().GETIGn[2]).name).contains(cylinder));
    EXPECT_EQ(cylinder.toStdString(), spanish ? "Cilindro 3" : "Cylinder 3");
  };
  check("en");
  EXPECT_EQ(SpokenOf(board.GERPM2).value, "2450");
  ASSERT_TRUE(ChooseLanguage("es"));
  PumpFor(200ms);
  check("es");
  ASSERT_TRUE(ChooseLanguage("en"));
  PumpFor(200ms);
  check("en");
  QAccessible::setActive(false);
  plat::ResetTranslations();
  AppDir.clear();
}
