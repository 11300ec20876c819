#pragma once
// A caption with a one-pixel shadow, drawn centred on a transparent background so that it can lie
// on a picture (the dashboard's lamps). It reports clicks.
//
// The caption is the widget's "text" property, so the window translation treats it like a label's.

#include "platform/qt/PaintBox.h"

class ShadowLabel : public plat::TPaintBox {
  Q_OBJECT
  Q_PROPERTY(QString text READ Caption WRITE SetCaption)

 public:
  explicit ShadowLabel(QWidget* owner = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  plat::TColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(plat::TColor color);

  // A click of the left button inside the label.
  plat::TNotifyEvent OnClick;

  void Paint() override;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString caption_;
  plat::TColor shadowColor_ = plat::clBlack;
};
