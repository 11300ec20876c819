#include <QApplication>

#include "app/TFMain.h"
#include "platform/QtEventLoop.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Mervane");
  plat::QtEventLoop eventLoop;
  TFMain mainWindow;
  if (QApplication::arguments().size() > 1)
    mainWindow.OpenCommandLineFile(QApplication::arguments().at(1).toStdString());
  mainWindow.show();
  return QApplication::exec();
}
