#include "components/ScrollingBody.h"

#include <QVBoxLayout>

ScrollingBody::ScrollingBody(QWidget* parent) : QScrollArea(parent) {
  setObjectName("ScrollingBody");
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  auto* body = new QWidget;
  body->setObjectName("ScrollingContents");
  contents_ = new QVBoxLayout(body);
  contents_->setContentsMargins(0, 0, 0, 0);
  setWidget(body);
}

QSize ScrollingBody::sizeHint() const {
  const int frame = 2 * frameWidth();
  return widget()->sizeHint() + QSize(frame, frame);
}
