#pragma once
// A bar indicator: a channel filled from the minimum up to the position, horizontal (filling to the
// right) or vertical (filling upwards), with an optional scale of ticks and labels beside it. It
// reports clicks, which the dashboard's cylinder bars use as switches.

#include "components/ScaledInstrument.h"

class ThermometerBar : public ScaledInstrument {
 public:
  explicit ThermometerBar(QWidget* owner = nullptr);

  bool Vertical() const { return vertical_; }
  void SetVertical(bool vertical);
  plat::TColor IndicatorColor() const { return indicatorColor_; }
  void SetIndicatorColor(plat::TColor color);
  plat::TColor IndicatorBackgroundColor() const { return indicatorBackground_; }
  void SetIndicatorBackgroundColor(plat::TColor color);
  plat::TColor TickColor() const { return tickColor_; }
  void SetTickColor(plat::TColor color);  // ticks, tick labels and the channel's outline

  bool ShowScale() const { return showScale_; }
  void SetShowScale(bool show);
  void SetMajorTickStep(double step);  // 0 picks a round step

  // A click of the left button inside the bar.
  plat::TNotifyEvent OnClick;

  // The channel as last drawn, and the pixel the fill reaches (for tests that sample the picture).
  plat::TRect Channel() const { return channel_; }
  int FillEnd() const { return fillEnd_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Background, the empty channel and the scale; then the fill.
  void DrawFace(plat::TCanvas& canvas) override;
  void DrawMoving(plat::TCanvas& canvas) override;

 private:
  bool vertical_ = false;
  bool showScale_ = true;
  double majorStep_ = 0;
  plat::TColor indicatorColor_ = plat::clBlue;
  plat::TColor indicatorBackground_ = plat::clWhite;
  plat::TColor tickColor_ = plat::clBlack;
  plat::TRect channel_;
  int fillEnd_ = 0;
};
