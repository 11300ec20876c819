#pragma once
// A line along the bottom of the main window, above its status bar, that tells the user of something
// the program did on its own without interrupting: it needs no answer and stays until it is replaced
// or emptied. Hidden while it has nothing to say; the window grows by it while it shows. The status
// bar's panels keep their own widths.

#include <QToolBar>

class QLabel;
class QMainWindow;

class NoticeLine : public QToolBar {
  Q_OBJECT

 public:
  explicit NoticeLine(QMainWindow& window);

  // Shows `text`; empty hides the line.
  void Show(const QString& text);
  QString Text() const;

 private:
  QMainWindow& window_;
  QLabel* label_ = nullptr;
};
