#pragma once
// The one implementation behind the three XY chart controls (TGGraficoXYBMP, TGGraficoXY and
// TGPlotXY): properties and their setters, the series slots and how their notifications are
// answered, painting through the off-screen image, printing onto any canvas, the Lock/Unlock batch
// counter, the grid with its axes, labels and titles (ChartGrid.cpp), the series drawing with the
// canvas or smoothed with cairo (SeriesDrawing.cpp), and the ball cursor and hit test
// (BallCursor.cpp). A ChartTraits value says how a chart class differs; each class publishes the
// members it has (the two charts with an off-screen image through OffscreenChart, below).
//
// "Repaint" below is a request (Invalidate) that the framework answers later with Paint.

#include <functional>
#include <memory>
#include <vector>

#include "components/ChartScales.h"
#include "components/ChartSeries.h"
#include "components/GBase.h"
#include "platform/qt/GraphicsCanvas.h"

namespace chart {
class SmoothPainter;
// Makes the painter the smoothed series are drawn with, over a canvas's pixels; may give nullptr
// (a canvas without pixels), in which case the smoothed drawing only advances the series' state.
using SmoothPainterFactory = std::function<std::unique_ptr<SmoothPainter>(plat::TCanvas&)>;
}  // namespace chart

struct ChartTraits {
  bool offscreen = true;                 // draws into ChartBitmap and has Lock/Unlock
  bool ball = true;                      // ball cursor
  bool tps = true;                       // TPS X scale
  bool smoothing = true;                 // EnableCairoSmooth takes effect (default on)
  bool ownLabelFormat = true;            // Format/Precision/Digits; otherwise general, 5, 4
  bool endInside = true;                 // a point at the right end of the X axis is inside
  bool markersWhollyInside = false;      // point markers only where wholly inside the plot
  bool canvasMarksWhollyInside = false;  // the same for the max/min marks on the canvas path
  bool seriesActWhileLocked = true;      // series changes repaint and new points draw while locked
};

class ChartCore : public TGBase {
 public:
  ~ChartCore() override;

  // ---- layout
  int MargenIzquierdo() const { return margen_[0]; }
  int MargenDerecho() const { return margen_[1]; }
  int MargenSuperior() const { return margen_[2]; }
  int MargenInferior() const { return margen_[3]; }
  // 0 left, 1 right, 2 top, 3 bottom (pixels at 96 per inch).
  void SetMargen(int index, int value);
  int EjeXDivisiones() const { return ejeXDivisiones_; }
  // 10, 20, 30 or 40 on a logarithmic axis (whole decades), otherwise 1..40.
  void SetEjeXDivisiones(int divisions);
  int EjeYDivisiones() const { return ejeYDivisiones_; }
  void SetEjeYDivisiones(int divisions);  // 1..20

  // ---- axes and highlight band
  double EjeXOrigen() const { return ejeXOrigen_; }
  double EjeXFin() const { return ejeXFin_; }
  double EjeYOrigen() const { return ejeYOrigen_; }
  double EjeYFin() const { return ejeYFin_; }
  double EjeXIniResaltado() const { return ejeXIniResaltado_; }
  double EjeXFinResaltado() const { return ejeXFinResaltado_; }
  // 0 EjeXOrigen, 1 EjeXFin, 2 EjeYOrigen, 3 EjeYFin (an end equal to the opposite end is refused,
  // but the chart repaints all the same), 4 EjeXIniResaltado, 5 EjeXFinResaltado.
  void SetEjes(int index, double value);
  plat::TColor ColorResaltado() const { return colorResaltado_; }
  void SetColor(int index, plat::TColor color);  // 0 ColorResaltado
  using TGBase::SetColor;                        // the control's own background colour

  // ---- switches: 0 EjeXHabilitado, 1 EjeYHabilitado, 2 EjeXTituloHabilitado,
  // 3 EjeYTituloHabilitado, 4 TituloHabilitado, 5 Resaltado, 6 EscalaLogaritmica,
  // 7 EnableCairoSmooth, 8 BallEnabled, 9 EscalaLogaritmicaTPS (as far as the chart has them)
  void SetHabilitado(int index, bool value);
  bool EjeXHabilitado() const { return flags_[0]; }
  bool EjeYHabilitado() const { return flags_[1]; }
  bool EjeXTituloHabilitado() const { return flags_[2]; }
  bool EjeYTituloHabilitado() const { return flags_[3]; }
  bool TituloHabilitado() const { return flags_[4]; }
  bool Resaltado() const { return flags_[5]; }
  bool EscalaLogaritmica() const { return escalaLogaritmica_; }
  bool EnableCairoSmooth() const { return enableCairoSmooth_; }

  // ---- drawing tools and texts; their changes repaint
  plat::TPen& PenFondoGrilla() { return *penFondoGrilla_; }
  plat::TBrush& BrushFondoGrilla() { return *brushFondoGrilla_; }
  plat::TPen& PenGrilla() { return *penGrilla_; }
  void SetPenFondoGrilla(const plat::TPen& pen);
  void SetBrushFondoGrilla(const plat::TBrush& brush);
  void SetPenGrilla(const plat::TPen& pen);
  plat::TFont& EjeXFont() { return *ejeXFont_; }
  plat::TFont& EjeYFont() { return *ejeYFont_; }
  plat::TFont& TituloFont() { return *tituloFont_; }
  // 0 EjeXFont, 1 EjeYFont, 2 TituloFont.
  void SetFont(int index, const plat::TFont& font);
  const QString& Titulo() const { return titulo_; }
  const QString& EjeXTitulo() const { return ejeXTitulo_; }
  const QString& EjeYTitulo() const { return ejeYTitulo_; }
  // 0 Titulo, 1 EjeXTitulo, 2 EjeYTitulo.
  void SetTitulo(int index, const QString& text);

  // ---- layout of the last grid drawing, in device pixels
  int MargenIzquierdoEfectivo() const { return efectivo_[0]; }
  int MargenDerechoEfectivo() const { return efectivo_[1]; }
  int MargenSuperiorEfectivo() const { return efectivo_[2]; }
  int MargenInferiorEfectivo() const { return efectivo_[3]; }

  // ---- handlers
  void CambioDeEstilo(plat::TObject* sender);
  void CambioEnSerie(plat::TObject* sender);
  // Draws what the series added since the last drawing.
  void DibujarPuntosNuevos(plat::TObject* sender);

  // ---- drawing
  void Paint() override;
  // The chart onto any canvas and rectangle (a printer's, for instance): grid, then series; no
  // ball, no look at LockCount, ChartBitmap untouched. The screen layout (effective margins and
  // the series' drawing state) is kept, so the hit test and the incremental drawing still follow
  // the screen afterwards.
  void Imprimir(plat::TCanvas& canvas, const plat::TRect& rect, bool monochrome, double fontScale,
                double penScale) override;
  // Frame, background, titles, labels, plot area, band and grid; lays out the effective margins and
  // sets every series' drawn count to 0. Leaves the canvas's pen, brush and font as it found them.
  void ImprimirGrilla(plat::TCanvas& canvas, const plat::TRect& rect, bool monochrome, double fontScale,
                      double penScale);
  // Every enabled series from its drawn count on, with markers, and the max/min marks.
  void ImprimirGraficas(plat::TCanvas& canvas, const plat::TRect& rect, bool monochrome, double fontScale,
                        double penScale);

  // The data point under a pixel of the control; false, with `out` untouched, outside the plot
  // area or before the chart has been drawn.
  bool ObtenerPuntoClick(int x, int y, TPunto* out) const;

  // Where the smoothed series are drawn; cairo over the canvas's image unless replaced (tests
  // record the calls this way).
  void SetSmoothPainterFactory(chart::SmoothPainterFactory factory);

 protected:
  ChartCore(QWidget* owner, const ChartTraits& traits);

  // The derived class adds its series in slot order from its constructor.
  void AddSeries(std::unique_ptr<ChartSeries> series);
  int SeriesCount() const { return int(series_.size()); }
  ChartSeries* SeriesAt(int index) const;
  // Copies a series into slot `index` with the series' own Assign and keeps the slot wired here.
  void AssignSeries(int index, const ChartSeries& source);
  // The chart's half of Assign, after the caller checked the source's class.
  void AssignChart(const ChartCore& source);

  // ---- published only by the charts that have them
  bool EscalaLogaritmicaTPS() const { return escalaLogaritmicaTPS_; }
  double GetTPSXFromX(double x) const;
  double GetXFromTPSX(double x) const;

  int CairoAntiAlias() const { return cairoAntiAlias_; }
  // CAIRO_ANTIALIAS_DEFAULT, _NONE, _GRAY or _SUBPIXEL (0..3); other values are ignored.
  void SetCairoAntiAlias(int mode);

  plat::TFloatFormat Format() const { return format_; }
  void SetFormat(plat::TFloatFormat format);
  int Precision() const { return precision_; }
  void SetPrecision(int precision);
  int Digits() const { return digits_; }
  void SetDigits(int digits);

  int LockCount() const { return lockCount_; }
  void Lock();
  void Unlock();
  plat::TBitmap& ChartBitmap() { return *chartBitmap_; }

  bool BallEnabled() const { return ballEnabled_; }
  int BallRadius() const { return ballRadius_; }
  void SetBallRadius(int radius);
  plat::TPen& BallPen() { return *ballPen_; }
  plat::TBrush& BallBrush() { return *ballBrush_; }
  void SetPenBall(const plat::TPen& pen);
  void SetBrushBall(const plat::TBrush& brush);
  int BallSize() const { return ballSize_; }
  void BallChanged(plat::TObject* sender);
  TPunto BallPosition() const { return ballPosition_; }
  void BallSetPosition(TPunto position);
  // Restores the control from ChartBitmap and draws the ball at BallPosition.
  void BallRefreshPosition();

 private:
  chart::XScale CurrentXScale() const;
  QString AxisLabel(double value) const;
  QString SeriesLabel(const ChartSeries& series, double value) const;
  void WireSeries(ChartSeries& series);
  void DrawSeriesPoints(plat::TCanvas& canvas, const plat::TRect& rect, bool monochrome, ChartSeries& series,
                        chart::SmoothPainter* smooth, bool smoothPath);
  // The max/min marks, with the canvas; `smooth` (if any) is paused around them.
  void DrawMarks(plat::TCanvas& canvas, const plat::TRect& rect, bool monochrome, const ChartSeries& series,
                 chart::SmoothPainter* smooth, bool whollyInside);

  ChartTraits traits_;
  int margen_[4] = {15, 15, 15, 15};
  int ejeXDivisiones_ = 10;
  int ejeYDivisiones_ = 10;
  double ejeXOrigen_ = 0.0;
  double ejeXFin_ = 10.0;
  double ejeYOrigen_ = 0.0;
  double ejeYFin_ = 10.0;
  double ejeXIniResaltado_ = 0.0;
  double ejeXFinResaltado_ = 0.0;
  bool flags_[6] = {};
  plat::TColor colorResaltado_ = plat::clYellow;
  bool escalaLogaritmica_ = false;
  bool escalaLogaritmicaTPS_ = false;
  std::unique_ptr<plat::TPen> penFondoGrilla_;
  std::unique_ptr<plat::TBrush> brushFondoGrilla_;
  std::unique_ptr<plat::TPen> penGrilla_;
  std::unique_ptr<plat::TFont> ejeXFont_;
  std::unique_ptr<plat::TFont> ejeYFont_;
  std::unique_ptr<plat::TFont> tituloFont_;
  QString titulo_;
  QString ejeXTitulo_;
  QString ejeYTitulo_;
  std::vector<std::unique_ptr<ChartSeries>> series_;
  int efectivo_[4] = {};
  bool enableCairoSmooth_ = true;
  int cairoAntiAlias_ = 0;
  std::unique_ptr<plat::TBitmap> chartBitmap_;
  int ballSize_ = 0;
  int lockCount_ = 0;
  int ballRadius_ = 2;
  bool ballEnabled_ = false;
  std::unique_ptr<plat::TPen> ballPen_;
  std::unique_ptr<plat::TBrush> ballBrush_;
  TPunto ballPosition_;
  int digits_ = 4;
  int precision_ = 5;
  plat::TFloatFormat format_ = plat::ffGeneral;
  // Whether a grid drawing has laid out the effective margins yet.
  bool laidOut_ = false;
  chart::SmoothPainterFactory smoothPainterFactory_;
};

// The charts with an off-screen image (TGGraficoXYBMP, TGPlotXY), which also have Lock/Unlock, the
// ball cursor, cairo's antialias mode and a number format of their own for the axis labels.
class OffscreenChart : public ChartCore {
 public:
  using ChartCore::CairoAntiAlias;
  using ChartCore::Digits;
  using ChartCore::Format;
  using ChartCore::Precision;
  using ChartCore::SetCairoAntiAlias;
  using ChartCore::SetDigits;
  using ChartCore::SetFormat;
  using ChartCore::SetPrecision;

  using ChartCore::ChartBitmap;
  using ChartCore::Lock;
  using ChartCore::LockCount;
  using ChartCore::Unlock;

  using ChartCore::BallBrush;
  using ChartCore::BallChanged;
  using ChartCore::BallEnabled;
  using ChartCore::BallPen;
  using ChartCore::BallPosition;
  using ChartCore::BallRadius;
  using ChartCore::BallRefreshPosition;
  using ChartCore::BallSetPosition;
  using ChartCore::BallSize;
  using ChartCore::SetBallRadius;
  using ChartCore::SetBrushBall;
  using ChartCore::SetPenBall;

 protected:
  using ChartCore::ChartCore;
};
