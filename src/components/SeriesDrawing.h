#pragma once
// The anti-aliased drawing of chart series: a small path painter with cairo's drawing calls, and
// the cairo painter that draws straight into a canvas's image. One painter lives for one drawing
// call (one surface and one context); each series is one path, stroked once.

#include <memory>

#include "platform/qt/GraphicsCanvas.h"

namespace chart {

class SmoothPainter {
 public:
  virtual ~SmoothPainter() = default;
  // CAIRO_ANTIALIAS_DEFAULT, _NONE, _GRAY or _SUBPIXEL (0..3).
  virtual void SetAntialias(int mode) = 0;
  virtual void SetSourceRgba(double red, double green, double blue, double alpha) = 0;
  virtual void SetLineWidth(double width) = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  virtual void Arc(double xc, double yc, double radius, double angle1, double angle2) = 0;
  virtual void Stroke() = 0;
  // Around drawing through the canvas into the same pixels (the max/min marks): the painter's own
  // drawing is finished before, and the canvas's is finished after.
  virtual void PauseForCanvas() = 0;
  virtual void ResumeAfterCanvas() = 0;
};

// cairo on an image surface over the canvas's pixels (premultiplied ARGB32, which is cairo's
// ARGB32); nullptr when the canvas has no pixels. Points of a path that run straight within a
// tenth of a pixel are merged into one segment (PolylineMerger).
std::unique_ptr<SmoothPainter> MakeCairoPainter(plat::TCanvas& canvas);

}  // namespace chart
