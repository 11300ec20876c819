// Test main: every test executable has a Qt application (offscreen unless told otherwise), so that
// tests of windows and of the Qt event loop need no set-up of their own. Options and runtime files
// go to a private temporary home, so that tests never touch the user's own settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir privateHome;
  if (privateHome.isValid()) {
    const QByteArray home = privateHome.path().toLocal8Bit();
    setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").constData(), 1);
  }
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
