#pragma once
// A linear gauge: a band of coloured sections along a scale, ticks with optional labels, and a
// pointer at the position. Horizontal (minimum at the left) or vertical (minimum at the bottom, the
// ticks on the right); the pointer is a line across the band or a triangle beside it, pointing at
// it. Disabled, it draws its pointer grey.
// Section ends are drawn sorted and clamped into the range.

#include <vector>

#include "components/ScaledInstrument.h"

enum class GaugeOrientation { Horizontal, Vertical };
enum class GaugePointerStyle { Line, Triangle };

class LinearGauge : public ScaledInstrument {
 public:
  explicit LinearGauge(QWidget* owner = nullptr);

  GaugeOrientation Orientation() const { return orientation_; }
  void SetOrientation(GaugeOrientation orientation);
  GaugePointerStyle PointerStyle() const { return pointerStyle_; }
  void SetPointerStyle(GaugePointerStyle style);

  const std::vector<GaugeSection>& Sections() const { return sections_; }
  void SetSections(const std::vector<GaugeSection>& sections);

  bool ShowTickLabels() const { return showTickLabels_; }
  void SetShowTickLabels(bool show);
  void SetMajorTickStep(double step);  // 0 picks a round step

  plat::TColor TickColor() const { return tickColor_; }
  void SetTickColor(plat::TColor color);  // ticks and their labels
  plat::TColor PointerColor() const { return pointerColor_; }
  void SetPointerColor(plat::TColor color);

  // The band as last drawn and the pointer's column, or row when vertical (for tests that sample
  // the picture).
  plat::TRect Band() const { return band_; }
  int PointerX() const { return pointerX_; }
  int PointerY() const { return pointerY_; }

 protected:
  void changeEvent(QEvent* event) override;
  // Background, the coloured band, ticks and their labels; then the pointer.
  void DrawFace(plat::TCanvas& canvas) override;
  void DrawMoving(plat::TCanvas& canvas) override;

 private:
  // The pixel of a value along the band: a column, or a row when vertical.
  int PixelOf(double value) const;
  void DrawFaceHorizontal(plat::TCanvas& canvas);
  void DrawFaceVertical(plat::TCanvas& canvas);
  void DrawBandOutline(plat::TCanvas& canvas);
  // The triangle's tip touches the band at `along` (a column or a row); it is `depth` pixels deep.
  void DrawTriangle(plat::TCanvas& canvas, int along, int depth);

  GaugeOrientation orientation_ = GaugeOrientation::Horizontal;
  GaugePointerStyle pointerStyle_ = GaugePointerStyle::Line;
  std::vector<GaugeSection> sections_;
  bool showTickLabels_ = true;
  double majorStep_ = 0;
  plat::TColor tickColor_ = plat::clBlack;
  plat::TColor pointerColor_ = plat::clBlack;
  plat::TRect band_;
  int pointerX_ = 0;
  int pointerY_ = 0;
};
