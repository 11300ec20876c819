#include "app/NoticeLine.h"

#include <QLabel>
#include <QMainWindow>

NoticeLine::NoticeLine(QMainWindow& window) : QToolBar(&window) {
  setObjectName("NoticeLine");
  setMovable(false);
  setFloatable(false);
  // Not one of the window's tool bars: its context menu must not offer to hide it.
  toggleViewAction()->setVisible(false);
  label_ = new QLabel(this);
  label_->setObjectName("NoticeText");
  label_->setTextFormat(Qt::PlainText);
  label_->setContentsMargins(6, 2, 6, 2);
  addWidget(label_);
  window.addToolBar(Qt::BottomToolBarArea, this);
  setVisible(false);
}

void NoticeLine::Show(const QString& text) {
  label_->setText(text);
  label_->setAccessibleName(text);
  setVisible(!text.isEmpty());
}

QString NoticeLine::Text() const {
  return label_->text();
}
