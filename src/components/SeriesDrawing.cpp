// The series drawing of the XY charts: the line through each enabled series' points, point
// markers and the max/min marks, with the canvas or smoothed with cairo. It is incremental: each
// series remembers how many of its points are on the image and where the last one lay, and each
// call draws only the points added since.

#include "components/SeriesDrawing.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

#include "components/ChartCore.h"
#include "components/ChartGridSteps.h"
#include "components/PolylineMerger.h"
#include "platform/IntConvert.h"

using namespace plat;

namespace chart {

namespace {

// Draws with cairo straight into the canvas image's own pixel buffer, so smoothed strokes land in
// the image with no copy; one surface and one context live exactly as long as the painter.
class CairoPainter final : public SmoothPainter {
 public:
  CairoPainter(TCanvas& canvas, QImage& image) : canvas_(canvas) {
    // The image's row stride is passed on, so cairo's rows line up with the image's padded rows.
    surface_ = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, image.width(),
                                                   image.height(), int(image.bytesPerLine()));
    cr_ = cairo_create(surface_);
  }
  // The context goes first, then the flush pushes cairo's pending writes into the image before the
  // surface, which does not own the buffer, is destroyed.
  ~CairoPainter() override {
    cairo_destroy(cr_);
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
  }

  void SetAntialias(int mode) override { cairo_set_antialias(cr_, cairo_antialias_t(mode)); }
  void SetSourceRgba(double red, double green, double blue, double alpha) override {
    cairo_set_source_rgba(cr_, red, green, blue, alpha);
  }
  void SetLineWidth(double width) override { cairo_set_line_width(cr_, width); }
  void MoveTo(double x, double y) override {
    // Any run the merger still holds is drawn first, so the previous subpath ends at its last
    // point.
    DrawPending();
    cairo_move_to(cr_, x, y);
    merger_.MoveTo({x, y});
  }
  void LineTo(double x, double y) override {
    // The point reaches cairo only when the merger gives back an end; until then it is held as
    // part of a straight run.
    if (auto end = merger_.LineTo({x, y})) cairo_line_to(cr_, end->x, end->y);
  }
  void Arc(double xc, double yc, double radius, double angle1, double angle2) override {
    DrawPending();
    cairo_arc(cr_, xc, yc, radius, angle1, angle2);
    // cairo's current point is now on the arc, so the merger's held run must not be continued
    // from.
    merger_.Forget();
  }
  void Stroke() override {
    DrawPending();
    // The held run is added before stroking so the path is complete; the stroke clears cairo's
    // path, and the merger forgets its run.
    cairo_stroke(cr_);
    merger_.Forget();
  }
  void PauseForCanvas() override {
    DrawPending();
    // cairo's drawing must be in the image before the canvas draws over the same pixels.
    cairo_surface_flush(surface_);
  }
  void ResumeAfterCanvas() override {
    canvas_.Image();  // ends the canvas's drawing in progress
    cairo_surface_mark_dirty(surface_);
  }

 private:
  void DrawPending() {
    if (auto end = merger_.Flush()) cairo_line_to(cr_, end->x, end->y);
  }

  TCanvas& canvas_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  // Dense series are stroked as fewer segments: stroking costs per segment.
  PolylineMerger merger_;
};

}  // namespace

std::unique_ptr<SmoothPainter> MakeCairoPainter(TCanvas& canvas) {
  QImage* image = canvas.Image();
  // A canvas without pixels gets no painter; DrawSeriesPoints then draws no line on the smoothed
  // path.
  if (!image || image->isNull()) return nullptr;
  return std::make_unique<CairoPainter>(canvas, *image);
}

}  // namespace chart

namespace {

// Where one series' points land: the series area is the plot inside the frame, less the series'
// pen width.
struct SeriesGeometry {
  // Margins are read left, right, top, bottom: a rect 500 wide with margins 40 and 10 and a pen 2
  // wide leaves 448. The marker radius scales from 96 dots per inch with integer division: 3 at
  // 144 gives 4.
  SeriesGeometry(const ChartSeries& series, const TRect& rect, const int margins[4], int gridPenWidth,
                 int pixelsPerInch, const chart::XScale& scale)
      : scale(scale),
        left(rect.Left),
        top(rect.Top),
        marginLeft(margins[0]),
        marginTop(margins[2]),
        penWidth(series.Pen().Width()),
        gridPenWidth(gridPenWidth),
        width(rect.Width() - margins[0] - margins[1] - penWidth),
        height(rect.Height() - margins[2] - margins[3] - penWidth),
        radius(pixelsPerInch * series.RadioMarca() / 96),
        lo(series.EjeYOrigen()),
        hi(series.EjeYFin()),
        bits(series.InBitsMode()) {}

  double XPixels(double x) const { return scale.Position(x, width); }
  double YValue(double y) const { return bits ? chart::LowestSetBit(y) : y; }
  // lo maps to 0 and hi to the full height, counted up from the bottom; LineY and MarkY flip it
  // onto the page.
  double YPixels(double y) const { return height * (YValue(y) - lo) / (hi - lo); }
  // A line point keeps to the plot's edges instead of crossing the frame.
  double ClampedYPixels(double y) const {
    double ypix = YPixels(y);
    // The edges use integer division: a pen of 2 and a grid pen of 1 give a low of (3 + 1) / 2 + 1
    // = 3 and a high of height + 2 - 1.
    const double low = (penWidth + gridPenWidth + 1) / 2 + 1;
    const double high = height + 2 - (penWidth + gridPenWidth) / 2;
    if (ypix < low) return low;
    if (ypix > high) return high;
    return ypix;
  }
  bool XInside(double xpix, bool endInside) const {
    // A point exactly on the right edge counts as inside only where the traits say the end is
    // inside.
    return xpix >= 0 && (endInside ? xpix <= width : xpix < width);
  }
  // The line's x moves right by half the pen width, and its y lies one pixel lower than a mark's.
  double LineX(double xpix) const { return left + xpix + marginLeft + penWidth / 2; }
  double LineY(double ypix) const { return top + height - ypix + marginTop + 1; }
  double MarkX(double xpix) const { return left + xpix + marginLeft; }
  double MarkY(double ypix) const { return top + height - ypix + marginTop; }
  // Wholly inside needs the whole circle within the plot; otherwise the centre may lie up to one
  // radius outside it.
  bool MarkVisible(double xpix, double ypix, bool whollyInside) const {
    if (whollyInside)
      return xpix >= radius && xpix <= width - radius && ypix >= radius && ypix <= height - radius;
    return xpix >= -radius && xpix <= width + radius && ypix >= -radius && ypix <= height + radius;
  }

  chart::XScale scale;
  int left, top, marginLeft, marginTop;
  int penWidth, gridPenWidth;
  double width, height;
  int radius;
  double lo, hi;
  bool bits;
};

}  // namespace

void ChartCore::ImprimirGraficas(TCanvas& canvas, const TRect& rect, bool monochrome, double, double) {
  const bool smooth = traits_.smoothing && enableCairoSmooth_;
  // Pen (and, after markers and marks, brush) go back as they were.
  TCanvasState saved(canvas);
  // The painter is released before Unlock, so its destructor flushes cairo into the image while
  // the canvas is still locked.
  canvas.Lock();
  std::unique_ptr<chart::SmoothPainter> painter;
  if (smooth && smoothPainterFactory_) {
    painter = smoothPainterFactory_(canvas);
    // The antialias mode is set once and holds for every series drawn with this painter.
    if (painter) painter->SetAntialias(cairoAntiAlias_);
  }
  for (const auto& series : series_) {
    // A series without a Y range has no mapping for its points.
    if (!series->Habilitada() || !chart::HasYRange(*series)) continue;
    DrawSeriesPoints(canvas, rect, monochrome, *series, painter.get(), smooth);
    // The smoothed path draws the marks with the canvas too, so they show whichever path is on.
    DrawMarks(canvas, rect, monochrome, *series, painter.get(), !smooth && traits_.canvasMarksWhollyInside);
  }
  painter.reset();
  canvas.Unlock();
}

void ChartCore::DrawSeriesPoints(TCanvas& canvas, const TRect& rect, bool monochrome, ChartSeries& series,
                                 chart::SmoothPainter* painter, bool smoothPath) {
  const int count = series.CantidadPuntos();
  const int drawn = series.CantidadPuntosDibujados();
  if (count == 0 || count == drawn) return;
  const int ppi = canvas.PixelsPerInch();
  const SeriesGeometry g(series, rect, efectivo_, penFondoGrilla_->Width(), ppi, CurrentXScale());
  if (g.width <= 0 || g.height <= 0) {
    // No room to show anything: the points count as drawn, outside.
    series.SetEstabaAdentro(false);
    series.SetEstoyAdentro(false);
    series.SetCantidadPuntosDibujados(count);
    return;
  }

  auto linePen = [&] {
    canvas.Pen().Assign(&series.Pen());
    // The series pen width scales from 96 dots per inch: 2 at 144 gives 3.
    canvas.Pen().SetWidth(series.Pen().Width() * ppi / 96);
    if (monochrome) canvas.Pen().SetColor(clBlack);
  };
  if (smoothPath) {
    if (painter) {
      TColor color = series.Pen().Color();
      if (monochrome) {
        painter->SetSourceRgba(0, 0, 0, series.Opacidad());
      } else {
        painter->SetSourceRgba(get_red(color), get_green(color), get_blue(color), series.Opacidad());
      }
      // Colour, opacity and width are set once per series, since each series is one path stroked
      // once; the width is not scaled for dots per inch.
      painter->SetLineWidth(g.penWidth);
    }
  } else {
    linePen();
  }
  auto moveTo = [&](double x, double y) {
    if (!smoothPath) {
      // The canvas path truncates to whole pixels; the smoothed path keeps fractions.
      canvas.MoveTo(Trunc(x), Trunc(y));
    } else if (painter) {
      painter->MoveTo(x, y);
    }
  };
  auto lineTo = [&](double x, double y) {
    if (!smoothPath) {
      canvas.LineTo(Trunc(x), Trunc(y));
    } else if (painter) {
      painter->LineTo(x, y);
    }
  };
  const bool endInside = traits_.endInside;
  const bool bits = g.bits;
  auto bitOf = [&](int index) { return chart::LowestSetBit(series.LeerPunto(index).y); };
  // Inside: x within the plot (y is clamped onto it); in bits mode also a bit position above 0 that
  // continues the previous point's.
  auto inside = [&](int index, double xpix, double y) {
    if (std::isnan(y) || !g.XInside(xpix, endInside)) return false;
    if (!bits) return true;
    double bit = chart::LowestSetBit(y);
    return bit > 0 && (index == 0 || bit == bitOf(index - 1));
  };

  // With nothing drawn yet there is no previous point, so the first point inside starts with a
  // move.
  if (drawn == 0) {
    series.SetEstabaAdentro(false);
  } else {
    // Drawing resumes from the last point already drawn: where it lay inside, the path starts
    // there so the first new segment joins it. Its bit is checked only to be above 0, not against
    // its own predecessor.
    TPunto last = series.LeerPunto(drawn - 1);
    double xpix = g.XPixels(last.x);
    bool lastInside =
        !std::isnan(last.y) && g.XInside(xpix, endInside) && (!bits || chart::LowestSetBit(last.y) > 0);
    if (lastInside) moveTo(g.LineX(xpix), g.LineY(g.ClampedYPixels(last.y)));
    series.SetEstoyAdentro(lastInside);
  }

  for (int i = drawn; i < count; ++i) {
    TPunto p = series.LeerPunto(i);
    double xpix = g.XPixels(p.x);
    bool here = inside(i, xpix, p.y);
    series.SetEstoyAdentro(here);
    if (here) {
      double ypix = g.ClampedYPixels(p.y);
      double x = g.LineX(xpix), y = g.LineY(ypix);
      // A segment is drawn only from a previous point inside; the canvas path also needs the
      // series' joining flag, while the smoothed path always joins.
      bool join = series.EstabaAdentro() && (smoothPath || series.UnirPuntos());
      if (join) {
        lineTo(x, y);
      } else {
        moveTo(x, y);
      }
      if (series.MarcarPuntos() && g.MarkVisible(xpix, ypix, traits_.markersWhollyInside)) {
        if (smoothPath) {
          if (painter) {
            painter->MoveTo(x, y);
            painter->Arc(x, y, g.radius, 0, 2 * std::numbers::pi);
            // Moving back to the point lets the line continue from it rather than from the end of
            // the circle.
            painter->MoveTo(x, y);
          }
        } else {
          double cx = g.MarkX(xpix), cy = g.MarkY(ypix);
          canvas.Brush().Assign(&series.BrushMarca());
          canvas.Pen().Assign(&series.PenMarca());
          canvas.Pen().SetWidth(series.PenMarca().Width() * ppi / 96);
          // The marker's box sits one pixel right of and below the mark's centre position.
          canvas.Ellipse(Trunc(cx - g.radius + 1), Trunc(cy - g.radius + 1), Trunc(cx + g.radius + 1),
                         Trunc(cy + g.radius + 1));
          // The marker's brush and pen replaced the line pen, which is set again for the next
          // segment.
          linePen();
        }
      }
    }
    // Remembered as the previous point's state for the next point, and for the next call.
    series.SetEstabaAdentro(here);
  }
  if (smoothPath && painter) painter->Stroke();
  // Every point counts as drawn, those outside too, so the next call starts after them.
  series.SetCantidadPuntosDibujados(count);
}

// Draws the maximum and minimum marks with the canvas on every call, whether or not their points
// were drawn before. The painter is paused at most once, and only when a mark actually shows, and
// resumed after both.
void ChartCore::DrawMarks(TCanvas& canvas, const TRect& rect, bool monochrome, const ChartSeries& series,
                          chart::SmoothPainter* painter, bool whollyInside) {
  const int ppi = canvas.PixelsPerInch();
  const SeriesGeometry g(series, rect, efectivo_, penFondoGrilla_->Width(), ppi, CurrentXScale());
  if (g.width <= 0 || g.height <= 0) return;
  bool paused = false;
  auto mark = [&](bool show, int index, bool minimum) {
    // A hidden mark or an index outside the points, such as -1, draws nothing.
    if (!show || index < 0 || index >= series.CantidadPuntos()) return;
    TPunto p = series.LeerPunto(index);
    // Marks use the unclamped y, so a value off the plot can fail MarkVisible where its line point
    // was clamped onto the edge.
    double xpix = g.XPixels(p.x), ypix = g.YPixels(p.y);
    if (!g.MarkVisible(xpix, ypix, whollyInside)) return;
    if (painter && !paused) {
      painter->PauseForCanvas();
      paused = true;
    }
    canvas.Brush().Assign(&series.BrushMarca());
    canvas.Pen().Assign(&series.PenMarca());
    canvas.Pen().SetWidth(series.PenMarca().Width() * ppi / 96);
    // In monochrome each mark is a black outline on a solid white fill.
    if (monochrome) {
      canvas.Pen().SetColor(clBlack);
      canvas.Brush().SetColor(clWhite);
      canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    }
    double cx = g.MarkX(xpix), cy = g.MarkY(ypix);
    const int r = g.radius;
    // The minimum's box sits one pixel higher than the maximum's.
    int top = minimum ? Trunc(cy - r) : Trunc(cy - r + 1);
    int bottom = minimum ? Trunc(cy + r) : Trunc(cy + r + 1);
    canvas.Ellipse(Trunc(cx - r + 1), top, Trunc(cx + r + 1), bottom);
  };
  mark(series.MuestraMarcaMaximo(), series.PuntoMarcaMaximo(), false);
  mark(series.MuestraMarcaMinimo(), series.PuntoMarcaMinimo(), true);
  if (paused) painter->ResumeAfterCanvas();
}
