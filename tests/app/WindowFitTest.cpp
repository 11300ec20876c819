// Every window of the program, in English and in Spanish, as the program's catalogues and style show
// it, at the desktop settings a laptop's user is likely to have: its smallest size fits a 1366 x 768
// screen, it opens wholly on the screen, it and each of its parts are as large as their contents need
// (also when shown again after a language switch), it scrolls only where the screen has no more room,
// its title and every caption, list item or read-out text show whole, no two controls of a window or
// entries of a menu answer to one Alt key, and the keyboard's way through it is the way it is read.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include "KeyboardWay.h"
#include "ProgramFolderFixture.h"
#include "WidgetFit.h"
#include "app/MainWindowEntries.h"
#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "components/ScrollingBody.h"
#include "components/TextFit.h"
#include "editors/ConfigPage.h"
#include "editors/MapRecordPage.h"
#include "editors/TFConfigKeyInput.h"
#include "link/LiveWords.h"
#include "platform/MessageText.h"
#include "platform/qt/TSortGrid.h"
#include "platform/qt/Translation.h"
#include "session/ConfigSend.h"
#include "session/MainTimer.h"
#include "session/PlatformTable.h"
#include "support/FakeLink.h"
#include "support/LanguageMenu.h"
#include "support/ModalSteps.h"
#include "support/ProgramLook.h"
#include "support/UnderLaptopScreen.h"
#include "support/WaitUntil.h"
#include "upgrade/TFUpgrade.h"
#include "upgrade/UpgradeTexts.h"

namespace {

// What the desktop sets for every program: the font (the platform's own, or one enlarged to a
// point size) and the factor by which the screen is scaled.
struct DesktopSetting {
  const char* name;
  double pointSize;  // 0: the platform's own font
  double scale;
  int screenWidth = kLaptopScreenWidth;  // the screen, the desktop's panel included
  int screenHeight = kLaptopScreenHeight;
};

void PrintTo(const DesktopSetting& setting, std::ostream* out) {
  *out << setting.name;
}

constexpr DesktopSetting kDefaultSetting{"Default", 0, 1};
constexpr DesktopSetting kDesktopSettings[] = {
    kDefaultSetting, {"Font10pt", 10, 1}, {"Font11pt", 11, 1}, {"Scaled125", 0, 1.25}};

class WindowFit : public ProgramCataloguesTest {
 protected:
  void TearDown() override {
    if (window_) {
      window_->Session.MarkSaved();
      window_->close();
      window_.reset();
    }
    QApplication::setFont(font_);
    ProgramCataloguesTest::TearDown();
  }

  // The program started at `setting` on a laptop's screen; false where the test runs in a process of
  // its own (the screen is set when a process starts), which has then reported its result.
  bool Start(const DesktopSetting& setting = kDefaultSetting) {
    if (!EnterScreens(setting.scale,
                      {{"Screen", 0, 0, setting.screenWidth, setting.screenHeight - kLaptopDesktopPanel}}))
      return false;
    setting_ = setting;
    if (setting.pointSize > 0) {
      QFont font = font_;
      font.setPointSizeF(setting.pointSize);
      QApplication::setFont(font);
    }
    window_ = std::make_unique<TFMain>();
    window_->ShowAtStart();
    QApplication::processEvents();
    return true;
  }

  // The room a window has on the screen, in the units windows are laid out in.
  QSize Room() const { return fit::RoomAtScale(setting_.scale); }

  // Help > Language, as the user chooses it.
  void Choose(const QString& code) {
    ASSERT_TRUE(ChooseLanguage(*window_, code)) << "no language " << code.toStdString();
    QApplication::processEvents();
  }

  // The ECU on line with every live word at its widest, and the OBD-II trims at -100 %: the read-outs
  // show the longest texts their words give. The session timer stays still, so nothing replaces them.
  void WidestLiveValues() {
    window_->SessionTimer()->stop();
    link_.linkState[0] = 2;
    for (int word = 0; word < int(usb::kVidWords); ++word)
      link_.vid[word] = link_.secondVid[word] = INT16_MIN;
    for (int word = 0; word < int(usb::kVid2Words); ++word) link_.vid2[word] = INT16_MIN;
    link_.obdRecord[0] = 1;     // a protocol
    link_.obdRecord[2] = 1;     // over CAN
    link_.obdRecord[9] = 0x07;  // loop and both trims valid
    link_.obdRecord[11] = 0;    // -100 %
    link_.obdRecord[12] = 0;
    window_->SetLink(&link_);
    window_->UpdateObdPanel(true);
  }

  // Each window of the table shown in turn for a few of its ticks, checked by `check`, hidden again;
  // then the main window.
  void ForEveryWindow(const std::function<QStringList(QWidget*)>& check) {
    for (const WindowRow& row : ProgramTable().windows) {
      QWidget* shown = window_->Window(row.name);
      if (!shown) continue;
      shown->show();
      PumpFor(150ms);
      for (const QString& fault : check(shown)) ADD_FAILURE() << row.name << ": " << fault.toStdString();
      Picture(shown, QString::fromStdString(row.name));
      if (setting_.scale != 1) PictureOnScreen(shown, QString::fromStdString(row.name));
      shown->hide();
      QApplication::processEvents();
    }
    for (const QString& fault : check(window_.get())) ADD_FAILURE() << "FMain: " << fault.toStdString();
    Picture(window_.get(), QStringLiteral("FMain"));
  }

  // The window as the user sees it, in the language in use:
  // test-artifacts/fit-<setting>-<language>-<window>.png.
  void Picture(QWidget* shown, const QString& name) const {
    const QString folder = QStringLiteral(MERVANE_TEST_ARTIFACTS);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file =
        folder + "/fit-" + setting_.name + "-" + plat::GetCurrentLanguage() + "-" + name + ".png";
    EXPECT_TRUE(shown->grab().toImage().save(file)) << file.toStdString();
  }

  // Where the window stands on the screen's working area, which is drawn grey:
  // test-artifacts/screen-<setting>-<language>-<window>.png.
  void PictureOnScreen(QWidget* shown, const QString& name) const {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(MERVANE_TEST_ARTIFACTS)));
    const QRect area = shown->screen()->availableGeometry();
    QImage screen(area.size(), QImage::Format_RGB32);
    screen.fill(Qt::darkGray);
    QPainter painter(&screen);
    painter.drawPixmap(shown->geometry().topLeft() - area.topLeft(), shown->grab());
    painter.end();
    const QString file = QStringLiteral(MERVANE_TEST_ARTIFACTS) + "/screen-" + setting_.name + "-" +
                         plat::GetCurrentLanguage() + "-" + name + ".png";
    EXPECT_TRUE(screen.save(file)) << file.toStdString();
  }

  // The window opened as the user opens it, given a few of its ticks.
  QWidget* Open(const std::string& name) {
    QWidget* shown = window_->Window(name);
    EXPECT_NE(shown, nullptr) << name;
    if (!shown) return nullptr;
    shown->show();
    PumpFor(150ms);
    return shown;
  }

  static constexpr const char* kLanguages[] = {"en", "es"};
  ProgramLook look_;
  const QFont font_ = QApplication::font();
  DesktopSetting setting_ = kDefaultSetting;
  FakeLink link_;
  std::unique_ptr<TFMain> window_;
};

class WindowFitAt : public WindowFit, public ::testing::WithParamInterface<DesktopSetting> {};

TEST_P(WindowFitAt, EveryWindowFitsTheScreenAndItsContentsInBothLanguages) {
  if (!Start(GetParam())) return;
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    Choose(language);
    ForEveryWindow([this](QWidget* shown) {
      return fit::SizeFaults(shown, Room()) + fit::PlaceFaults(shown) + fit::ScrollFaults(shown);
    });
  }
}

TEST_P(WindowFitAt, NoTextIsCutAndMnemonicsAreDistinctInBothLanguages) {
  if (!Start(GetParam())) return;
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    Choose(language);
    WidestLiveValues();
    ForEveryWindow([](QWidget* shown) { return fit::CutTexts(shown) + fit::MnemonicClashes(shown); });
  }
}

// Every ending of the firmware upgrade dialog, alone and after the second ECU's preamble, shows
// whole in its status line; the longest of each kind is pictured:
// test-artifacts/fit-<setting>-<language>-FUpgrade-ending[-second-ecu].png.
TEST_P(WindowFitAt, EveryFirmwareUpgradeEndingShowsWholeInBothLanguages) {
  if (!Start(GetParam())) return;
  auto* dialog = qobject_cast<TFUpgrade*>(window_->Window("FUpgrade"));
  ASSERT_NE(dialog, nullptr);
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    Choose(language);
    dialog->show();
    PumpFor(150ms);  // no package and no link: its path ends at once
    ASSERT_FALSE(dialog->Busy());
    const std::vector<std::string> endings = EveryEndingText();
    ASSERT_GE(endings.size(), static_cast<std::size_t>(JobEnd::Succeeded));
    const QString secondEcu = QString::fromStdString(LoadMessageText(4405)) + "\n";
    QString longest[2];  // alone, after the preamble
    const auto height = [&](const QString& text) {
      return dialog->LStatus->fontMetrics()
          .boundingRect(dialog->LStatus->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, text)
          .height();
    };
    for (const std::string& ending : endings) {
      const QString text = QString::fromStdString(ending);
      dialog->LStatus->setText(text);
      for (const QString& fault : fit::CutTexts(dialog) + fit::SizeFaults(dialog, Room()))
        ADD_FAILURE() << fault.toStdString();
      QString& kind = longest[text.startsWith(secondEcu) ? 1 : 0];
      if (height(text) > height(kind)) kind = text;
    }
    ASSERT_FALSE(longest[1].isEmpty());
    for (const int kind : {0, 1}) {
      dialog->LStatus->setText(longest[kind]);
      Picture(dialog,
              kind == 0 ? QStringLiteral("FUpgrade-ending") : QStringLiteral("FUpgrade-ending-second-ecu"));
    }
    dialog->SBAceptar->click();
    QApplication::processEvents();
  }
}

INSTANTIATE_TEST_SUITE_P(Desktop, WindowFitAt, ::testing::ValuesIn(kDesktopSettings),
                         [](const auto& info) { return std::string(info.param.name); });

// On a scaled laptop screen the map editor, opened as the program starts, widens its limit rows once it
// has loaded them: it is placed again, wholly on the screen.
TEST_F(WindowFit, TheMapEditorOpensWhollyOnAScaledScreen) {
  constexpr DesktopSetting kScaled{"Scaled125", 0, 1.25};
  if (!Start(kScaled)) return;
  QWidget* editor = Open("FMapeo");
  if (!editor) return;
  for (const QString& fault : fit::PlaceFaults(editor) + fit::SizeFaults(editor, Room()))
    ADD_FAILURE() << fault.toStdString();
  PictureOnScreen(editor, QStringLiteral("FMapeo-opened-at-start"));
}

// The main window as a user of a small or scaled screen starts the program: it opens wholly on the
// screen with the whole dashboard in sight, no scroll bar beside it, where the screen has room for it
// and the frame the window manager draws; its place on the screen is pictured:
// test-artifacts/screen-<setting>-en-FMain-opened.png.
class DashboardOpensAt : public WindowFit, public ::testing::WithParamInterface<DesktopSetting> {};

TEST_P(DashboardOpensAt, WholeWithinTheScreenAndItsFrame) {
  if (!Start(GetParam())) return;
  const auto* body = dynamic_cast<const ScrollingBody*>(window_->centralWidget());
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->verticalScrollBar()->isVisible())
      << "opened " << window_->width() << "x" << window_->height();
  EXPECT_FALSE(body->horizontalScrollBar()->isVisible())
      << "opened " << window_->width() << "x" << window_->height();
  EXPECT_GE(body->viewport()->height(), body->widget()->minimumHeight());
  for (const QString& fault : fit::PlaceFaults(window_.get())) ADD_FAILURE() << fault.toStdString();
  PictureOnScreen(window_.get(), QStringLiteral("FMain-opened"));
}

INSTANTIATE_TEST_SUITE_P(Desktop, DashboardOpensAt,
                         ::testing::Values(DesktopSetting{"Scaled125", 0, 1.25},
                                           DesktopSetting{"Scaled175FullHd", 0, 1.75, 1920, 1080}),
                         [](const auto& info) { return std::string(info.param.name); });

// The widest text the ECU panel can show: the longest model name, the widest firmware version and the
// longest serial number.
std::string WidestEcuText() {
  std::string model = LoadMessageText(1028);
  for (const FirmwarePlatform& platform : PlatformTable)
    for (const int cylinders : {4, 6})
      if (platform.IsRealPlatform() && std::string(platform.DisplayName(cylinders)).size() > model.size())
        model = platform.DisplayName(cylinders);
  return EcuPanelText(model, FirmwareVersionText(0xFFFF), SerialNumberText(0xFFFFFFFE));
}

// At the larger fonts, on a laptop's screen and on a full-HD screen at 1.5, in either language: the
// main window opens as wide as its status bar needs, so that the ECU an installer connects shows
// whole, with room for a few letters of the file name; a window the user makes narrower takes the
// room from the file name first.
class StatusBarAt : public WindowFit, public ::testing::WithParamInterface<DesktopSetting> {};

TEST_P(StatusBarAt, TheEcuShowsWholeAndTheFileNameGivesWayFirst) {
  if (!Start(GetParam())) return;
  const QSize opened = window_->size();
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    Choose(language);
    window_->SessionTimer()->stop();
    const std::string ecu = WidestEcuText();
    window_->SetStatusPanelText(StatusPanel::StatusComm, LoadMessageText(1029));
    window_->SetStatusPanelText(StatusPanel::TrellikVersion, InterfaceVersionText(0xFFFF));
    window_->SetStatusPanelText(StatusPanel::DolvexVersion, ecu);
    window_->SetStatusPanelText(StatusPanel::SPNombreArchivo, "Palio 1.4 GNC cliente Gómez 2026-12-14.qzp");
    window_->SetStatusPanelText(StatusPanel::SPConfiguracionModificada, LoadMessageText(1042));
    QApplication::processEvents();
    auto* ecuPanel = window_->statusBar()->findChild<QLabel*>("DolvexVersion");
    auto* filePanel = window_->statusBar()->findChild<QLabel*>("SPNombreArchivo");
    const int need = ecuPanel->fontMetrics().horizontalAdvance(QString::fromStdString(ecu));
    EXPECT_LE(need, ecuPanel->contentsRect().width()) << ecu;
    EXPECT_GE(filePanel->width(), filePanel->fontMetrics().horizontalAdvance(QStringLiteral("Palio")))
        << "the file name shows no letter in a window " << window_->width() << " px wide, opened "
        << opened.width();
    EXPECT_LE(window_->statusBar()->findChild<QLabel*>("SPConfiguracionModificada")->geometry().right(),
              window_->statusBar()->width());
    for (const QString& fault : fit::PlaceFaults(window_.get())) ADD_FAILURE() << fault.toStdString();
    Picture(window_->statusBar(), QStringLiteral("FMain-status-bar"));

    // Narrower by most of the file name's room: the ECU still shows whole.
    window_->resize(window_->width() - filePanel->width() + 4, window_->height());
    QApplication::processEvents();
    EXPECT_LE(need, ecuPanel->contentsRect().width()) << "in a window " << window_->width() << " px wide";
    window_->resize(opened);
  }
}

INSTANTIATE_TEST_SUITE_P(Desktop, StatusBarAt,
                         ::testing::Values(DesktopSetting{"Font11pt", 11, 1},
                                           DesktopSetting{"Font11ptScaled150FullHd", 11, 1.5, 1920, 1080}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pages opened and closed in English, then Help > Language > Español: each opens again as large as
// its Spanish texts need, within the screen, as a fresh start in Spanish opens it: nothing scrolls
// where the screen has room, nothing is cut.
TEST_F(WindowFit, PagesShownAgainAfterALanguageSwitchFitTheirNewTexts) {
  if (!Start()) return;
  const std::string pages[] = {"FConfiguracion", "FConfiguracionAvanzada", "FAdvancedIDSettings"};
  for (const std::string& page : pages) {
    if (QWidget* shown = Open(page)) shown->hide();
  }
  Choose("es");
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    QWidget* shown = Open(page);
    if (!shown) return;
    for (const QString& fault : fit::ScrollFaults(shown) + fit::PlaceFaults(shown) + fit::CutTexts(shown))
      ADD_FAILURE() << fault.toStdString();
    Picture(shown, QString::fromStdString("after-switch-" + page));
    shown->hide();
  }
}

// The keyboard's way through every window: Tab stops only at what the user sees and a screen reader
// can name, and every configuration page opens on its first control, each time it opens, and takes
// Tab through its controls in the order they are read.
TEST_F(WindowFit, TabStopsOnlyAtNamedShownControlsAndPagesFollowTheirReadingOrder) {
  using namespace keyboard;
  if (!Start()) return;
  for (const WindowRow& row : ProgramTable().windows) {
    SCOPED_TRACE(row.name);
    QWidget* shown = Open(row.name);
    if (!shown) continue;
    const QList<QWidget*> chain = TabChain(shown);
    for (QWidget* stop : chain) {
      // A grid is named by its table interface, which the screen-reader test covers.
      if (!Named(stop) && !qobject_cast<plat::TSortGrid*>(stop))
        ADD_FAILURE() << "Tab stops at " << Name(stop).toStdString() << ", which has no name";
      if (!stop->isVisibleTo(shown) || stop->width() <= 0 || stop->height() <= 0)
        ADD_FAILURE() << "Tab stops at " << Name(stop).toStdString() << ", which is not shown";
    }
    if (dynamic_cast<ConfigPage*>(shown) || dynamic_cast<MapRecordPage*>(shown)) {
      const QList<QWidget*> reading = ReadingOrder(shown).stops;
      ASSERT_FALSE(reading.isEmpty());
      EXPECT_EQ(shown->focusWidget(), reading.first())
          << "opens on " << (shown->focusWidget() ? Name(shown->focusWidget()).toStdString() : "nothing");
      EXPECT_EQ(Names(chain), Names(reading));
      // Opened again after the user left the focus on its last control: on the first one again.
      reading.last()->setFocus();
      shown->hide();
      Open(row.name);
      EXPECT_EQ(shown->focusWidget(), reading.first()) << "opened again";
    }
    shown->hide();
    QApplication::processEvents();
  }
  for (QWidget* stop : TabChain(window_.get()))
    if (!Named(stop))
      ADD_FAILURE() << "FMain: Tab stops at " << Name(stop).toStdString() << ", which has no name";
}

TEST_F(WindowFit, EveryMenuGivesEachAltKeyToOneEntryInBothLanguages) {
  if (!Start()) return;
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    Choose(language);
    const QList<QMenu*> menus = window_->findChildren<QMenu*>();
    ASSERT_FALSE(menus.isEmpty());
    for (QMenu* menu : menus)
      for (const QString& fault : fit::MenuMnemonicClashes(menu))
        ADD_FAILURE() << menu->objectName().toStdString() << ": " << fault.toStdString();
  }
}

TEST_F(WindowFit, TheConfigKeyDialogSpeaksTheLanguageInUse) {
  if (!Start()) return;
  auto* dialog = qobject_cast<TFConfigKeyInput*>(window_->Window("FConfigKeyInput"));
  ASSERT_NE(dialog, nullptr);
  Choose("es");
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Clave de Configuración"));
  EXPECT_EQ(dialog->spSkinStdLabel1->text(), QString::fromUtf8("Ingrese la Clave de Configuración"));
  EXPECT_EQ(dialog->SBAceptar->text(), "Aceptar");
  EXPECT_EQ(dialog->SBCancelar->text(), "Cancelar");
  Choose("en");
  EXPECT_EQ(dialog->windowTitle(), "Config Key");
  EXPECT_EQ(dialog->SBAceptar->text(), "OK");
}

TEST_F(WindowFit, MessageBoxesShowTheirWholeTitle) {
  if (!Start()) return;
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    Choose(language);
    const QString title = QString::fromStdString(window_->WindowTitleText());
    int width = 0;
    int need = 0;
    StepsInModalLoop(window_.get(), [&] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_TRUE(qobject_cast<QMessageBox*>(box));
      width = box->width();
      need = TitleBarWidthFor(title);
      Picture(box, QStringLiteral("locked-configuration-message"));
      box->close();
    });
    window_->MessageDialog(kLockedConfigurationText, title.toStdString(), MessageKind::Warning, MbOk);
    EXPECT_GE(width, need) << title.toStdString();
  }
}

}  // namespace
