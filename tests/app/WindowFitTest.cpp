// Every window of the program, in English and in Spanish, as the program's catalogues and style show
// it: its smallest size fits a 1366 x 768 screen, it and each of its parts are as large as their
// contents need, no caption, list item or read-out text is cut, and no two controls of a window
// answer to one Alt key.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include "ProgramFolderFixture.h"
#include "WidgetFit.h"
#include "app/MainWindowEntries.h"
#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "components/TextFit.h"
#include "link/LiveWords.h"
#include "platform/MessageText.h"
#include "platform/qt/Translation.h"
#include "session/ConfigSend.h"
#include "support/FakeLink.h"
#include "support/ProgramLook.h"
#include "support/WaitUntil.h"

namespace {

class WindowFit : public ProgramCataloguesTest {
 protected:
  void SetUp() override {
    ProgramCataloguesTest::SetUp();
    window_ = std::make_unique<TFMain>();
    window_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    window_->Session.MarkSaved();
    window_->close();
    window_.reset();
    ProgramCataloguesTest::TearDown();
  }

  // Help > Language, as the user chooses it.
  void Choose(const QString& code) {
    for (QAction* item : window_->Menu("SMLanguage")->actions())
      if (item->data().toString() == code) {
        item->trigger();
        QApplication::processEvents();
        return;
      }
    FAIL() << "no language " << code.toStdString();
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
      shown->hide();
      QApplication::processEvents();
    }
    for (const QString& fault : check(window_.get())) ADD_FAILURE() << "FMain: " << fault.toStdString();
    Picture(window_.get(), QStringLiteral("FMain"));
  }

  // The window as the user sees it, in the language in use: test-artifacts/fit-<language>-<window>.png.
  static void Picture(QWidget* shown, const QString& name) {
    const QString folder = QStringLiteral(MERVANE_TEST_ARTIFACTS);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/fit-" + plat::GetCurrentLanguage() + "-" + name + ".png";
    EXPECT_TRUE(shown->grab().toImage().save(file)) << file.toStdString();
  }

  static constexpr const char* kLanguages[] = {"en", "es"};
  ProgramLook look_;
  FakeLink link_;
  std::unique_ptr<TFMain> window_;
};

TEST_F(WindowFit, EveryWindowFitsTheScreenAndItsContentsInBothLanguages) {
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    Choose(language);
    ForEveryWindow(fit::SizeFaults);
  }
}

TEST_F(WindowFit, NoTextIsCutAndMnemonicsAreDistinctInBothLanguages) {
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    Choose(language);
    WidestLiveValues();
    ForEveryWindow([](QWidget* shown) { return fit::CutTexts(shown) + fit::MnemonicClashes(shown); });
  }
}

TEST_F(WindowFit, MessageBoxesShowTheirWholeTitle) {
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    Choose(language);
    const QString title = QString::fromStdString(window_->WindowTitleText());
    int width = 0;
    int need = 0;
    QTimer::singleShot(0, [&] {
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
