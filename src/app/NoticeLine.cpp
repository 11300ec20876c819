#include "app/NoticeLine.h"

#include <QLabel>
#include <QMainWindow>

NoticeLine::NoticeLine(QMainWindow& window) : QToolBar(&window), window_(window) {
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
  const bool shown = !text.isEmpty();
  if (shown == !isHidden()) return;
  // The window grows by the line while it shows, so that the dashboard keeps all of its room.
  const int height = sizeHint().height();
  setVisible(shown);
  if (window_.isMaximized() || window_.isFullScreen()) return;
  window_.resize(window_.width(), window_.height() + (shown ? height : -height));
}

QString NoticeLine::Text() const {
  return label_->text();
}
