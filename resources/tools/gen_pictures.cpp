// Build tool: draws the program folder's pictures into the folder given, one PNG per picture.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "components/PanelPictures.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  for (const PictureFile& picture : PictureFiles()) {
    const QString path = folder.filePath(QString::fromLatin1(picture.name) + ".png");
    if (!DrawPanelPicture(picture.name).save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
