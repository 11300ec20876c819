// Test main: every test executable has a Qt application (offscreen unless told otherwise), so that
// tests of windows and of the Qt event loop need no set-up of their own. Options, runtime files and
// downloads go to a private temporary home, so that tests never touch the user's own files, and every
// COM port is taken away, so that no test opens the machine's own serial ports: a test that wants a
// port maps one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/SerialPort.h"

int main(int argc, char** argv) {
  // First of all: nothing may look a port up before the table is empty.
  setenv("MERVANE_COM_PORTS", plat::NoComPortsTable().c_str(), 1);

  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir privateHome;
  if (privateHome.isValid()) {
    const QByteArray home = privateHome.path().toLocal8Bit();
    setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").constData(), 1);
  }
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
