// A picture of the main window as the program shows it at start, kept in the build folder
// (test-artifacts/main-window.png) for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "platform/qt/Translation.h"

TEST(MainWindowScreenshot, StartWindowWithMenusAndStatusBarIsKeptAsAPicture) {
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  plat::ResetTranslations();
  plat::SetLocaleFolder(AppDir + "locale");
  plat::UseLanguage("en");
  QTemporaryDir config;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());

  TFMain window;
  window.show();
  EXPECT_EQ(window.Languages().LanguageCodes, (QStringList{"en", "es"}));
  EXPECT_EQ(window.Languages().LanguageNames, (QStringList{"English", "Español"}));
  EXPECT_TRUE(window.statusBar()->isVisible());

  const QImage picture = window.grab().toImage();
  ASSERT_EQ(picture.size(), QSize(908, 565));
  const QString folder = QStringLiteral(MERVANE_TEST_ARTIFACTS);
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(picture.save(folder + "/main-window.png"));
  // The switch picture from the program folder is where the window puts it.
  EXPECT_EQ(picture.pixelColor(811 + 45, window.centralWidget()->y() + 1 + 45),
            QImage(AppDir + "custom/FOff.png").pixelColor(45, 45));

  window.close();
  plat::ResetTranslations();
  AppDir.clear();
}
