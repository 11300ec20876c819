/*
 * Builds the body shared by the XY charts, answers the notifications of its drawing tools and
 * series with repaint requests, and keeps setters that check their index or range before storing a
 * value and asking for a repaint. Painting follows ChartTraits: either straight onto the control's
 * canvas, or into chartBitmap_, which Paint redraws (grid, then series) and then copies to the
 * control or hands to the ball cursor. Imprimir draws the same picture onto any other canvas and
 * then puts the screen layout and every series' drawing state back. Lock and Unlock count nested
 * batches, and only the last Unlock asks for a repaint.
 */
#include "components/ChartCore.h"

#include <algorithm>

#include "components/SeriesDrawing.h"

using namespace plat;

// The smoothing switch starts from the traits, and the smoothed series are painted through cairo
// unless SetSmoothPainterFactory replaces the factory.
ChartCore::ChartCore(QWidget* owner, const ChartTraits& traits)
    : TGBase(owner),
      traits_(traits),
      enableCairoSmooth_(traits.smoothing),
      smoothPainterFactory_(chart::MakeCairoPainter) {
  SetWidth(400);
  SetHeight(200);
  Font().SetName(QStringLiteral("Tahoma"));
  Font().SetSize(8);
  Font().SetColor(RGBColor(255, 255, 0));

  // Every tool is created here before any handler is attached, so no notification can reach a tool
  // that does not exist yet.
  chartBitmap_ = std::make_unique<TBitmap>();
  penFondoGrilla_ = std::make_unique<TPen>();
  brushFondoGrilla_ = std::make_unique<TBrush>();
  penGrilla_ = std::make_unique<TPen>();
  ejeXFont_ = std::make_unique<TFont>();
  ejeYFont_ = std::make_unique<TFont>();
  tituloFont_ = std::make_unique<TFont>();
  ballPen_ = std::make_unique<TPen>();
  ballBrush_ = std::make_unique<TBrush>();

  penFondoGrilla_->SetColor(clBlack);
  penFondoGrilla_->SetStyle(TPenStyle::psSolid);
  penFondoGrilla_->SetWidth(2);
  brushFondoGrilla_->SetColor(clWhite);
  brushFondoGrilla_->SetStyle(TBrushStyle::bsSolid);
  penGrilla_->SetColor(RGBColor(128, 128, 128));
  penGrilla_->SetStyle(TPenStyle::psDot);
  penGrilla_->SetWidth(1);
  // Both axis fonts are white and the title font is yellow, all Tahoma 8 like the control's own
  // font.
  const TColor fontColors[3] = {clWhite, clWhite, RGBColor(255, 255, 0)};
  TFont* fonts[3] = {ejeXFont_.get(), ejeYFont_.get(), tituloFont_.get()};
  for (int i = 0; i < 3; ++i) {
    fonts[i]->SetName(QStringLiteral("Tahoma"));
    fonts[i]->SetSize(8);
    fonts[i]->SetColor(fontColors[i]);
  }
  // The grid tools and fonts get their handlers only after their defaults are set, so building the
  // control sends no repaint requests.
  auto styleChanged = [this](TObject* sender) { CambioDeEstilo(sender); };
  penFondoGrilla_->OnChange = styleChanged;
  brushFondoGrilla_->OnChange = styleChanged;
  penGrilla_->OnChange = styleChanged;
  for (TFont* font : fonts) font->OnChange = styleChanged;

  // The ball tools are wired before their defaults are set, and the last call computes ballSize_
  // from the final values in any case: pen width 1 and radius 2 give 2*1 + 2*2 = 6 pixels.
  auto ballChanged = [this](TObject* sender) { BallChanged(sender); };
  ballPen_->OnChange = ballChanged;
  ballBrush_->OnChange = ballChanged;
  ballBrush_->SetColor(clBlack);
  ballBrush_->SetStyle(TBrushStyle::bsSolid);
  ballRadius_ = 2;
  ballPen_->SetColor(RGBColor(0, 128, 0));
  ballPen_->SetStyle(TPenStyle::psSolid);
  ballPen_->SetWidth(1);
  BallChanged(nullptr);
}

ChartCore::~ChartCore() = default;

// The series is wired before the move, because `series` is empty once it has been moved into the
// vector.
void ChartCore::AddSeries(std::unique_ptr<ChartSeries> series) {
  WireSeries(*series);
  series_.push_back(std::move(series));
}

// A changed series asks for a repaint; added points take the incremental drawing path.
void ChartCore::WireSeries(ChartSeries& series) {
  series.OnChange = [this](TObject* sender) { CambioEnSerie(sender); };
  series.OnNewPoint = [this](TObject* sender) { DibujarPuntosNuevos(sender); };
}

// Any index outside 0..SeriesCount()-1 gives nullptr.
ChartSeries* ChartCore::SeriesAt(int index) const {
  if (index < 0 || index >= SeriesCount()) return nullptr;
  return series_[std::size_t(index)].get();
}

// The slot is wired again after Assign, so its notifications keep reaching this chart whatever the
// copy brought with it.
void ChartCore::AssignSeries(int index, const ChartSeries& source) {
  ChartSeries* slot = SeriesAt(index);
  if (!slot) return;
  slot->Assign(&source);
  WireSeries(*slot);
}

void ChartCore::SetSmoothPainterFactory(chart::SmoothPainterFactory factory) {
  smoothPainterFactory_ = std::move(factory);
}

// ---------------------------------------------------------------------------------------------
// Setters

void ChartCore::SetMargen(int index, int value) {
  // Indexes outside 0..3 are ignored, and no repaint is asked for.
  if (index < 0 || index > 3) return;
  margen_[index] = value;
  Invalidate();
}

void ChartCore::SetEjeXDivisiones(int divisions) {
  if (escalaLogaritmica_) {
    // The logarithmic axis always spans whole decades, 1 to 4 of them.
    ejeXDivisiones_ = divisions < 20 ? 10 : divisions < 30 ? 20 : divisions < 40 ? 30 : 40;
  } else {
    // On a linear axis the count is clamped, so 0 becomes 1 and 50 becomes 40.
    ejeXDivisiones_ = std::clamp(divisions, 1, 40);
  }
  Invalidate();
}

void ChartCore::SetEjeYDivisiones(int divisions) {
  ejeYDivisiones_ = std::clamp(divisions, 1, 20);
  Invalidate();
}

void ChartCore::SetEjes(int index, double value) {
  switch (index) {
    case 0:
      // A refused end leaves the axis as it was, but the repaint below still runs; these setters
      // never make the two ends equal, and the ball cursor and the hit test divide by their
      // difference.
      if (value != ejeXFin_) ejeXOrigen_ = value;
      break;
    case 1:
      if (value != ejeXOrigen_) ejeXFin_ = value;
      break;
    case 2:
      if (value != ejeYFin_) ejeYOrigen_ = value;
      break;
    case 3:
      if (value != ejeYOrigen_) ejeYFin_ = value;
      break;
    case 4:
      ejeXIniResaltado_ = value;
      break;
    case 5:
      ejeXFinResaltado_ = value;
      break;
    default:
      // An unknown index changes nothing and asks for no repaint.
      return;
  }
  Invalidate();
}

void ChartCore::SetColor(int index, TColor color) {
  // Only index 0 exists, and setting the colour it already has asks for no repaint.
  if (index != 0 || color == colorResaltado_) return;
  colorResaltado_ = color;
  Invalidate();
}

void ChartCore::SetHabilitado(int index, bool value) {
  // Indexes 6 and 9 exclude each other: setting either one clears the TPS switch or the
  // logarithmic switch. Both then pass the current division count through SetEjeXDivisiones again,
  // which snaps it and asks for a repaint; turning on the logarithmic scale with 15 divisions
  // gives 10. Indexes 8 and 9 do nothing on a chart whose traits lack them.
  if (index >= 0 && index <= 5) {
    flags_[index] = value;
    Invalidate();
  } else if (index == 6) {
    escalaLogaritmica_ = value;
    escalaLogaritmicaTPS_ = false;
    SetEjeXDivisiones(ejeXDivisiones_);
  } else if (index == 7) {
    enableCairoSmooth_ = value;
    Invalidate();
  } else if (index == 8 && traits_.ball) {
    // Setting the state it already has does nothing; otherwise ballSize_ is recomputed before the
    // repaint.
    if (value == ballEnabled_) return;
    ballEnabled_ = value;
    BallChanged(this);
    Invalidate();
  } else if (index == 9 && traits_.tps) {
    escalaLogaritmica_ = false;
    escalaLogaritmicaTPS_ = value;
    SetEjeXDivisiones(ejeXDivisiones_);
  }
}

void ChartCore::SetPenFondoGrilla(const TPen& pen) {
  // The repaint comes from the tool's OnChange, which the constructor wired to CambioDeEstilo; the
  // same holds for the two setters below and for SetFont.
  penFondoGrilla_->Assign(&pen);
}

void ChartCore::SetBrushFondoGrilla(const TBrush& brush) {
  brushFondoGrilla_->Assign(&brush);
}

void ChartCore::SetPenGrilla(const TPen& pen) {
  penGrilla_->Assign(&pen);
}

void ChartCore::SetFont(int index, const TFont& font) {
  TFont* fonts[3] = {ejeXFont_.get(), ejeYFont_.get(), tituloFont_.get()};
  // Indexes outside 0..2 are ignored.
  if (index < 0 || index > 2) return;
  fonts[index]->Assign(&font);
}

void ChartCore::SetTitulo(int index, const QString& text) {
  // The text order is title first, then X, then Y, unlike the font order in SetFont.
  QString* texts[3] = {&titulo_, &ejeXTitulo_, &ejeYTitulo_};
  if (index < 0 || index > 2) return;
  *texts[index] = text;
  Invalidate();
}

void ChartCore::SetCairoAntiAlias(int mode) {
  // Modes outside 0..3 are ignored and leave the current mode in place.
  if (mode < 0 || mode > 3) return;
  cairoAntiAlias_ = mode;
  Invalidate();
}

void ChartCore::SetFormat(TFloatFormat format) {
  format_ = format;
  Invalidate();
}

void ChartCore::SetPrecision(int precision) {
  precision_ = precision;
  Invalidate();
}

void ChartCore::SetDigits(int digits) {
  digits_ = digits;
  Invalidate();
}

void ChartCore::Lock() {
  // Locks nest, and each one needs its own Unlock.
  ++lockCount_;
}

void ChartCore::Unlock() {
  // An Unlock with no matching Lock is ignored. Only the Unlock that brings the count to 0 asks
  // for a repaint: Lock, Lock, Unlock leaves 1 and no repaint; the next Unlock leaves 0 and
  // repaints.
  if (lockCount_ == 0) return;
  if (--lockCount_ == 0) Invalidate();
}

double ChartCore::GetTPSXFromX(double x) const {
  // Both conversions use the current X axis ends.
  return chart::TpsXFromX(x, ejeXOrigen_, ejeXFin_);
}

double ChartCore::GetXFromTPSX(double x) const {
  return chart::XFromTpsX(x, ejeXOrigen_, ejeXFin_);
}

chart::XScale ChartCore::CurrentXScale() const {
  chart::XScale scale{ejeXOrigen_, ejeXFin_, ejeXDivisiones_, chart::XScaleKind::Linear};
  // TPS takes precedence over logarithmic, but only on charts with the tps trait. The setters keep
  // the two switches exclusive, yet AssignChart copies both switches as they are.
  if (traits_.tps && escalaLogaritmicaTPS_) {
    scale.kind = chart::XScaleKind::Tps;
  } else if (escalaLogaritmica_) {
    scale.kind = chart::XScaleKind::Logarithmic;
  }
  return scale;
}

// ---------------------------------------------------------------------------------------------
// Notifications

void ChartCore::CambioDeEstilo(TObject*) {
  Invalidate();
}

void ChartCore::CambioEnSerie(TObject*) {
  // While the chart is locked, series changes wait for Unlock's repaint, unless the traits say
  // series act while locked.
  if (traits_.seriesActWhileLocked || lockCount_ == 0) Invalidate();
}

void ChartCore::DibujarPuntosNuevos(TObject*) {
  // Until a grid drawing has laid out the plot there is nowhere to put the points; the first
  // Paint draws them all.
  if (!laidOut_) return;
  const TRect rect{0, 0, Width(), Height()};
  // Charts without an off-screen image draw the new points straight onto the control and never
  // look at the lock count.
  if (!traits_.offscreen) {
    ImprimirGraficas(Canvas(), rect, false, 1.0, 1.0);
    return;
  }
  if (!traits_.seriesActWhileLocked && lockCount_ > 0) return;
  // The bitmap has no size until the first off-screen Paint. The new points go into the image
  // only; they are not copied to the control here.
  if (chartBitmap_->Width() <= 0 || chartBitmap_->Height() <= 0) return;
  ImprimirGraficas(chartBitmap_->Canvas(), rect, false, 1.0, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Painting and printing

void ChartCore::Paint() {
  const TRect rect{0, 0, Width(), Height()};
  // Charts without an off-screen image draw the grid and then the series straight onto the
  // control's canvas on every Paint.
  if (!traits_.offscreen) {
    TCanvas& canvas = Canvas();
    canvas.Lock();
    ImprimirGrilla(canvas, rect, false, 1.0, 1.0);
    ImprimirGraficas(canvas, rect, false, 1.0, 1.0);
    canvas.Unlock();
    return;
  }
  // While the chart is locked, Paint leaves the control as it is; the last Unlock asks for a
  // repaint that draws everything.
  if (lockCount_ > 0) return;
  // The image is resized only when the control's size has changed, so an unchanged size keeps the
  // same bitmap.
  if (chartBitmap_->Width() != Width() || chartBitmap_->Height() != Height())
    chartBitmap_->SetSize(Width(), Height());
  // The grid comes first because it lays out the margins and resets every series' drawn count to
  // 0, so the series that follow are drawn from their first point.
  ImprimirGrilla(chartBitmap_->Canvas(), rect, false, 1.0, 1.0);
  ImprimirGraficas(chartBitmap_->Canvas(), rect, false, 1.0, 1.0);
  // The ball path copies the image to the control itself before it draws the ball, so the plain
  // copy below is not needed.
  if (ballEnabled_) {
    BallRefreshPosition();
    return;
  }
  TCanvas& canvas = Canvas();
  canvas.Lock();
  canvas.CopyRect(rect, chartBitmap_->Canvas(), rect);
  canvas.Unlock();
}

void ChartCore::Imprimir(TCanvas& canvas, const TRect& rect, bool monochrome, double fontScale,
                         double penScale) {
  // One series' drawn count and its two inside flags, as they stood before printing.
  struct DrawingState {
    int drawn;
    bool estaba;
    bool estoy;
  };
  // The target canvas's own resolution and rectangle overwrite the effective margins, and the
  // drawing moves each series' counts forward, so all of this is saved first.
  int savedMargins[4];
  std::copy(std::begin(efectivo_), std::end(efectivo_), savedMargins);
  bool savedLaidOut = laidOut_;
  std::vector<DrawingState> savedStates;
  for (const auto& series : series_)
    savedStates.push_back(
        {series->CantidadPuntosDibujados(), series->EstabaAdentro(), series->EstoyAdentro()});

  ImprimirGrilla(canvas, rect, monochrome, fontScale, penScale);
  ImprimirGraficas(canvas, rect, monochrome, fontScale, penScale);

  // Putting the state back keeps the hit test, the ball and the incremental drawing working in
  // screen pixels. savedStates is read in slot order, which assumes no series is added during the
  // print.
  std::copy(std::begin(savedMargins), std::end(savedMargins), efectivo_);
  laidOut_ = savedLaidOut;
  for (std::size_t i = 0; i < series_.size(); ++i) {
    series_[i]->SetCantidadPuntosDibujados(savedStates[i].drawn);
    series_[i]->SetEstabaAdentro(savedStates[i].estaba);
    series_[i]->SetEstoyAdentro(savedStates[i].estoy);
  }
}

void ChartCore::AssignChart(const ChartCore& source) {
  TGBase::Assign(&source);
  // Only the slots that both charts have are copied: a chart with 3 series gets its first 2 from a
  // source that has 2.
  for (int i = 0; i < SeriesCount() && i < source.SeriesCount(); ++i) AssignSeries(i, *source.SeriesAt(i));
  format_ = source.format_;
  digits_ = source.digits_;
  precision_ = source.precision_;
  std::copy(std::begin(source.margen_), std::end(source.margen_), margen_);
  ejeXDivisiones_ = source.ejeXDivisiones_;
  ejeYDivisiones_ = source.ejeYDivisiones_;
  titulo_ = source.titulo_;
  ejeXTitulo_ = source.ejeXTitulo_;
  ejeYTitulo_ = source.ejeYTitulo_;
  ejeXOrigen_ = source.ejeXOrigen_;
  ejeXFin_ = source.ejeXFin_;
  ejeYOrigen_ = source.ejeYOrigen_;
  ejeYFin_ = source.ejeYFin_;
  ejeXIniResaltado_ = source.ejeXIniResaltado_;
  ejeXFinResaltado_ = source.ejeXFinResaltado_;
  colorResaltado_ = source.colorResaltado_;
  std::copy(std::begin(source.flags_), std::end(source.flags_), flags_);
  escalaLogaritmica_ = source.escalaLogaritmica_;
  escalaLogaritmicaTPS_ = source.escalaLogaritmicaTPS_;
  // Lock count, ball settings, cairo antialias mode and traits are not copied; the smoothing
  // switch is copied only on charts where it takes effect.
  if (traits_.smoothing) enableCairoSmooth_ = source.enableCairoSmooth_;
  penFondoGrilla_->Assign(source.penFondoGrilla_.get());
  brushFondoGrilla_->Assign(source.brushFondoGrilla_.get());
  penGrilla_->Assign(source.penGrilla_.get());
  ejeXFont_->Assign(source.ejeXFont_.get());
  ejeYFont_->Assign(source.ejeYFont_.get());
  tituloFont_->Assign(source.tituloFont_.get());
  Font().Assign(&source.Font());
  // Paint is called directly rather than through Invalidate, so the copy is drawn at once, unless
  // an off-screen chart is locked.
  Paint();
}
