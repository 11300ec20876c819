#pragma once
// A dial: a pointer on a circular arc scale with coloured sections near the rim, major and minor
// ticks with labels, a hub and two captions. The arc starts at an angle and sweeps by another
// (degrees counter-clockwise from three o'clock; a negative sweep runs clockwise), and the dial
// is fitted into the control whatever its proportions: a half arc fills a wide, low control.
// Section ends are drawn sorted and clamped into the range.

#include <vector>

#include "components/ScaledInstrument.h"

class AngularGauge : public ScaledInstrument {
 public:
  explicit AngularGauge(QWidget* owner = nullptr);

  // Default: from 225 degrees (lower left) sweeping -270 (clockwise to the lower right).
  void SetArc(double startDegrees, double sweepDegrees);
  // The angle (degrees, counter-clockwise from three o'clock) at which a value is drawn.
  double AngleOf(double value) const;

  // Sections are numbered from 1, as on the dial's design; a number beyond the count grows it.
  int SectionCount() const { return int(sections_.size()); }
  void SetSectionCount(int count);
  double SectionEnd(int number) const;
  void SetSectionEnd(int number, double end);
  plat::TColor SectionColor(int number) const;
  void SetSectionColor(int number, plat::TColor color);

  QString Label1() const { return label1_; }
  void SetLabel1(const QString& text);
  QString Label2() const { return label2_; }
  void SetLabel2(const QString& text);
  // Distance between major ticks; 0 picks a round one.
  void SetMajorTickStep(double step);
  void SetMinorTickCount(int count);  // minor ticks between two major ones

  // The background is the control's Color.
  plat::TColor TextColor() const { return textColor_; }
  void SetTextColor(plat::TColor color);  // captions and tick labels
  plat::TColor PointerColor() const { return pointerColor_; }
  void SetPointerColor(plat::TColor color);
  plat::TColor TickColor() const { return tickColor_; }
  void SetTickColor(plat::TColor color);
  plat::TColor HubColor() const { return hubColor_; }
  void SetHubColor(plat::TColor color);

  // Centre and radius of the arc as last drawn (for tests that sample the picture).
  plat::TPoint Centre() const { return centre_; }
  int Radius() const { return radius_; }

 protected:
  // Background, sections, ticks with their labels and the captions; then the pointer and the hub.
  void DrawFace(plat::TCanvas& canvas) override;
  void DrawMoving(plat::TCanvas& canvas) override;

 private:
  void FitArc(int width, int height);
  plat::TPoint PointAt(double angleDegrees, double radius) const;

  double startDegrees_ = 225;
  double sweepDegrees_ = -270;
  std::vector<GaugeSection> sections_;
  QString label1_;
  QString label2_;
  double majorStep_ = 0;
  int minorCount_ = 4;
  plat::TColor textColor_ = plat::clBlack;
  plat::TColor pointerColor_ = plat::clBlack;
  plat::TColor tickColor_ = plat::clBlack;
  plat::TColor hubColor_ = plat::clBlack;
  plat::TPoint centre_;
  int radius_ = 0;
};
