// Start-up: one instance per user, the windows created in order, the message loop, then an orderly
// end: the worker threads stop, the instance lock is given up and a downloaded installer may start.
#include <QApplication>
#include <QDir>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/ProgramPalette.h"
#include "app/SingleInstance.h"
#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "platform/qt/QtEventLoop.h"
#include "platform/qt/QtLogSink.h"
#include "platform/qt/Translation.h"
#include "upgrade/HttpClient.h"
#include "upgrade/InstallerStart.h"

int main(int argc, char* argv[]) {
  // A file that reaches the user's size limit (ulimit -f) fails its write, as on a full disk, so the
  // save says so and keeps the old file; the default would end the program with the edits unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  RunAfterExit.clear();
  QApplication application(argc, argv);
  plat::InstallQtLogSink();
  InitialiseHttp();  // before any thread exists

  SingleInstance instance;
  if (instance.tryBecomeFirst() == SingleInstance::Start::AlreadyRuns) {
    // The first instance only comes to the front; the command line is not passed on.
    instance.activateFirst(std::chrono::milliseconds(1000));
    return 0;
  }

  // argv as Qt left it (without its own options), as bytes: a file name need not be valid text.
  RecordStartupValues(QCoreApplication::applicationDirPath(), QDir::currentPath(),
                      std::vector<std::string>(argv, argv + argc));

  // Value read-outs keep the text their value renders.
  plat::TP_GlobalIgnoreClass("TspSkinGEdit");
  plat::SetLocaleFolder(AppDir + "locale");
  plat::InstallMessageTranslator();

  QApplication::setApplicationName("Mervane");
  ApplyProgramPalette(application);
  plat::QtEventLoop eventLoop;

  {
    // The main window first; it starts the link thread, then creates the other windows in order. At
    // the end it destroys them in reverse order and takes its worker threads with it.
    auto mainWindow = std::make_unique<TFMain>();
    instance.listen([window = mainWindow.get()] { BringToFront(window); });
    mainWindow->ShowAtStart();
    QApplication::exec();
    mainWindow.reset();
  }

  instance.release();
  // Only an installer the update check verified in this run, and only when it still verifies.
  StartInstallerAfterExit(RunAfterExit, VerifiedInstallerStarter(StartDetachedProgram));
  return 0;
}
