// The main window's shortcut keys and menu commands: the key table, which keys the window sees, the
// commands that show the other windows, and the manual.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DashboardFixture.h"
#include "KeyboardWay.h"
#include "ProgramFolderFixture.h"
#include "app/InjectorPanel.h"
#include "app/ManualFile.h"
#include "app/TFMain.h"
#include "components/ShadowLabel.h"
#include "components/ThermometerBar.h"
#include "diagnosis/TFErrores.h"
#include "editors/TFConfigKeyInput.h"
#include "session/ConfigItems.h"
#include "session/LiveState.h"
#include "support/LanguageMenu.h"
#include "windowing/KeyCodes.h"

namespace {

// The program's table with a plain stand-in for every window not written yet, so that what a key or
// a command shows can be seen.
MainWindowTable TableWithStandIns() {
  MainWindowTable table = ProgramTable();
  for (WindowRow& row : table.windows)
    if (!row.factory)
      row.factory = [name = row.name] {
        auto window = std::make_unique<QWidget>();
        window->setObjectName(QString::fromStdString(name));
        return window;
      };
  return table;
}

// The program's windows shown now, by name, comma-separated.
std::string ShownWindows(const TFMain& window) {
  std::string shown;
  for (const WindowRow& row : ProgramTable().windows)
    if (const QWidget* other = window.Window(row.name); other && other->isVisible())
      shown += (shown.empty() ? "" : ",") + row.name;
  return shown;
}

void HideWindows(const TFMain& window) {
  for (const WindowRow& row : ProgramTable().windows)
    if (QWidget* other = window.Window(row.name)) other->hide();
}

// Runs an entry of the window's table as a click on its menu entry or tool-bar button does; the entry
// is enabled first, as an ECU that has its window would leave it.
void Click(TFMain& window, const char* name) {
  if (QAction* entry = window.Entry(name)) {
    entry->setEnabled(true);
    entry->trigger();
    return;
  }
  auto* button = window.ToolBar()->findChild<QToolButton*>(name);
  ASSERT_TRUE(button) << name;
  button->setEnabled(true);
  button->click();
}

// Sends a key press to `target` as the window system would; true when something took it.
bool Press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  press.setAccepted(false);
  QApplication::sendEvent(target, &press);
  return press.isAccepted();
}

class MainWindowKeys : public ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    window = std::make_unique<TFMain>(nullptr, nullptr, TableWithStandIns());
    // Nothing here may change the entries' states behind the test's back.
    window->SessionTimer()->stop();
    window->NoticesTimer()->stop();
    link.linkState[0] = 2;
    window->SetLink(&link);
  }
  void TearDown() override {
    window.reset();
    ProgramFolderTest::TearDown();
  }

  std::size_t FuelToggles() const {
    std::size_t toggles = 0;
    for (const auto& [channel, frame] : link.sent) toggles += channel == 0 && frame == EcuCommandFrame{0x00};
    return toggles;
  }

  FakeLink link;
  std::unique_ptr<TFMain> window;
};

}  // namespace

TEST(KeyCodes, FunctionKeysMainKeyboardPlusAndMinusKeypadAndMouseButtons) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int code;
  } codes[] = {
      {Qt::Key_F3, Qt::NoModifier, 0x72},        {Qt::Key_F10, Qt::NoModifier, 0x79},
      {Qt::Key_Equal, Qt::NoModifier, 0xBB},     {Qt::Key_Plus, Qt::NoModifier, 0xBB},
      {Qt::Key_Minus, Qt::NoModifier, 0xBD},     {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
      {Qt::Key_Minus, Qt::KeypadModifier, 0x6D}, {Qt::Key_Equal, Qt::KeypadModifier, keys::kNone},
  };
  for (const auto& c : codes) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(KeyCodeOf(QKeyEvent(QEvent::KeyPress, c.key, c.modifiers)), c.code);
  }
  const QKeyEvent plain(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
  const QKeyEvent all(QEvent::KeyPress, Qt::Key_F4,
                      Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(KeyShiftOf(plain, Qt::NoButton), 0u);
  EXPECT_EQ(KeyShiftOf(plain, Qt::RightButton), unsigned(kMouseButtonHeld));
  EXPECT_EQ(KeyShiftOf(all, Qt::NoButton), unsigned(kShiftHeld | kCtrlHeld | kAltHeld));
}

TEST_F(MainWindowKeys, EveryRowOfTheKeyTableRunsItsCommandAndTakesTheKeyAndOtherKeysPassOn) {
  constexpr Qt::KeyboardModifiers None = Qt::NoModifier, Shift = Qt::ShiftModifier,
                                  Ctrl = Qt::ControlModifier, Alt = Qt::AltModifier,
                                  Keypad = Qt::KeypadModifier;
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
    const char* disabledEntry;  // an entry the dashboard keeps disabled at the time, if any
    std::string shows;          // the window it shows (the modal key dialog included)
    std::size_t fuelToggles;
    int correction;  // which way it steps the correction
    int addedTime;   // and the added time
    bool taken;
  } cases[] = {
      // no modifier
      {Qt::Key_F3, None, {}, nullptr, "FOsciloscopio", 0, 0, 0, true},
      {Qt::Key_F4, None, {}, nullptr, "FConfiguracion", 0, 0, 0, true},
      {Qt::Key_F6, None, {}, nullptr, "FAutocalibracion", 0, 0, 0, true},
      {Qt::Key_F8, None, {}, nullptr, "FAjustesEnFrio", 0, 0, 0, true},
      {Qt::Key_F9, None, {}, nullptr, "FDiagnosis", 0, 0, 0, true},
      {Qt::Key_F10, None, {}, nullptr, "", 1, 0, 0, true},
      {Qt::Key_Equal, None, {}, nullptr, "", 0, +1, 0, true},
      {Qt::Key_Minus, None, {}, nullptr, "", 0, -1, 0, true},
      // Ctrl and Shift, others allowed
      {Qt::Key_F3, Ctrl | Shift, {}, nullptr, "FConfigKeyInput", 0, 0, 0, true},
      {Qt::Key_F3, Ctrl | Shift | Alt, {}, nullptr, "FConfigKeyInput", 0, 0, 0, true},
      {Qt::Key_F5, Ctrl | Shift, {}, nullptr, "FAngulos", 0, 0, 0, true},
      {Qt::Key_F6, Ctrl | Shift, {}, nullptr, "FAdvancedIDSettings", 0, 0, 0, true},
      {Qt::Key_F7, Ctrl | Shift, {}, nullptr, "FDiagnosisAutoCalib", 0, 0, 0, true},
      // Ctrl without Shift, Alt allowed
      {Qt::Key_F5, Ctrl, {}, nullptr, "FConfiguracionAvanzada", 0, 0, 0, true},
      {Qt::Key_F5, Ctrl | Alt, {}, nullptr, "FConfiguracionAvanzada", 0, 0, 0, true},
      {Qt::Key_F6, Ctrl, {}, nullptr, "FAdvancedIDSettings", 0, 0, 0, true},  // its entry is hidden
      {Qt::Key_F7, Ctrl, {}, nullptr, "FMapeo", 0, 0, 0, true},
      {Qt::Key_F7, Ctrl, {}, "MapadeCorreccin1", "", 0, 0, 0, true},
      {Qt::Key_F9, Ctrl, {}, nullptr, "FOBD2Settings", 0, 0, 0, true},
      {Qt::Key_F10, Ctrl, {}, nullptr, "FAjusteMotorEnV", 0, 0, 0, true},
      {Qt::Key_F10, Ctrl, {}, "MotorenV1", "", 0, 0, 0, true},
      {Qt::Key_Equal, Ctrl, {}, nullptr, "", 0, 0, +1, true},
      {Qt::Key_Minus, Ctrl, {}, nullptr, "", 0, 0, -1, true},
      // nothing: another modifier, a held mouse button, the keypad, a label without a row
      {Qt::Key_F3, Shift, {}, nullptr, "", 0, 0, 0, false},
      {Qt::Key_F3, Alt, {}, nullptr, "", 0, 0, 0, false},
      {Qt::Key_F4, None, Qt::LeftButton, nullptr, "", 0, 0, 0, false},
      {Qt::Key_F10, Shift, {}, nullptr, "", 0, 0, 0, false},
      {Qt::Key_Plus, Keypad, {}, nullptr, "", 0, 0, 0, false},
      {Qt::Key_Minus, Keypad, {}, nullptr, "", 0, 0, 0, false},
      {Qt::Key_F9, Ctrl | Shift, {}, nullptr, "", 0, 0, 0, false},
      {Qt::Key_F3, Ctrl, {}, nullptr, "", 0, 0, 0, false},
      {Qt::Key_F5, None, {}, nullptr, "", 0, 0, 0, false},
      {Qt::Key_F8, Ctrl, {}, nullptr, "", 0, 0, 0, false},
      {Qt::Key_F11, Ctrl, {}, nullptr, "", 0, 0, 0, false},
  };
  auto* keyDialog = qobject_cast<TFConfigKeyInput*>(window->Window("FConfigKeyInput"));
  ASSERT_NE(keyDialog, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key << " modifiers " << c.modifiers.toInt()
                                    << " buttons " << c.buttons.toInt() << " disabled "
                                    << (c.disabledEntry ? c.disabledEntry : "none"));
    HideWindows(*window);
    link.sent.clear();
    window->Session.WriteWord(ConfigBlock::Cnf, kCnfCorrection, 100);  // room to step both ways
    window->Session.WriteWord(ConfigBlock::Cnf, kCnfAddedTime, 100);
    for (const char* entry : {"MapadeCorreccin1", "MotorenV1"})
      window->Entry(entry)->setEnabled(!c.disabledEntry || entry != std::string(c.disabledEntry));
    // The key dialog is modal: note that it came up, and cancel it.
    std::string modal;
    QTimer::singleShot(0, keyDialog, [&] {
      if (QApplication::activeModalWidget() != keyDialog) return;
      modal = "FConfigKeyInput";
      keyDialog->SBCancelar->click();
    });

    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    int key = KeyCodeOf(event);
    ASSERT_NE(key, keys::kNone);
    window->FormKeyDown(key, KeyShiftOf(event, c.buttons));
    QCoreApplication::processEvents();  // the dialog check runs also when nothing opened

    EXPECT_EQ(key == keys::kNone, c.taken);
    EXPECT_EQ(modal.empty() ? ShownWindows(*window) : modal, c.shows);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(FuelToggles(), c.fuelToggles);
    EXPECT_EQ(link.sent.size(), c.fuelToggles);
    const auto way = [](int value) { return value > 100 ? +1 : value < 100 ? -1 : 0; };
    EXPECT_EQ(way(window->Session.WorkingCnf()[kCnfCorrection]), c.correction);
    EXPECT_EQ(way(window->Session.WorkingCnf()[kCnfAddedTime]), c.addedTime);
  }
}

TEST_F(MainWindowKeys, TheWindowSeesOnlyItsOwnKeysAndNoneWhileAModalWindowIsUp) {
  window->show();
  // The angles window passes no key on: the main window's keys do not reach through it.
  QWidget* angles = window->Window("FAngulos");
  angles->show();

  EXPECT_FALSE(Press(angles, Qt::Key_F10));
  EXPECT_EQ(FuelToggles(), 0u);

  QDialog modal(window.get());
  modal.setModal(true);
  modal.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &modal);
  EXPECT_FALSE(Press(window->centralWidget(), Qt::Key_F10));
  EXPECT_FALSE(Press(window->ToolBar(), Qt::Key_F4));
  EXPECT_EQ(FuelToggles(), 0u);
  EXPECT_FALSE(window->Window("FConfiguracion")->isVisible());

  modal.hide();
  EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_F10));
  EXPECT_EQ(FuelToggles(), 1u);
}

TEST_F(MainWindowKeys, EveryCommandShowsItsWindowModelessAndTheSameWindowAgain) {
  window->show();
  const struct {
    const char* entry;  // the menu entry or tool-bar button
    std::string shows;
  } commands[] = {
      {"MBBasicConfiguration", "FConfiguracion"},
      {"MBAutocalibracion", "FAutocalibracion"},
      {"ConfiguracinAvanzada1", "FConfiguracionAvanzada"},
      {"ModifeAdvencedIDDieselSettings1", "FAdvancedIDSettings"},
      {"MapadeCorreccin1", "FMapeo"},
      {"ModifieColdSettings1", "FAjustesEnFrio"},
      {"OBDII1", "FOBD2Settings"},
      {"MotorenV1", "FAjusteMotorEnV"},
      {"MTablasdeSustitucion1", "FMapeoCurva"},
      {"AutoaprendizajeporOBDII1", "FConfiguracionAFRLearning"},
      {"MOscilloscope1", "FOsciloscopio"},
      {"MDiagnosis1", "FDiagnosis"},
      {"Angulos1", ""},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.entry);
    HideWindows(*window);
    Click(*window, c.entry);
    EXPECT_EQ(ShownWindows(*window), c.shows);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Again, with the main window in front: the same window comes to the front.
    window->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    Click(*window, c.entry);
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownWindows(*window), c.shows);
    if (!c.shows.empty()) {
      EXPECT_EQ(QApplication::activeWindow(), window->Window(c.shows));
    }
  }
}

// What a menu shows after an entry is the key that runs it, in every language: the entry is enabled
// first, as an ECU that has its window leaves it.
TEST_F(MainWindowKeys, EveryShortcutAMenuShowsRunsItsEntryInBothLanguages) {
  AddCatalogue("en", {});
  AddCatalogue("es", {{"Modifie &Cold Settings", "Modificar Ajustes en &Frío"}});
  AddLanguageNames({{"en", "English"}, {"es", "Español"}});
  window = std::make_unique<TFMain>(nullptr, nullptr, TableWithStandIns());
  window->SessionTimer()->stop();
  window->NoticesTimer()->stop();
  window->SetLink(&link);
  window->show();
  for (const char* language : {"en", "es"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(ChooseLanguage(*window, language));
    int labelled = 0;
    for (const MainWindowEntry& entry : ProgramTable().entries) {
      QAction* action = window->Entry(entry.name);
      if (entry.kind != EntryKind::Action || !action || !action->isVisible()) continue;
      const QString label = action->text().section('\t', 1);
      if (label.isEmpty()) continue;
      ++labelled;
      SCOPED_TRACE(action->text().toStdString());
      const QKeySequence sequence(label);
      ASSERT_EQ(sequence.count(), 1);
      HideWindows(*window);
      action->setEnabled(true);
      EXPECT_TRUE(Press(window->centralWidget(), sequence[0].key(), sequence[0].keyboardModifiers()));
      EXPECT_EQ(ShownWindows(*window), entry.window);
    }
    EXPECT_EQ(labelled, 7) << "Ctrl+F5, Ctrl+F7 to Ctrl+F10, F3 and F9";
  }
  EXPECT_EQ(window->Entry("ModifieColdSettings1")->text(), "Modificar Ajustes en &Frío\tF8");
}

TEST_F(MainWindowKeys, CommandsOfWindowsNotCreatedDoNothingAndTheOthersShowTheirWindow) {
  window.reset();
  // The program's own table, with two windows taken out as if they were not written yet.
  MainWindowTable table = ProgramTable();
  for (WindowRow& row : table.windows)
    if (row.name == "FOsciloscopio" || row.name == "FAutocalibracion") row.factory = {};
  TFMain plain(nullptr, nullptr, table);
  plain.show();
  const auto shownWindows = [&] {
    QStringList shown;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top != &plain && top->window() == top) shown << top->objectName();
    return shown;
  };
  for (const char* entry : {"MBAutocalibracion", "MOscilloscope1"}) Click(plain, entry);
  int key = keys::kF1 + 2;  // F3: the oscilloscope
  plain.FormKeyDown(key, 0);
  EXPECT_EQ(key, keys::kNone);  // still taken
  EXPECT_EQ(shownWindows(), QStringList{});

  key = keys::kF1 + 3;  // F4: the basic configuration page, which exists
  plain.FormKeyDown(key, 0);
  EXPECT_EQ(key, keys::kNone);
  EXPECT_EQ(shownWindows(), QStringList{"FConfiguracion"});
  plain.Window("FConfiguracion")->hide();
  Click(plain, "ConfiguracinAvanzada1");
  EXPECT_EQ(shownWindows(), QStringList{"FConfiguracionAvanzada"});
  plain.Window("FConfiguracionAvanzada")->hide();
  Click(plain, "MapadeCorreccin1");
  EXPECT_EQ(shownWindows(), QStringList{"FMapeo"});
  plain.Window("FMapeo")->hide();
}

// What a click on the main window does, the keyboard does too: Tab reaches the cylinder bars, the
// ERROR lamp and the check-engine icon in the order they are read, shows where it is, and Space and
// Enter there act as the click; the error list and the trouble codes have menu entries.
TEST_F(MainWindowKeys, TabReachesEveryClickedControlInReadingOrderAndSpaceAndEnterClickIt) {
  window->show();
  // An ECU on gas with an active error: the ERROR lamp shows.
  link.vid[kVidFirmwareVersion] = 0x379;
  link.vid[kVidStatusWord] = FakeLink::Status(2, 8);
  link.vid[kVidActiveErrorsLow] = 1;
  CopyLiveWords(window->Session, link);
  window->RefreshDashboard();
  window->ResetObdPanel();  // no OBD-II data: the icon without trouble codes shows
  QApplication::processEvents();
  InjectorPanel& injectors = window->Board()->Injectors();
  ShadowLabel* errorLamp = window->Board()->iLedError;
  ImageControl* checkEngine = window->Picture(PanelImage::imNOCHECK);
  ASSERT_TRUE(errorLamp->isVisibleTo(window.get()));
  ASSERT_TRUE(checkEngine->isVisibleTo(window.get()));

  QStringList reading;
  for (QToolButton* button : window->ToolBar()->findChildren<QToolButton*>())
    if (keyboard::IsTabStop(button, window.get())) reading << keyboard::Name(button);
  ASSERT_GE(reading.size(), 5);  // the auto-calibration button is enabled by the platform
  for (int row = 1; row <= 8; ++row)
    reading << QStringLiteral("SGTIN%1").arg(row) << QStringLiteral("SGTIG%1").arg(row);
  reading << "iLedError" << checkEngine->objectName();
  window->ToolBar()->findChild<QToolButton*>("TBFile")->setFocus();
  EXPECT_EQ(keyboard::Names(keyboard::TabChain(window.get())), reading);

  // Where the focus is shows: the control looks different while it has it.
  for (QWidget* control : std::initializer_list<QWidget*>{injectors.SGTIGn[2], errorLamp, checkEngine}) {
    SCOPED_TRACE(keyboard::Name(control).toStdString());
    window->ToolBar()->findChild<QToolButton*>("TBFile")->setFocus();
    const QImage unfocused = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control->hasFocus());
    EXPECT_NE(control->grab().toImage(), unfocused);
  }
  // For a person to look at: test-artifacts/main-window-focus-on-<control>.png.
  const QString artifacts = QStringLiteral(MERVANE_TEST_ARTIFACTS);
  ASSERT_TRUE(QDir().mkpath(artifacts));
  for (QWidget* control : std::initializer_list<QWidget*>{injectors.SGTIGn[2], errorLamp}) {
    control->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(window->grab().save(artifacts + "/main-window-focus-on-" + control->objectName() + ".png"));
  }

  // Space and Enter on a bar switch its cylinder as a click does.
  link.sent.clear();
  injectors.SGTINn[0]->setFocus();
  EXPECT_TRUE(Press(injectors.SGTINn[0], Qt::Key_Space));
  injectors.SGTIGn[1]->setFocus();
  EXPECT_TRUE(Press(injectors.SGTIGn[1], Qt::Key_Return));
  ASSERT_EQ(link.sent.size(), 2u);
  EXPECT_EQ(link.sent[0].second, (EcuCommandFrame{0x0D, 0x14}));
  EXPECT_EQ(link.sent[1].second, (EcuCommandFrame{0x03, 0x15}));

  // On the check-engine icon, the trouble codes.
  HideWindows(*window);
  checkEngine->setFocus();
  EXPECT_TRUE(Press(checkEngine, Qt::Key_Enter));
  EXPECT_EQ(ShownWindows(*window), "FOBD2DTCS");

  // On the ERROR lamp, and from the menu: the error list, modal; Cancel clears nothing.
  auto* errors = qobject_cast<TFErrores*>(window->Window("FErrores"));
  ASSERT_NE(errors, nullptr);
  int listsShown = 0;
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != errors) return;
    ++listsShown;
    errors->reject();
  });
  cancel.start(5);
  link.sent.clear();
  errorLamp->setFocus();
  EXPECT_TRUE(Press(errorLamp, Qt::Key_Space));
  QAction* errorList = window->Entry("MErrors1");
  ASSERT_NE(errorList, nullptr);
  EXPECT_TRUE(errorList->isVisible());
  EXPECT_TRUE(errorList->isEnabled());
  EXPECT_TRUE(window->Menu("MTools")->actions().contains(errorList));
  errorList->trigger();
  EXPECT_EQ(listsShown, 2);
  EXPECT_TRUE(link.sent.empty());

  HideWindows(*window);
  QAction* troubleCodes = window->Entry("MDTCs1");
  ASSERT_NE(troubleCodes, nullptr);
  EXPECT_TRUE(troubleCodes->isVisible());
  EXPECT_TRUE(window->Menu("MTools")->actions().contains(troubleCodes));
  Click(*window, "MDTCs1");
  EXPECT_EQ(ShownWindows(*window), "FOBD2DTCS");
}

TEST(ManualFile, SavedCodeThenTheLanguageInUseThenEnglishAndNoPathFromTheSettings) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString folder = temp.path() + "/program/";
  const struct {
    QStringList files;  // in the program folder
    QString saved, current;
    std::optional<QString> opens;
  } cases[] = {
      {{"es.pdf", "en.pdf"}, "es", "en", "es.pdf"},
      {{"es.pdf", "en.pdf"}, "", "es", "es.pdf"},
      {{"pt_BR.pdf", "en.pdf"}, "pt_BR", "es", "pt_BR.pdf"},
      {{"es.pdf", "en.pdf"}, "de", "es", "en.pdf"},  // not the language in use
      {{"es.pdf", "en.pdf"}, "../outside", "es", "es.pdf"},
      {{"es.pdf", "en.pdf"}, "es.pdf", "en", "en.pdf"},
      {{"es.pdf"}, "de", "es", std::nullopt},
      {{}, "es", "es", std::nullopt},
  };
  ASSERT_TRUE(WriteFile(temp.path() + "/outside.pdf", "%PDF"));
  for (const auto& c : cases) {
    SCOPED_TRACE((c.saved + " / " + c.current).toStdString());
    QDir(folder).removeRecursively();
    for (const QString& file : c.files) ASSERT_TRUE(WriteFile(folder + file, "%PDF"));
    const std::optional<QString> opens = ManualFile(folder, c.saved, c.current);
    EXPECT_EQ(opens, c.opens ? std::optional(folder + *c.opens) : std::nullopt);
  }
}

// A window that lists English and Spanish (the shipped Spanish catalogue, so that the messages are the
// program's own translations), with a manual in each; `opens` stands for the desktop's opener.
class ManualCommand : public MainWindowKeys {
 protected:
  void StartWithBothManuals(std::function<bool(const QString&)> opens) {
    const QString built = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/locale/es/LC_MESSAGES/default.mo";
    ASSERT_TRUE(QDir().mkpath(folder_ + "locale/es/LC_MESSAGES"));
    ASSERT_TRUE(QFile::copy(built, folder_ + "locale/es/LC_MESSAGES/default.mo"));
    AddCatalogue("en", {});
    AddLanguageNames({{"en", "English"}, {"es", "Español"}});
    ASSERT_TRUE(WriteFile(folder_ + "en.pdf", "%PDF"));
    ASSERT_TRUE(WriteFile(folder_ + "es.pdf", "%PDF"));
    window.reset();
    window = std::make_unique<TFMain>();  // one that lists these languages
    window->show();
    window->SetDocumentOpener(std::move(opens));
  }
  void Choose(const QString& code) { ASSERT_TRUE(ChooseLanguage(*window, code)) << code.toStdString(); }
  // Help > Manual; the text of the message box it shows (answered with Ok), empty when none. The box's
  // picture goes into test-artifacts under `picture`, when one is named.
  QString ManualMessage(const QString& picture = {}) {
    QString message;
    QTimer answer;  // ends with the call: when no box comes, nothing is left to fire later
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&message, &picture] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      message = box->text();
      if (!picture.isEmpty() && QDir().mkpath(QStringLiteral(MERVANE_TEST_ARTIFACTS)))
        box->grab().save(QStringLiteral(MERVANE_TEST_ARTIFACTS) + "/" + picture);
      box->button(QMessageBox::Ok)->click();
    });
    answer.start(0);
    window->Entry("Manual1")->trigger();
    return message;
  }
};

TEST_F(ManualCommand, ManualOfTheChosenLanguageOrAMessageInItWhenThereIsNone) {
  QStringList opened;
  StartWithBothManuals([&opened](const QString& path) {
    opened << path;
    return true;
  });
  EXPECT_EQ(ManualMessage(), "");
  Choose("es");
  EXPECT_EQ(ManualMessage(), "");
  EXPECT_EQ(opened, (QStringList{folder_ + "en.pdf", folder_ + "es.pdf"}));

  ASSERT_TRUE(QFile::remove(folder_ + "en.pdf"));
  ASSERT_TRUE(QFile::remove(folder_ + "es.pdf"));
  EXPECT_EQ(ManualMessage(), "No se encontró el manual.");
  EXPECT_EQ(opened.size(), 2);
}

TEST_F(ManualCommand, WhenTheDesktopCannotOpenTheManualAMessageSaysWhereItIs) {
  QStringList tried;
  StartWithBothManuals([&tried](const QString& path) {
    tried << path;
    return false;  // a desktop without a PDF viewer
  });
  const struct {
    QString code;
    QString text;
  } languages[] = {
      {"en", "The desktop could not open the manual. It is here:"},
      {"es", "El escritorio no pudo abrir el manual. Se encuentra aquí:"},
  };
  for (const auto& language : languages) {
    SCOPED_TRACE(language.code.toStdString());
    Choose(language.code);
    EXPECT_EQ(ManualMessage("manual-not-opened-" + language.code + ".png"),
              language.text + "\n" + folder_ + language.code + ".pdf");
    ASSERT_FALSE(tried.isEmpty());
    EXPECT_EQ(tried.last(), folder_ + language.code + ".pdf");  // still the manual of the language
  }
}
