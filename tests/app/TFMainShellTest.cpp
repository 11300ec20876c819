// The main window's shell: menus and their start states, timers, panel pictures, the language menu and
// switch, the About window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <memory>

#include "ProgramFolderFixture.h"
#include "app/TFMain.h"
#include "app/TFPresentacion.h"
#include "components/ImageControl.h"
#include "support/FileSizeLimit.h"
#include "support/LanguageMenu.h"
#include "support/ModalSteps.h"
#include "support/UnderXServer.h"
#include "support/WaitUntil.h"

namespace {

// A pseudo-language that brackets its texts, so a translated text is plain to see.
Messages Bracketed(std::initializer_list<const char*> ids) {
  Messages messages;
  for (const char* id : ids) messages.emplace_back(id, QString("[") + id + "]");
  return messages;
}

QStringList CheckedLanguages(TFMain& window) {
  QStringList codes;
  for (QAction* item : window.Menu("SMLanguage")->actions())
    if (item->isChecked()) codes << item->data().toString();
  return codes;
}

// The pointer moved as the window system moves it, until the widget under it has heard of it; then
// a little longer, for what else the move brings.
bool MovePointer(QWidget* over, QPoint at) {
  QCursor::setPos(over->mapToGlobal(at));
  QWidget* under = over->childAt(at) ? over->childAt(at) : over;
  const bool arrived = WaitUntil([under] { return under->underMouse(); }, 10s);
  PumpFor(100ms);
  return arrived;
}

}  // namespace

class MainWindowShell : public ProgramFolderTest {};

TEST_F(MainWindowShell, MenusStartInTheirDesignedStatesAndTheTimersRunUntilClose) {
  TFMain window;
  EXPECT_EQ(window.size(), QSize(908, 565));
  const struct {
    QAction* entry;
    bool visible;
    bool enabled;
  } states[] = {
      {window.Entry("Abrir1"), true, true},
      {window.Entry("ConfiguracinAvanzada1"), true, true},
      {window.Entry("ModifeAdvencedIDDieselSettings1"), false, false},
      {window.Entry("MapadeCorreccin1"), true, false},
      {window.Entry("MTablasdeSustitucion1"), false, false},
      {window.Entry("AutoaprendizajeporOBDII1"), false, false},  // a hidden entry cannot be chosen
      {window.Entry("EnterKeytoEnableConfig1"), false, false},
      {window.Entry("SM_UPDATE_DOLVEX"), true, true},
      {window.Entry("SM_UPDATE_TRELLIK"), true, true},
      {window.Entry("MenuItem5"), true, true},
      {window.Entry("MOscilloscope1"), true, true},
      {window.Entry("Angulos1"), false, false},
  };
  for (const auto& state : states) {
    SCOPED_TRACE(state.entry->objectName().toStdString());
    EXPECT_EQ(state.entry->isVisible(), state.visible);
    EXPECT_EQ(state.entry->isEnabled(), state.enabled);
  }
  // Shortcut labels are shown, never bound: the key handler alone acts on keys.
  EXPECT_EQ(window.Entry("ConfiguracinAvanzada1")->text(), "Modifie &Advanced Parameters\tCtrl+F5");
  EXPECT_TRUE(window.Entry("ConfiguracinAvanzada1")->shortcut().isEmpty());
  EXPECT_EQ(window.ToolBar()->actions().size(), 6);

  EXPECT_TRUE(window.SessionTimer()->isActive());
  EXPECT_EQ(window.SessionTimer()->interval(), 50);
  EXPECT_TRUE(window.NoticesTimer()->isActive());
  EXPECT_EQ(window.NoticesTimer()->interval(), 1000);
  window.show();
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.SessionTimer()->isActive());
  EXPECT_FALSE(window.NoticesTimer()->isActive());
}

TEST_F(MainWindowShell, PanelPicturesComeFromTheProgramFolderUntilTheFirstMissingOne) {
  {
    TFMain window;
    const QList<ImageControl*> images = window.findChildren<ImageControl*>();
    ASSERT_EQ(images.size(), 26);
    for (const ImageControl* image : images)
      EXPECT_FALSE(image->pictureSource().isEmpty()) << image->objectName().toStdString();
    EXPECT_EQ(window.Picture(PanelImage::imLedGasRojo)->pictureSource(), folder_ + "custom/BTR.png");
  }
  ASSERT_TRUE(QFile::remove(folder_ + "custom/FN.png"));
  TFMain window;
  for (ImageControl* loaded : {window.Picture(PanelImage::imFrente14), window.Picture(PanelImage::imFrente24),
                               window.Picture(PanelImage::imFrente34), window.Picture(PanelImage::imFrente44),
                               window.Picture(PanelImage::imFrenteApagado)})
    EXPECT_FALSE(loaded->pictureSource().isEmpty()) << loaded->objectName().toStdString();
  for (ImageControl* kept :
       {window.Picture(PanelImage::imFrenteNafta), window.Picture(PanelImage::imFrenteNafta14),
        window.Picture(PanelImage::imLedGasVerde), window.Picture(PanelImage::imNoLA)}) {
    EXPECT_TRUE(kept->pictureSource().isEmpty()) << kept->objectName().toStdString();
    EXPECT_FALSE(kept->pixmap().isNull());  // the design picture
  }
}

TEST_F(MainWindowShell, LanguageMenuSwitchesTextsAndRemembersTheChoice) {
  AddCatalogue("en", {});
  AddCatalogue("xx", Bracketed({"Dolvex Tunning Tool Version", "&File", "&Open", "&Help",
                                "Settings Not Saved", "Modifie &Advanced Parameters"}));
  ASSERT_TRUE(WriteFile(folder_ + "locale/zz/LC_MESSAGES/default.mo", QByteArray(40, '\x7f')));
  AddLanguageNames({{"en", "English"}, {"xx", "Pseudo"}, {"zz", "Broken"}});

  {
    TFMain window;
    EXPECT_EQ(window.Languages().LanguageCodes,
              (QStringList{"en", "xx"}));  // the malformed catalogue is left out
    EXPECT_EQ(window.Languages().LanguageNames, (QStringList{"English", "Pseudo"}));
    EXPECT_EQ(CheckedLanguages(window), QStringList{"en"});
    EXPECT_EQ(window.windowTitle(), "Dolvex Tunning Tool Version 1.6.58.0");
    window.Session.MarkUnsaved();

    QAction* pseudo = LanguageItem(window, "xx");
    ASSERT_NE(pseudo, nullptr);
    pseudo->trigger();
    EXPECT_EQ(window.windowTitle(), "[Dolvex Tunning Tool Version] 1.6.58.0");
    EXPECT_EQ(window.WindowTitleText(), "[Dolvex Tunning Tool Version] 1.6.58.0");
    EXPECT_EQ(window.Menu("MArchivo")->title(), "[&File]");
    EXPECT_EQ(window.Entry("Abrir1")->text(), "[&Open]");
    EXPECT_EQ(window.Entry("ConfiguracinAvanzada1")->text(), "[Modifie &Advanced Parameters]\tCtrl+F5");
    EXPECT_EQ(window.StatusPanelText(StatusPanel::SPConfiguracionModificada), "[Settings Not Saved]");
    EXPECT_EQ(pseudo->text(), "Pseudo");  // language names are never translated
    EXPECT_EQ(CheckedLanguages(window), QStringList{"xx"});
    EXPECT_EQ(window.Canvas.depth(), 0);
    EXPECT_EQ(window.Options.LangCode(), "xx");
    EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat).value("OpcionesAvanzadasW/LangCode").toString(),
              "xx");
  }

  // The next start uses the saved language and checks its item.
  plat::UseLanguage("en");
  TFMain restarted;
  EXPECT_EQ(CheckedLanguages(restarted), QStringList{"xx"});
  EXPECT_EQ(restarted.windowTitle(), "[Dolvex Tunning Tool Version] 1.6.58.0");
  EXPECT_EQ(restarted.Menu("MAyuda")->title(), "[&Help]");

  LanguageItem(restarted, "en")->trigger();
  EXPECT_EQ(restarted.windowTitle(), "Dolvex Tunning Tool Version 1.6.58.0");
  EXPECT_EQ(restarted.Menu("MAyuda")->title(), "&Help");
}

// The options cannot be kept (a full disk): the user is told so in the language just chosen.
TEST_F(MainWindowShell, ALanguageThatCannotBeKeptIsToldInThatLanguage) {
  const char* const notKept =
      "The program options could not be saved: the folders and the language chosen now last only until the "
      "program closes.";
  AddCatalogue("en", {});
  AddCatalogue("xx", Bracketed({"Dolvex Tunning Tool Version", notKept, "file too large"}));
  AddLanguageNames({{"en", "English"}, {"xx", "Pseudo"}});
  TFMain window;
  QString shownText, shownTitle;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shownText = box->text();
      shownTitle = box->windowTitle();
      box->accept();
    }
  });
  {
    const FileSizeLimit limit(16);
    ASSERT_TRUE(limit.set());
    ASSERT_TRUE(ChooseLanguage(window, "xx"));
  }
  EXPECT_EQ(shownText, QString("[") + notKept + "]\n" + settingsFile() + " ([file too large])");
  EXPECT_EQ(shownTitle, "[Dolvex Tunning Tool Version] 1.6.58.0");
  EXPECT_EQ(window.Options.LangCode(), "xx") << "the choice lasts until the program closes";
  EXPECT_EQ(window.Canvas.depth(), 0);
}

TEST_F(MainWindowShell, LanguageSwitchRefillsListsInTheirOrderOnceEveryWindowIsRetranslated) {
  AddCatalogue("en", {});
  AddCatalogue("xx", Bracketed({"Basic", "Advanced"}));
  AddLanguageNames({{"en", "English"}, {"xx", "Pseudo"}});
  // Two windows whose lists come from the string table: the advanced page is refilled first, although
  // it is created and retranslated after the basic page.
  std::vector<std::string> refills;
  const auto standIn = [](const char* name, const char* caption) {
    return [name, caption] {
      auto window = std::make_unique<QWidget>();
      window->setObjectName(name);
      (new QLabel(caption, window.get()))->setObjectName("Caption");
      plat::TranslateComponent(window.get());
      return window;
    };
  };
  const auto record = [&refills](QWidget& window) {
    refills.push_back(window.objectName().toStdString() + " " +
                      window.findChild<QLabel*>("Caption")->text().toStdString());
  };
  MainWindowTable table = ProgramTable();
  for (WindowRow& row : table.windows) {
    if (row.name == "FConfiguracion") {
      row.factory = standIn("FConfiguracion", "Basic");
      row.refill = record;
      row.refillOrder = 4;
    } else if (row.name == "FConfiguracionAvanzada") {
      row.factory = standIn("FConfiguracionAvanzada", "Advanced");
      row.refill = record;
      row.refillOrder = 2;
    }
  }
  TFMain window(nullptr, nullptr, table);
  EXPECT_TRUE(refills.empty());
  LanguageItem(window, "xx")->trigger();
  EXPECT_EQ(refills,
            (std::vector<std::string>{"FConfiguracionAvanzada [Advanced]", "FConfiguracion [Basic]"}));
}

TEST_F(MainWindowShell, RegionalSystemLanguageDoesNotCheckTheLanguageItem) {
  AddCatalogue("en", {});
  AddCatalogue("es", {{"&File", "&Archivo"}});
  plat::UseLanguage("es_ES");
  TFMain window;
  EXPECT_EQ(window.Menu("MArchivo")->title(), "&Archivo");  // translated through "es"
  EXPECT_TRUE(CheckedLanguages(window).isEmpty());
}

TEST_F(MainWindowShell, AboutWindowShowsItsPictureModelessAndOnce) {
  {
    TFPresentacion about;
    EXPECT_EQ(about.pictureSource(), folder_ + "custom/IAbout.png");
  }
  ASSERT_TRUE(QFile::remove(folder_ + "custom/IAbout.png"));
  ASSERT_TRUE(WriteFile(folder_ + "custom/IAbout.png", "not a picture"));
  TFMain window;
  // The main window made it, through its window table.
  auto* about = qobject_cast<TFPresentacion*>(window.Window("FPresentacion"));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(FPresentacion, about);
  EXPECT_TRUE(about->pictureSource().isEmpty());  // the design picture stays
  EXPECT_EQ(about->Image1->pixmap().size(), QSize(365, 186));
  EXPECT_EQ(about->size(), QSize(365, 186));
  EXPECT_FALSE(about->isVisible());
  EXPECT_FALSE(about->SBAceptar->isVisibleTo(about));
  EXPECT_EQ(about->windowTitle(), "Mervane Presentation");

  window.show();
  window.Entry("MenuItem5")->trigger();
  window.Entry("MenuItem5")->trigger();
  EXPECT_TRUE(about->isVisible());
  EXPECT_FALSE(about->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(about->SBAceptar->isVisibleTo(about));
  EXPECT_TRUE(about->SBAceptar->isEnabled());
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(MERVANE_TEST_ARTIFACTS)));
  EXPECT_TRUE(about->grab().toImage().save(QStringLiteral(MERVANE_TEST_ARTIFACTS) + "/about.png"));
  about->SBAceptar->click();
  EXPECT_FALSE(about->isVisible());
  window.Entry("MenuItem5")->trigger();  // shown again, the same window
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(window.Window("FPresentacion"), about);
}

TEST_F(MainWindowShell, CommandLineFileOpensAtStartAndAFailedOneLeavesNoCurrentFile) {
  const QString fixture =
      QStringLiteral(MERVANE_SOURCE_FOLDER) + "/tests/session/fixtures/factory-generic.qzp";
  const QString copy = temp_.path() + "/with space/car.qzp";
  ASSERT_TRUE(QDir().mkpath(temp_.path() + "/with space"));
  ASSERT_TRUE(QFile::copy(fixture, copy));
  CmdLineFile = ("\"" + copy + "\"").toStdString();
  {
    TFMain window;
    EXPECT_EQ(QString::fromStdString(window.Session.CurrentFilePath()), copy);
    EXPECT_EQ(window.StatusPanelText(StatusPanel::SPNombreArchivo), "car.qzp");
  }

  // A path that cannot be loaded: the error box (answered here), and no file becomes current, so a
  // later Save asks for a name instead of overwriting what failed to load.
  CmdLineFile = (temp_.path() + "/missing.qzp").toStdString();
  QString shownText;
  QTimer::singleShot(0, [&shownText] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shownText = box->text();
      box->accept();
    }
  });
  TFMain window;
  EXPECT_EQ(shownText,
            "Can not open selected file!! " + temp_.path() + "/missing.qzp (no such file or folder)");
  EXPECT_TRUE(window.Session.CurrentFilePath().empty());
  EXPECT_EQ(window.StatusPanelText(StatusPanel::SPNombreArchivo), "");
}

// A click as the window system delivers it: to the window, or, while a menu holds the pointer, to
// the menu.
void Click(QWidget* window, QPoint at, bool press = true, bool release = true) {
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    if ((type == QEvent::MouseButtonPress && !press) || (type == QEvent::MouseButtonRelease && !release))
      continue;
    QMouseEvent click(type, QPointF(at), QPointF(window->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window->windowHandle(), &click);
  }
}

TEST_F(MainWindowShell, AMenuButtonLooksAsBeforeOnceItsMenuWasUsedAndClosed) {
  if (!EnterXServer()) return;
  TFMain window;
  window.show();
  ASSERT_TRUE(WaitUntil([&] { return window.windowHandle()->isExposed(); }));
  const QPoint away(450, 300);  // a point of the dashboard, below where the menus open
  // Each menu's entry that asks something in a dialog of its own.
  for (const auto& [name, entry] : {std::pair{"TBFile", "Abrir1"}, std::pair{"TBHelp", "Manual1"}}) {
    SCOPED_TRACE(name);
    auto* button = window.ToolBar()->findChild<QToolButton*>(name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(MovePointer(&window, away));
    const QImage resting = button->grab().toImage();
    ASSERT_TRUE(MovePointer(button, button->rect().center()));
    EXPECT_TRUE(button->grab().toImage() != resting) << "the pointer over the button raises it";

    // Clicked: its menu opens and holds the pointer, which goes down to the entry and clicks it; the
    // entry's dialog is closed with the pointer over it.
    QMenu* menu = button->menu();
    const QPoint onButton = button->mapTo(&window, button->rect().center());
    bool dialogSeen = false;
    QTimer::singleShot(0, menu, [&, menu] {
      Click(menu, menu->mapFromGlobal(window.mapToGlobal(onButton)), false, true);
      const QPoint at = menu->actionGeometry(window.Entry(entry)).center();
      MovePointer(menu, at);
      StepsInModalLoop(menu, [&] {
        ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        QWidget* dialog = QApplication::activeModalWidget();
        dialogSeen = true;
        MovePointer(dialog, dialog->rect().center());
        dialog->close();
      });
      Click(menu, at);
    });
    Click(&window, onButton, true, false);
    ASSERT_FALSE(menu->isVisible());
    EXPECT_TRUE(dialogSeen);

    // The pointer moves on over the dashboard, away from the button.
    ASSERT_TRUE(MovePointer(&window, away + QPoint(10, 10)));
    EXPECT_FALSE(button->underMouse());
    EXPECT_TRUE(button->grab().toImage() == resting) << "no raised frame is left behind";
  }
  window.Session.MarkSaved();
  window.close();
}
