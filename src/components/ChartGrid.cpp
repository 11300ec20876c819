// The grid drawing of the XY charts: frame and background, titles, axis and series labels, the plot
// area with its highlight band, and the grid lines; it lays out the effective margins that the
// series drawing, the ball cursor and the hit test read.
//
// Every loop here is bounded by the division count: a plot of no size, an axis whose step is lost
// to rounding or a series with an empty Y range draws fewer labels, never hangs.

#include <algorithm>
#include <cmath>

#include "components/ChartCore.h"
#include "components/ChartGridSteps.h"
#include "platform/IntConvert.h"

using namespace plat;

QString ChartCore::AxisLabel(double value) const {
  // Charts without their own label format always use the general format with precision 5 and 4
  // digits.
  if (!traits_.ownLabelFormat) return FloatToStrF(value, ffGeneral, 5, 4);
  return FloatToStrF(value, format_, precision_, digits_);
}

QString ChartCore::SeriesLabel(const ChartSeries& series, double value) const {
  if (!traits_.ownLabelFormat) return FloatToStrF(value, ffGeneral, 5, 4);
  // Series labels use each series' own format, precision and digits.
  return FloatToStrF(value, series.Format(), series.Precision(), series.Digits());
}

void ChartCore::ImprimirGrilla(TCanvas& canvas, const TRect& rect, bool monochrome, double fontScale,
                               double penScale) {
  // The base class draws the frame and background first. The margin properties are given at 96
  // pixels per inch and are scaled to the target resolution with integer division: 15 at 192 gives
  // 30, and 15 at 120 gives 18 (18.75 truncated).
  TGBase::Imprimir(canvas, rect, monochrome, fontScale, penScale);
  const int resolution = GetResolucion();
  const int rw = rect.Width();
  const int rh = rect.Height();
  int mL = margen_[0] * resolution / 96;
  int mR = margen_[1] * resolution / 96;
  int mT = margen_[2] * resolution / 96;
  int mB = margen_[3] * resolution / 96;

  // The saved state puts the canvas's pen, brush and font back when the method returns.
  TCanvasState saved(canvas);
  auto select = [&](const TFont& font) {
    canvas.Font().Assign(&font);
    // The scaled size is truncated: size 8 with fontScale 1.5 gives 12.
    canvas.Font().SetSize(Trunc(font.Size() * fontScale));
  };
  // The gap between label columns and titles is 10 pixels at 96 per inch: a 600 pixel-per-inch
  // canvas gives 62.
  auto pad = [&] { return Trunc(canvas.PixelsPerInch() * 10 / 96.0); };
  auto text = [&](int x, int y, const QString& s, TColor color) {
    // In monochrome every text is black, whatever colour it was given.
    canvas.Font().SetColor(monochrome ? clBlack : color);
    canvas.TextOut(x, y, s);
  };
  const bool tps = traits_.tps && escalaLogaritmicaTPS_;
  const double xO = ejeXOrigen_, xF = ejeXFin_;
  const int xDiv = ejeXDivisiones_, yDiv = ejeYDivisiones_;

  // ---- layout
  int tallestXLabel = 0;
  if (EjeXHabilitado()) {
    select(*ejeXFont_);
    chart::ForEachAxisValue(xO, xF, xDiv, [&](double v) {
      tallestXLabel = std::max(tallestXLabel, canvas.TextHeight(AxisLabel(v)));
    });
  }
  // The bottom margin makes room for the tallest X label.
  mB += tallestXLabel;

  int widestYLabel = 0;
  int tallerYEndLabel = 0;
  if (EjeYHabilitado()) {
    select(*ejeYFont_);
    // The top margin takes the taller of the two end labels, because the top row's label is
    // centred on the plot's top edge.
    tallerYEndLabel =
        std::max(canvas.TextHeight(AxisLabel(ejeYOrigen_)), canvas.TextHeight(AxisLabel(ejeYFin_)));
    chart::ForEachAxisValue(ejeYOrigen_, ejeYFin_, yDiv, [&](double v) {
      widestYLabel = std::max(widestYLabel, canvas.TextWidth(AxisLabel(v)));
    });
  }
  mT += tallerYEndLabel;

  int titleHeight = 0;
  if (EjeYTituloHabilitado()) {
    select(*ejeYFont_);
    titleHeight = canvas.TextHeight(ejeYTitulo_);
  }

  // The series' label bands and titles are measured in the font selected last.
  int leftBand = widestYLabel;
  int rightBand = 0;
  for (const auto& series : series_) {
    if (!series->Habilitada()) continue;
    if (series->HabilitaRotulo() && chart::HasYRange(*series)) {
      int widest = 0;
      chart::ForEachAxisValue(series->EjeYOrigen(), series->EjeYFin(), yDiv, [&](double v) {
        widest = std::max(widest, canvas.TextWidth(SeriesLabel(*series, v)));
      });
      (series->RotuloADerecha() ? rightBand : leftBand) += widest + pad();
    }
    if (series->HabilitaTitulo()) titleHeight = std::max(titleHeight, canvas.TextHeight(series->Titulo()));
  }
  if (EjeXTituloHabilitado()) {
    select(*ejeXFont_);
    // The X title adds its height plus half of the bottom margin property, and that half is not
    // scaled by the resolution.
    mB += canvas.TextHeight(ejeXTitulo_) + margen_[3] / 2;
  }
  if (EjeYTituloHabilitado()) {
    select(*ejeYFont_);
    titleHeight = std::max(titleHeight, canvas.TextHeight(ejeYTitulo_));
  }
  if (TituloHabilitado()) {
    select(*tituloFont_);
    titleHeight = std::max(titleHeight, canvas.TextHeight(titulo_));
  }
  mL += leftBand;
  mR += rightBand;
  mT += titleHeight;

  // ---- titles (texts paint their glyphs only)
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  // Centres a text of `width` on the plot between the left and right margins: rw 400, mL 60, mR 20
  // and width 40 give x = 200.
  auto centredX = [&](int width) { return rect.Left + (rw - mL - mR) / 2 - width / 2 + mL; };
  if (EjeXTituloHabilitado()) {
    select(*ejeXFont_);
    text(centredX(canvas.TextWidth(ejeXTitulo_)), rect.Bottom - margen_[3] - canvas.TextHeight(ejeXTitulo_),
         ejeXTitulo_, ejeXFont_->Color());
  }
  select(*ejeYFont_);
  // The cursors start from the unscaled margin properties, and each title or label column moves
  // them on by its width plus pad().
  int leftCursor = margen_[0] / 2;
  int rightCursor = margen_[1];
  // The title row sits 7/4 of a text height above the plot top: mT 50 and height 12 give rect.Top
  // + 29.
  auto topRow = [&](const QString& s) { return rect.Top + mT - (7 * canvas.TextHeight(s)) / 4; };
  if (EjeYTituloHabilitado()) {
    text(rect.Left + leftCursor, topRow(ejeYTitulo_), ejeYTitulo_, ejeYFont_->Color());
    leftCursor += canvas.TextWidth(ejeYTitulo_) + pad();
  }
  for (const auto& series : series_) {
    if (!series->Habilitada() || !series->HabilitaTitulo()) continue;
    const QString& title = series->Titulo();
    int width = canvas.TextWidth(title);
    if (series->RotuloADerecha()) {
      text(rect.Right - rightCursor - width, topRow(title), title, series->Pen().Color());
      rightCursor += width + pad();
    } else {
      text(rect.Left + leftCursor, topRow(title), title, series->Pen().Color());
      leftCursor += width + pad();
    }
  }
  if (TituloHabilitado()) {
    select(*tituloFont_);
    // The main title is drawn 2 pixels below the top of the rectangle.
    text(centredX(canvas.TextWidth(titulo_)), rect.Top + 2, titulo_, tituloFont_->Color());
  }

  // ---- X labels, centred on their positions, over the plot width before the frame inset
  const int plotWidth = rw - mL - mR;
  if (EjeXHabilitado() && plotWidth > 0) {
    select(*ejeXFont_);
    const int top = rect.Bottom - mB + margen_[3] / 2;
    auto label = [&](double px, const QString& s) {
      text(Trunc(rect.Left + px - canvas.TextWidth(s) / 2), top, s, ejeXFont_->Color());
    };
    // Evenly spaced values: xO 0, xF 10 and xDiv 5 give 0, 2, 4, 6, 8, 10.
    auto valueAt = [&](int i) { return xO + i * (xF - xO) / xDiv; };
    if (tps) {
      // The ends are always labelled; a label in between only when it keeps one pixel clear of the
      // last label drawn and of the end label.
      const int endHalf = canvas.TextWidth(AxisLabel(xF)) / 2;
      double clearOf = 0;
      for (int i = 0; i <= xDiv; ++i) {
        // The TPS position is chart::EscalaTPS over a 0..1000 range, scaled to the plot width.
        double px = mL + plotWidth * chart::EscalaTPS(1000.0 * i / xDiv) / 1000;
        QString s = AxisLabel(valueAt(i));
        int half = canvas.TextWidth(s) / 2;
        bool fits = px - half > clearOf && px + half < mL + plotWidth - endHalf - 1;
        if (i != 0 && i != xDiv && !fits) continue;
        label(px, s);
        clearOf = px + half + 1;
      }
    } else if (escalaLogaritmica_) {
      // After snapping, xDiv is 10, 20, 30 or 40, so this gives 1 to 4 decades. With decades 2,
      // xDiv 20 and u 0.1, log10(100 * 0.1) * 10 / 20 = 0.5, the middle of the plot; the label
      // shows xO + (xF - xO) * u.
      const int decades = xDiv / 10;
      chart::ForEachLogStep(decades, [&](double u, int step) {
        if (!chart::LogStepLabelled(decades, step)) return;
        double px = mL + plotWidth * std::log10(std::pow(10.0, decades) * u) * 10 / xDiv;
        label(px, AxisLabel(xO + (xF - xO) * u));
      });
    } else {
      const double spacing = double(plotWidth) / xDiv;
      // Every division is labelled up to 10 divisions, then every 2nd, 3rd or 4th: with xDiv 25
      // the stride is 3, which labels 0, 3, ..., 24 but not the end at 25.
      const int stride = xDiv <= 10 ? 1 : xDiv <= 20 ? 2 : xDiv <= 30 ? 3 : 4;
      for (int i = 0; i <= xDiv; i += stride) {
        double px = mL + i * spacing;
        // Labels stop once a position is more than a pixel past the plot's right edge.
        if (px > rw - mR + 1) break;
        label(px, AxisLabel(valueAt(i)));
      }
    }
  }

  // ---- Y labels, one per row, the top row showing the end of the range
  select(*ejeYFont_);
  leftCursor = margen_[0] / 2;
  rightCursor = margen_[1];
  const int plotHeight = rh - mT - mB;
  // Row j shows hi at j = 0 and lo at j = yDiv: lo 0, hi 10 and yDiv 5 give 10, 8, 6, 4, 2, 0 from
  // top to bottom.
  const double rowStep = double(plotHeight) / yDiv;
  // Draws the rows of a range; `place` gives a label's x from its width. Returns the widest.
  auto rows = [&](double lo, double hi, auto labelOf, TColor color, auto place) {
    int widest = 0;
    // A plot with no height draws no rows and takes no width.
    if (plotHeight <= 0) return widest;
    for (int j = 0; j <= yDiv; ++j) {
      double centre = mT + j * rowStep;
      if (centre > rh - mB + 1) break;
      QString s = labelOf(lo + (yDiv - j) * (hi - lo) / yDiv);
      int width = canvas.TextWidth(s);
      // Each label is centred vertically on its row.
      text(place(width), Trunc(rect.Top + centre - canvas.TextHeight(s) / 2), s, color);
      widest = std::max(widest, width);
    }
    return widest;
  };
  if (EjeYHabilitado()) {
    // The axis column moves the left cursor by its widest label only; series columns also add
    // pad().
    leftCursor += rows(
        ejeYOrigen_, ejeYFin_, [&](double v) { return AxisLabel(v); }, ejeYFont_->Color(),
        [&](int) { return rect.Left + leftCursor; });
  }
  for (const auto& series : series_) {
    if (!series->Habilitada() || !series->HabilitaRotulo() || !chart::HasYRange(*series)) continue;
    auto labelOf = [&](double v) { return SeriesLabel(*series, v); };
    if (series->RotuloADerecha()) {
      rightCursor += rows(series->EjeYOrigen(), series->EjeYFin(), labelOf, series->Pen().Color(),
                          [&](int width) { return rect.Right - rightCursor - width; }) +
                     pad();
    } else {
      leftCursor += rows(series->EjeYOrigen(), series->EjeYFin(), labelOf, series->Pen().Color(),
                         [&](int) { return rect.Left + leftCursor; }) +
                    pad();
    }
  }

  // ---- plot area: background and frame
  const int frameWidth = penFondoGrilla_->Width();
  auto framePen = [&] {
    canvas.Pen().Assign(penFondoGrilla_.get());
    canvas.Pen().SetWidth(frameWidth * resolution / 96);
  };
  canvas.Brush().Assign(brushFondoGrilla_.get());
  framePen();
  canvas.Rectangle(rect.Left + mL, rect.Top + mT, rect.Right - mR, rect.Bottom - mB);
  // From here on the plot area is the inside of the frame.
  mL += frameWidth / 2;
  mR += frameWidth / 2;
  mT += frameWidth / 2;
  mB += frameWidth / 2;
  const int innerWidth = rw - mL - mR;
  const int innerHeight = rh - mT - mB;

  // ---- highlight band (it follows the linear mapping on a logarithmic axis too)
  if (Resaltado()) {
    auto bandX = [&](double e) {
      // On a TPS axis a value is converted before the linear mapping. The result is clamped to
      // 0..innerWidth-1: xO 0, xF 10, innerWidth 300 and e 2.5 give 75.
      double x = ((tps ? GetTPSXFromX(e) : e) - xO) * innerWidth / (xF - xO);
      if (x < 0) return 0.0;
      if (x > innerWidth) return innerWidth - 1.0;
      return x;
    };
    double start = bandX(ejeXIniResaltado_);
    double end = bandX(ejeXFinResaltado_);
    // A band whose ends map to the same pixel is not drawn.
    if (start != end) {
      canvas.Brush().SetColor(colorResaltado_);
      canvas.Brush().SetStyle(monochrome ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
      canvas.FillRect({Trunc(rect.Left + start + mL), rect.Top + mT + frameWidth / 2 - 1,
                       Trunc(rect.Left + end + mL), rect.Bottom - mB - frameWidth / 2});
    }
    // The frame is drawn again with a clear brush, so it stays on top of the band.
    framePen();
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Rectangle(rect.Left + mL, rect.Top + mT, rect.Right - mR, rect.Bottom - mB);
  }

  // ---- grid lines, solid
  canvas.Brush().Assign(brushFondoGrilla_.get());
  canvas.Pen().Assign(penGrilla_.get());
  canvas.Pen().SetStyle(TPenStyle::psSolid);
  canvas.Pen().SetWidth(penGrilla_->Width() * resolution / 96);
  // In monochrome the grid lines are black and are drawn without a background brush.
  if (monochrome) {
    canvas.Pen().SetColor(clBlack);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
  }
  auto vertical = [&](double px) {
    int x = rect.Left + Trunc(px);
    canvas.MoveTo(x, rect.Top + mT);
    canvas.LineTo(x, rect.Bottom - mB - 1);
  };
  if (xDiv > 0) {
    if (tps) {
      // Only the inner divisions get lines; the two ends lie on the frame.
      for (int i = 1; i < xDiv; ++i) vertical(mL + innerWidth * chart::EscalaTPS(1000.0 * i / xDiv) / 1000);
    } else if (escalaLogaritmica_) {
      const int decades = xDiv / 10;
      bool first = true;
      // Every step gets a vertical line except the first.
      chart::ForEachLogStep(decades, [&](double u, int) {
        if (!first) vertical(mL + innerWidth * std::log10(std::pow(10.0, decades) * u) * 10 / xDiv);
        first = false;
      });
    } else {
      const double spacing = double(innerWidth) / xDiv;
      // Lines stop at the first one that is not at least a pixel short of the right inner edge.
      // That is normally i = xDiv, which would lie on the frame.
      for (int i = 1; i <= xDiv; ++i) {
        double px = mL + i * spacing;
        if (!(px < rw - mR - 1)) break;
        vertical(px);
      }
    }
  }
  if (yDiv > 0) {
    const double step = double(innerHeight) / yDiv;
    // Horizontal lines are counted from the top and stop the same way before the bottom edge.
    for (int j = 1; j <= yDiv; ++j) {
      double y = mT + j * step;
      if (!(y < rh - mB - 1)) break;
      canvas.MoveTo(rect.Left + mL, rect.Top + Trunc(y));
      canvas.LineTo(rect.Right - mR - 1, rect.Top + Trunc(y));
    }
  }

  // These are the margins of the inside of the frame, in the canvas's pixels. The series drawing,
  // the ball cursor and the hit test read them once laidOut_ is set.
  efectivo_[0] = mL;
  efectivo_[1] = mR;
  efectivo_[2] = mT;
  efectivo_[3] = mB;
  laidOut_ = true;
  // Resetting every drawn count makes the next ImprimirGraficas draw every point onto the new
  // grid.
  for (const auto& series : series_) series->SetCantidadPuntosDibujados(0);
}
