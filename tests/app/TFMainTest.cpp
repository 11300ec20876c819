/*
 * Checks that building the main window registers it as FMain with its versioned title and no
 * unsaved settings, and that marking the session unsaved fills the status panels.
 */
#include <gtest/gtest.h>

#include "app/TFMain.h"

TEST(TFMain, OpensWithTitleAndSavedStateAndIsFMain) {
  TFMain window;
  EXPECT_EQ(FMain, &window);
  EXPECT_EQ(window.windowTitle().toStdString(), "Dolvex Tunning Tool Version 1.6.58.0");
  EXPECT_EQ(window.WindowTitleText(), window.windowTitle().toStdString());
  EXPECT_FALSE(window.Session.ConfigUnsaved());
  EXPECT_EQ(window.StatusPanelText(StatusPanel::SPConfiguracionModificada), "");

  window.Session.SetCurrentFilePath("/tmp/work/car.qzp");
  window.Session.MarkUnsaved();
  EXPECT_EQ(window.StatusPanelText(StatusPanel::SPConfiguracionModificada), "Settings Not Saved");
  // The file-name panel shows only the path's last component, without its folders.
  EXPECT_EQ(window.StatusPanelText(StatusPanel::SPNombreArchivo), "car.qzp");
}
