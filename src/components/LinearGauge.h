#pragma once
// A horizontal linear gauge: a band of coloured sections along a scale, ticks with optional
// labels, and a pointer at the position. Disabled, it draws its pointer grey.
//
// Setters repaint (on the next paint event) only when the value changes. A position outside the
// range is kept as set and drawn at the nearer end; section ends are drawn sorted and clamped.

#include <vector>

#include "components/InstrumentScale.h"
#include "platform/PaintBox.h"

class LinearGauge : public plat::TPaintBox {
 public:
  explicit LinearGauge(QWidget* owner = nullptr);

  void SetRange(double min, double max);
  double PositionMin() const { return scale_.Min(); }
  double PositionMax() const { return scale_.Max(); }
  void SetPosition(double position);
  double Position() const { return position_; }
  double DrawnPosition() const { return scale_.Clamp(position_); }

  const std::vector<GaugeSection>& Sections() const { return sections_; }
  void SetSections(const std::vector<GaugeSection>& sections);

  bool ShowTickLabels() const { return showTickLabels_; }
  void SetShowTickLabels(bool show);
  void SetMajorTickStep(double step);  // 0 picks a round step

  plat::TColor TickColor() const { return tickColor_; }
  void SetTickColor(plat::TColor color);  // ticks and their labels
  plat::TColor PointerColor() const { return pointerColor_; }
  void SetPointerColor(plat::TColor color);

  void Paint() override;

  // The band as last drawn and the pointer's column (for tests that sample the picture).
  plat::TRect Band() const { return band_; }
  int PointerX() const { return pointerX_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // A setting of the face.
  void Changed() {
    face_.Changed();
    Invalidate();
  }
  void DrawFace(plat::TCanvas& canvas);

  InstrumentScale scale_;
  InstrumentFace face_;
  double position_ = 0;
  std::vector<GaugeSection> sections_;
  bool showTickLabels_ = true;
  double majorStep_ = 0;
  plat::TColor tickColor_ = plat::clBlack;
  plat::TColor pointerColor_ = plat::clBlack;
  plat::TRect band_;
  int pointerX_ = 0;
};
