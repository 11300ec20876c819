#pragma once
// A picture on a window, as the dashboard uses them: it starts with its design picture and may take a
// picture file in its place; clicks and double clicks are reported (a double click also reports the
// clicks of its two releases).

#include <QImage>
#include <QLabel>

class ImageControl : public QLabel {
  Q_OBJECT

 public:
  ImageControl(const QString& name, const QImage& designPicture, QWidget* parent);

  // Replaces the picture by a file's. A file that is missing, not a regular file or not a picture
  // leaves the picture as it was; false then.
  bool loadPicture(const QString& path);
  // The file the picture came from; empty while the design picture shows.
  const QString& pictureSource() const { return pictureSource_; }

 signals:
  void clicked();
  void doubleClicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QString pictureSource_;
};

// The picture of a regular file, or a null image (a pipe or a device is never opened).
QImage LoadPictureFile(const QString& path);
