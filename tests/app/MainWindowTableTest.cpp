// The main window's table: its entries, keys and windows; the message boxes' buttons in the program's
// language; the fake main window of window tests.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <memory>
#include <string>
#include <vector>

#include "ProgramFolderFixture.h"
#include "app/Dashboard.h"
#include "app/DashboardLogic.h"
#include "app/MainWindowEntries.h"
#include "app/TFMain.h"
#include "editors/TFConfigKeyInput.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/FactoryDefaults.h"
#include "support/FakeMainWindow.h"
#include "support/LanguageMenu.h"

namespace {

// Sends a key press to `target` as the window system would; true when something took it.
bool Press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  // A QEvent starts out accepted, so it is cleared here; otherwise isAccepted() would report true
  // even when no handler took the key.
  press.setAccepted(false);
  // sendEvent delivers at once, so the answer is known when it returns; an ignored key event
  // travels up the parent chain as real input does.
  QApplication::sendEvent(target, &press);
  return press.isAccepted();
}

}  // namespace

// The program's windows in the order the main window creates them.
const std::vector<std::string> kCreationOrder = {"FPresentacion",
                                                 "FConfiguracionInyector",
                                                 "FErrores",
                                                 "FMapeo",
                                                 "FConfiguracion",
                                                 "FConfiguracionAvanzada",
                                                 "FConfiguracionMAP",
                                                 "FUpgrade",
                                                 "FInternetUpgrade",
                                                 "FDiagnosis",
                                                 "FAjustesEnFrio",
                                                 "FOsciloscopio",
                                                 "FLevelSensorConf",
                                                 "FConfigKeyInput",
                                                 "FAdvancedIDSettings",
                                                 "FOBD2Settings",
                                                 "FOBD2DTCS",
                                                 "FDiagnosisAutoCalib",
                                                 "FRegistros",
                                                 "FAngulos",
                                                 "FAutocalibracion",
                                                 "FAjusteMotorEnV",
                                                 "FMapeoCurva",
                                                 "FConfiguracionAFRLearning"};

// Has no members of its own; the program folder, AddCatalogue, AddLanguageNames and folder_ come
// from ProgramFolderTest.
class MainWindowTableTest : public ProgramFolderTest {};

TEST_F(MainWindowTableTest, AWindowAddedLaterIsOneRowAndOneFactory) {
  // English gets an empty catalogue so captions show as written, while "xx" maps the two new
  // strings to bracketed forms that make the later language switch visible.
  AddCatalogue("en", {});
  AddCatalogue("xx", {{"Extra Window", "[Extra Window]"}, {"E&xtra", "[E&xtra]"}});
  AddLanguageNames({{"en", "English"}, {"xx", "Pseudo"}});

  MainWindowTable table = ProgramTable();
  std::vector<std::string> created;
  bool mainWindowFirst = false;
  // Each factory the table already has is wrapped to record its row name before building, so the
  // creation order can be compared with kCreationOrder; rows without a factory are left as they
  // are.
  for (WindowRow& row : table.windows)
    if (row.factory)
      row.factory = [build = row.factory, name = row.name, &created] {
        created.push_back(name);
        return build();
      };
  table.windows.push_back({"FExtra",
                           [&] {
                             created.push_back("FExtra");
                             // Records whether the global FMain was already set when this factory
                             // ran, which shows the main window registers itself before it creates
                             // its windows.
                             mainWindowFirst = FMain != nullptr;
                             auto window = std::make_unique<QWidget>();
                             window->setObjectName("FExtra");
                             (new QLabel("Extra Window", window.get()))->setObjectName("Caption");
                             // Translated once at creation; the language switch further down
                             // checks that it is retranslated again later.
                             plat::TranslateComponent(window.get());
                             return window;
                           },
                           20});
  // The label is only text shown after a tab in the entry; the key itself comes from .keys, which
  // is why the action's own shortcut stays empty.
  table.entries.push_back({.name = "MExtra1",
                           .caption = "E&xtra",
                           .label = "Ctrl+F12",
                           .place = "MTools",
                           .window = "FExtra",
                           .keys = {CtrlKey(keys::kF12)}});
  // An entry whose window is not written yet.
  table.entries.push_back({.name = "MLater1",
                           .caption = "Later",
                           .place = "MTools",
                           .window = "FLater",
                           .keys = {PlainKey(keys::kF12)}});

  TFMain window(nullptr, nullptr, table);
  std::vector<std::string> withExtra = kCreationOrder;
  withExtra.push_back("FExtra");
  // The added row is built last, after every window of the program's own table.
  EXPECT_EQ(created, withExtra);
  EXPECT_TRUE(mainWindowFirst);
  QWidget* extra = window.Window("FExtra");
  ASSERT_NE(extra, nullptr);
  EXPECT_FALSE(extra->isVisible());

  // Its menu entry, with the label shown but not bound.
  QAction* entry = window.Entry("MExtra1");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(window.Menu("MTools")->actions().contains(entry));
  // The entry text is the caption, a tab, then the label, e.g. "E&xtra" + "\t" + "Ctrl+F12".
  EXPECT_EQ(entry->text(), "E&xtra\tCtrl+F12");
  EXPECT_TRUE(entry->shortcut().isEmpty());
  entry->trigger();
  EXPECT_TRUE(extra->isVisible());
  extra->hide();

  // Its key, seen by the main window before the focused control.
  EXPECT_FALSE(Press(window.ToolBar(), Qt::Key_F12, Qt::ShiftModifier));
  EXPECT_FALSE(extra->isVisible());
  // Sent to the tool bar rather than the window, so the key reaches the main window's handling
  // from a child control.
  EXPECT_TRUE(Press(window.ToolBar(), Qt::Key_F12, Qt::ControlModifier));
  EXPECT_TRUE(extra->isVisible());

  // A window that does not exist yet: its entry and key do nothing, and the key is taken.
  EXPECT_EQ(window.Window("FLater"), nullptr);
  window.Entry("MLater1")->trigger();
  // Plain F12 belongs to MLater1, whose window is absent; it is still reported as taken, and
  // nothing opens.
  EXPECT_TRUE(Press(window.ToolBar(), Qt::Key_F12));

  // The language switch retranslates it after the main window.
  LanguageItem(window, "xx")->trigger();
  EXPECT_EQ(extra->findChild<QLabel*>("Caption")->text(), "[Extra Window]");
  EXPECT_EQ(entry->text(), "[E&xtra]\tCtrl+F12");
}

TEST_F(MainWindowTableTest, EveryWindowIsCreatedAtStartInItsOrderAndHidden) {
  MainWindowTable table = ProgramTable();
  std::vector<std::string> created;
  // Unlike the previous test, every row is wrapped, including rows with no factory, so each name
  // in the table is counted.
  for (WindowRow& row : table.windows)
    row.factory = [build = row.factory, name = row.name, &created] {
      created.push_back(name);
      return build ? build() : std::make_unique<QWidget>();  // a stand-in for a window not written yet
    };
  TFMain window(nullptr, nullptr, table);
  EXPECT_EQ(created, kCreationOrder);
  for (const std::string& name : kCreationOrder) {
    ASSERT_NE(window.Window(name), nullptr) << name;
    EXPECT_FALSE(window.Window(name)->isVisible()) << name;
  }
}

TEST_F(MainWindowTableTest, PlusAndMinusKeysStepTheCorrectionAndTheAddedTimeBeforeTheFocusedControl) {
  TFMain window;
  auto* edit = new QLineEdit(window.centralWidget());
  // Each case states which of the two values its key should move, or None for keys the window must
  // leave to the control.
  enum class Step { None, CorrectionUp, CorrectionDown, AddedTimeUp, AddedTimeDown };
  const struct {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Step step;
  } cases[] = {
      {"plus", Qt::Key_Equal, Qt::NoModifier, Step::CorrectionUp},
      {"plus on a keyboard with + unshifted", Qt::Key_Plus, Qt::NoModifier, Step::CorrectionUp},
      {"minus", Qt::Key_Minus, Qt::NoModifier, Step::CorrectionDown},
      {"Ctrl+plus", Qt::Key_Equal, Qt::ControlModifier, Step::AddedTimeUp},
      {"Ctrl+minus", Qt::Key_Minus, Qt::ControlModifier, Step::AddedTimeDown},
      {"Ctrl+Alt+minus", Qt::Key_Minus, Qt::ControlModifier | Qt::AltModifier, Step::AddedTimeDown},
      {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, Step::None},
      {"keypad minus", Qt::Key_Minus, Qt::KeypadModifier, Step::None},
      {"Shift+plus", Qt::Key_Plus, Qt::ShiftModifier, Step::None},
      {"Alt+minus", Qt::Key_Minus, Qt::AltModifier, Step::None},
      {"Ctrl+Shift+minus", Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier, Step::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Values the steps can move both ways.
    window.Session.WriteWord(ConfigBlock::Cnf, kCnfCorrection, 100);
    window.Session.WriteWord(ConfigBlock::Cnf, kCnfAddedTime, 100);
    // The expected values are computed by the same dash step functions from 100, so the test holds
    // whatever the step size is; for None both stay 100.
    std::int16_t correction = 100, addedTime = 100;
    switch (c.step) {
      case Step::None:
        break;
      case Step::CorrectionUp:
        ASSERT_TRUE(dash::IncreaseCorrectionStep(correction));
        break;
      case Step::CorrectionDown:
        ASSERT_TRUE(dash::DecreaseCorrectionStep(correction));
        break;
      case Step::AddedTimeUp:
        ASSERT_TRUE(dash::IncreaseAddedTimeStep(addedTime));
        break;
      case Step::AddedTimeDown:
        ASSERT_TRUE(dash::DecreaseAddedTimeStep(addedTime));
        break;
    }
    edit->clear();
    // The key carries text, so a line edit that received it would insert "-" or "+"; the emptiness
    // check below relies on this.
    const bool taken = Press(edit, c.key, c.modifiers, c.key == Qt::Key_Minus ? "-" : "+");
    EXPECT_EQ(window.Session.WorkingCnf()[kCnfCorrection], correction);
    EXPECT_EQ(window.Session.WorkingCnf()[kCnfAddedTime], addedTime);
    if (c.step != Step::None) {
      EXPECT_TRUE(taken);
      EXPECT_TRUE(edit->text().isEmpty());  // the control never saw it
    }
  }
  edit->clear();
  Press(edit, Qt::Key_Minus, Qt::KeypadModifier, "-");
  // Keypad minus is not one of the window's keys, so it falls through and the edit types it.
  EXPECT_EQ(edit->text(), "-");  // a key the window does not take reaches the control
}

TEST_F(MainWindowTableTest, CtrlShiftF3OpensTheConfigurationKeyDialogOfTheTableAlthoughItsEntryIsHidden) {
  TFMain window;
  auto* dialog = qobject_cast<TFConfigKeyInput*>(window.Window("FConfigKeyInput"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(FConfigKeyInput, dialog);
  EXPECT_FALSE(window.Entry("EnterKeytoEnableConfig1")->isVisible());
  const struct {
    Qt::KeyboardModifiers modifiers;
    bool opens;
    bool taken;
  } cases[] = {
      {Qt::ControlModifier | Qt::ShiftModifier, true, true},
      {Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, true, true},
      {Qt::NoModifier, false, true},  // the oscilloscope's key
      {Qt::ShiftModifier, false, false},
      {Qt::AltModifier, false, false},
      {Qt::ControlModifier, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modifiers.toInt());
    int shown = 0;
    // Queued before the press: if the dialog opens modally, the timer fires inside its event loop,
    // counts it and cancels it so the press returns.
    QTimer::singleShot(0, dialog, [&shown, dialog] {
      if (QApplication::activeModalWidget() != dialog) return;
      ++shown;
      dialog->SBCancelar->click();
    });
    EXPECT_EQ(Press(window.centralWidget(), Qt::Key_F3, c.modifiers), c.taken);
    // Runs the queued check while `shown` is still in scope; otherwise it would fire in a later
    // pass with a dangling reference.
    QCoreApplication::processEvents();  // the check runs also when nothing opened
    EXPECT_EQ(shown, c.opens ? 1 : 0);
  }
}

TEST_F(MainWindowTableTest, MessageBoxButtonsSpeakTheProgramsLanguage) {
  // The shipped Spanish catalogue.
  const QString built = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/locale/es/LC_MESSAGES/default.mo";
  // Copies the built Spanish catalogue into the fixture's folder, so the Spanish case reads real
  // translations; English uses an empty catalogue and falls back to the source strings.
  ASSERT_TRUE(QDir().mkpath(folder_ + "locale/es/LC_MESSAGES"));
  ASSERT_TRUE(QFile::copy(built, folder_ + "locale/es/LC_MESSAGES/default.mo"));
  AddCatalogue("en", {});

  const struct {
    const char* language;
    QString prompt, yes, no, cancel;
  } cases[] = {
      {"es", "Los cambios de la configuración no se guardaron. ¿Guardar?", "&Sí", "&No", "Cancelar"},
      {"en", "Settings changes not saved, Save?", "&Yes", "&No", "Cancel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    plat::UseLanguage(c.language);
    // Built after UseLanguage, so its texts and message boxes come out in that language.
    TFMain window;
    // An unsaved mark makes close ask whether to save.
    window.Session.MarkUnsaved();
    QString text, yes, no, cancel;
    // Fires inside the message box's modal loop, reads the prompt and the three button captions,
    // then picks Cancel so the close is refused.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      text = box->text();
      yes = box->button(QMessageBox::Yes)->text();
      no = box->button(QMessageBox::No)->text();
      cancel = box->button(QMessageBox::Cancel)->text();
      box->button(QMessageBox::Cancel)->click();
    });
    window.show();
    EXPECT_FALSE(window.close());  // the close prompt, cancelled
    EXPECT_EQ(text, c.prompt);
    EXPECT_EQ(yes, c.yes);
    EXPECT_EQ(no, c.no);
    EXPECT_EQ(cancel, c.cancel);
    // Clears the unsaved mark before the window is destroyed at the end of the pass.
    window.Session.MarkSaved();
  }
}

TEST(MainWindowAccess, TheFakeStandsInForTheMainWindowOfAWindowUnderTest) {
  FakeProgramWindow main;
  // Constructing the fake sets the global FMain to it, so code under test that reaches the main
  // window through FMain talks to the fake.
  ASSERT_EQ(FMain, &main);
  main.Session.WriteWord(ConfigBlock::Cnf, 5, 321);
  // Scripted answers are handed out in order to the questions asked; here the single question is
  // answered No.
  main.scriptedAnswers = {MrNo};
  ConfirmFactoryDefaults(FMain->Session, NoLink());  // asks through the fake; No keeps the configuration
  // Exactly one message was shown, namely the confirmation.
  ASSERT_EQ(main.messages.size(), 1u);
  EXPECT_EQ(main.Session.WorkingCnf()[5], 321);
  EXPECT_EQ(&FMain->Link(), &main.link);  // no device link: the fake one

  // Keys listed in takenKeys are consumed by the fake: FormKeyDown gets the key by reference,
  // resets it to kNone, and logs the key with its shift state in passedKeys.
  main.takenKeys = {keys::kF10};
  int key = keys::kF10;
  FMain->FormKeyDown(key, kCtrlHeld);
  EXPECT_EQ(key, keys::kNone);
  EXPECT_EQ(main.passedKeys, (std::vector<std::pair<int, KeyShift>>{{keys::kF10, kCtrlHeld}}));
}
