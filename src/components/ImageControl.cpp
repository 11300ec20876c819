/*
 * Implements the picture control on a label. It shows its design picture at that picture's size
 * and swaps in a file's picture only when the file reads as an image. Mouse releases and double
 * clicks are turned into signals.
 */
#include "components/ImageControl.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>

QImage LoadPictureFile(const QString& path) {
  if (!QFileInfo(path).isFile()) return {};
  QImageReader reader(path);
  return reader.read();
}

ImageControl::ImageControl(const QString& name, const QImage& designPicture, QWidget* parent)
    : QLabel(parent) {
  setObjectName(name);
  setPixmap(QPixmap::fromImage(designPicture));
  resize(designPicture.size());
}

bool ImageControl::loadPicture(const QString& path) {
  const QImage picture = LoadPictureFile(path);
  if (picture.isNull()) return false;
  setPixmap(QPixmap::fromImage(picture));
  pictureSource_ = path;
  return true;
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A release counts as a click only for the left button and only inside the control.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit doubleClicked();
}
