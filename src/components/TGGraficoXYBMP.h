#pragma once
// The XY chart with an off-screen image: 16 TGSerie slots, linear, logarithmic and TPS X scales,
// series smoothed with cairo (EnableCairoSmooth, on by default), a ball cursor that moves over the
// finished image, and Lock/Unlock to turn a batch of changes into one rebuild. The
// substitution-curve editor places two of them.
//
// A series' OnChange repaints (also while locked); its new points are drawn into ChartBitmap at
// once (also while locked) and reach the screen with the next Paint or ball refresh.

#include "components/ChartCore.h"
#include "components/TGSerie.h"

class TGGraficoXYBMP : public OffscreenChart {
 public:
  explicit TGGraficoXYBMP(QWidget* owner = nullptr);

  static constexpr int kSeriesSlots = 16;
  // The series in a slot (Serie00 to Serie15), or nullptr outside 0..15.
  TGSerie* Serie(int index) const;
  // Copies `serie` into the slot's series (TGSerie::Assign); the slot keeps notifying this chart.
  void SetSerie(int index, const TGSerie& serie);

  // From another TGGraficoXYBMP: the base control, the series, the layout, axes, switches, tools,
  // fonts and texts; not CairoAntiAlias, the ball or LockCount. Then paints at once.
  void Assign(const plat::TPersistent* source) override;

  using ChartCore::EscalaLogaritmicaTPS;
  using ChartCore::GetTPSXFromX;
  using ChartCore::GetXFromTPSX;
};
