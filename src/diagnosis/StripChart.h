#pragma once
// A strip chart for live values: one trace against sample time, a time axis that shows the last ten
// seconds and slides as samples arrive, and a Y axis set from outside. It keeps at most the last
// kHeldSamples samples, and its drawing reads only the samples in view, so a tick costs the same
// after an hour as after a minute.

#include <vector>

#include "components/ChartCore.h"

// The trace: a ring of samples in time order, of which the chart sees only those from the time axis's
// origin on (and the one before, so that the line enters from the left edge).
class StripSeries : public ChartSeries {
 public:
  explicit StripSeries(int capacity);

  TPunto LeerPunto(int index) const override;  // index within the view
  void AgregarPunto(TPunto punto) override;
  void LimpiarSerie() override;

  int HeldSamples() const { return held_; }
  TPunto HeldSample(int index) const;  // 0 is the oldest held
  // The view begins at the last sample before `origin`; the drawing starts again from its first point.
  void ShowFrom(double origin);

 private:
  int viewStart_ = 0;  // among the held samples
  int first_ = 0;      // ring position of the oldest held sample
  int held_ = 0;
  std::vector<TPunto> ring_;
};

class StripChart : public OffscreenChart {
 public:
  static constexpr int kHeldSamples = 12000;  // ten minutes at 20 samples a second
  static constexpr double kSpanSeconds = 10;
  static constexpr int kTimeDivisions = 2;  // a label every 5 s

  explicit StripChart(QWidget* owner = nullptr);

  StripSeries& Trace() const;
  // Appends a sample; the time axis slides so that its end is at least `time`.
  void Append(double time, double value);
  // No samples; the time axis back at 0 to 10 s.
  void Clear();
  // The Y axis: from `origin` over `span`, in `divisions` label steps.
  void SetYAxis(double origin, double span, int divisions);
  // The title of the trace and of the Y axis.
  void SetTitles(const QString& title);
};
