#pragma once
// A horizontal linear gauge: a band of coloured sections along a scale, ticks with optional
// labels, and a pointer at the position. Disabled, it draws its pointer grey.
// Section ends are drawn sorted and clamped into the range.

#include <vector>

#include "components/ScaledInstrument.h"

class LinearGauge : public ScaledInstrument {
 public:
  explicit LinearGauge(QWidget* owner = nullptr);

  const std::vector<GaugeSection>& Sections() const { return sections_; }
  void SetSections(const std::vector<GaugeSection>& sections);

  bool ShowTickLabels() const { return showTickLabels_; }
  void SetShowTickLabels(bool show);
  void SetMajorTickStep(double step);  // 0 picks a round step

  plat::TColor TickColor() const { return tickColor_; }
  void SetTickColor(plat::TColor color);  // ticks and their labels
  plat::TColor PointerColor() const { return pointerColor_; }
  void SetPointerColor(plat::TColor color);

  // The band as last drawn and the pointer's column (for tests that sample the picture).
  plat::TRect Band() const { return band_; }
  int PointerX() const { return pointerX_; }

 protected:
  void changeEvent(QEvent* event) override;
  // Background, the coloured band, ticks and their labels; then the pointer.
  void DrawFace(plat::TCanvas& canvas) override;
  void DrawMoving(plat::TCanvas& canvas) override;

 private:
  std::vector<GaugeSection> sections_;
  bool showTickLabels_ = true;
  double majorStep_ = 0;
  plat::TColor tickColor_ = plat::clBlack;
  plat::TColor pointerColor_ = plat::clBlack;
  plat::TRect band_;
  int pointerX_ = 0;
};
