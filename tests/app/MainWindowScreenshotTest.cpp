// Pictures of the main window as the program shows it at start, of its Config menu and of its status
// bar, kept in the build folder (test-artifacts/main-*.png) for a person to look at.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "platform/qt/Translation.h"
#include "support/ProgramLook.h"

TEST(MainWindowScreenshot, StartWindowWithMenusAndStatusBarIsKeptAsAPicture) {
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  plat::ResetTranslations();
  plat::SetLocaleFolder(AppDir + "locale");
  plat::UseLanguage("en");
  QTemporaryDir config;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());

  const ProgramLook look;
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

  // The Config menu as an in-line engine leaves it: the V-engine entry and the map entry disabled.
  window.Entry("MotorenV1")->setEnabled(false);
  QMenu* configMenu = window.Menu("MConfiguracion");
  configMenu->popup(window.mapToGlobal(QPoint(60, 30)));
  EXPECT_TRUE(configMenu->grab().toImage().save(folder + "/main-config-menu.png"));
  configMenu->close();
  // The status bar with the longest text its first panel shows and a long file name; no tick of the
  // session changes it meanwhile.
  window.SessionTimer()->stop();
  window.SetStatusPanelText(StatusPanel::StatusComm, "Error Enviando Configuración");
  window.SetStatusPanelText(StatusPanel::TrellikVersion, "Trellik V 4.05");
  window.SetStatusPanelText(StatusPanel::DolvexVersion, "DOLVEX-6C OBD-II (HV-19.xx HV-24.xx) V 4.47 #12345");
  window.SetStatusPanelText(StatusPanel::SPNombreArchivo, "Palio 1.4 GNC cliente Gómez 2026-12-14.qzp");
  window.SetStatusPanelText(StatusPanel::SPConfiguracionModificada, "Settings Not Saved");
  QApplication::processEvents();
  EXPECT_TRUE(window.statusBar()->grab().toImage().save(folder + "/main-status-bar.png"));

  window.close();
  plat::ResetTranslations();
  AppDir.clear();
}
