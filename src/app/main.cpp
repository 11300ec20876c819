// Start-up: one instance per user, the windows created in order, the message loop, then an orderly
// end: the worker threads stop, the instance lock is given up and a downloaded installer may start.
#include <QApplication>
#include <QDir>
#include <chrono>
#include <memory>

#include "app/ProgramPalette.h"
#include "app/SingleInstance.h"
#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "app/TFPresentacion.h"
#include "editors/TFConfigKeyInput.h"
#include "platform/qt/QtEventLoop.h"
#include "platform/qt/Translation.h"

int main(int argc, char* argv[]) {
  RunAfterExit.clear();
  QApplication application(argc, argv);

  SingleInstance instance;
  if (instance.tryBecomeFirst() == SingleInstance::Start::AlreadyRuns) {
    // The first instance only comes to the front; the command line is not passed on.
    instance.activateFirst(std::chrono::milliseconds(1000));
    return 0;
  }

  RecordStartupValues(QCoreApplication::applicationDirPath(), QDir::currentPath(),
                      QCoreApplication::arguments());

  // Value read-outs keep the text their value renders.
  plat::TP_GlobalIgnoreClass("TspSkinGEdit");
  plat::SetLocaleFolder(AppDir + "locale");
  plat::InstallMessageTranslator();

  QApplication::setApplicationName("Mervane");
  ApplyProgramPalette(application);
  plat::QtEventLoop eventLoop;

  {
    // Created in order, the main window first; it starts the link thread while the others are made.
    auto mainWindow = std::make_unique<TFMain>();
    auto presentation = std::make_unique<TFPresentacion>();
    auto configKeyInput = std::make_unique<TFConfigKeyInput>();

    instance.listen([] { BringToFront(FMain); });
    mainWindow->show();
    QApplication::exec();

    // The windows go in reverse order; the main window takes its worker threads with it.
    configKeyInput.reset();
    presentation.reset();
    mainWindow.reset();
  }

  instance.release();
  StartInstallerAfterExit(RunAfterExit);
  return 0;
}
