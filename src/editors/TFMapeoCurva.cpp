/*
 * Builds and runs the substitution-curve window: two charts, one per curve, each with a value box,
 * an Interpolate button and an up-down, all wired through one CurveChart per side so the same
 * handlers serve both. The curves come from the record read out of the session (RecordToCurves
 * splits it into the load and speed halves). Every edit ends in EditDone, which packs both curves
 * back into the record and writes it to the session at once. The pointer reaches the charts
 * through eventFilter, which turns press, move and release into hover, drag and click. While the
 * link is on line, each tick reads the engine speed and manifold pressure, finds their place on
 * the axes, and moves the balls and the total; the first on-line tick reloads the curves and
 * retakes the snapshot.
 */
#include "editors/TFMapeoCurva.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "components/TGGraficoXYBMP.h"
#include "components/ThermometerBar.h"
#include "components/spSkinGEdit.h"
#include "editors/CurveSpinEdit.h"
#include "editors/CurveUpDown.h"
#include "link/LiveWords.h"
#include "session/ConfigItems.h"
#include "session/MainWindowAccess.h"

// Set by the constructor; the destructor clears it only if it still points at this window.
TFMapeoCurva* FMapeoCurva = nullptr;

namespace {

// The height SetupCurveWindow asks for; the width is the larger of the current and the hinted one.
constexpr int kWindowHeight = 592;
constexpr int kUpDownEnd = 16;   // one past the last point: nothing selected
constexpr int kAxesMapType = 2;  // the axes the window starts with
// Smallest change of the live curve value, in the y units of the chart, that moves a ball; see
// MoveBall.
constexpr double kBallStepY = 1.0;
// The step of the value box's up and down buttons, and also its single step.
constexpr double kSpinIncrement = 1.0;

// Every read and write of the record goes through the main window's session.
EcuSession& Session() {
  return FMain->Session;
}

// Drops alpha: only red, green and blue reach the chart colour.
plat::TColor ColourOf(const QColor& colour) {
  return plat::RGBColor(std::uint8_t(colour.red()), std::uint8_t(colour.green()),
                        std::uint8_t(colour.blue()));
}

// Stores the selection's x band in chart slots 4 and 5, and enables slot 5 only while something is
// selected.
void SetBand(TGGraficoXYBMP& chart, std::pair<double, double> band, bool on) {
  chart.SetEjes(4, band.first);
  chart.SetEjes(5, band.second);
  chart.SetHabilitado(5, on);
}

}  // namespace

TFMapeoCurva::TFMapeoCurva(QWidget* parent) : MapRecordPage("FMapeoCurva", "Ajuste de Sustitución", parent) {
  FMapeoCurva = this;
  // The two charts differ only in these four settings. The load chart picks the point nearest in
  // x, takes a y tolerance of 5 % of its y span, keeps the value box still while dragging and
  // moves its ball on 0.005 bar. The speed chart keeps CurveChart's defaults.
  Map.hitRule = CurveHitRule::NearestInX;
  Map.yToleranceShare = 0.05;
  Map.dragShowsMean = false;
  Map.ballStepX = 0.005;

  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  layout->addLayout(body, 1);
  auto* panels = new QVBoxLayout;
  body->addLayout(panels, 1);
  // The MAP panel on top, the engine-speed panel under it; built in that order, so that Tab goes
  // through them as they are read.
  BuildChart(Map, "SK_VS_MAP", "GC_MAP", "SE_VS_MAP", "BT_INTERPOLATE_MAP", "UD_MAP_PREV_NEXT",
             "[%] Sustitución de Combustible vs MAP");
  BuildChart(Rpm, "SK_VS_RPM", "GC_RPM", "SE_VS_RPM", "BT_INTERPOLATE_RPM", "UD_RPM_PREV_NEXT",
             "[%] Sustitución de Combustible vs RPM");
  panels->addWidget(Map.panel);
  panels->addWidget(Rpm.panel);
  Rpm.chart->SetTitulo(1, "RPM x 1000");
  Map.chart->SetTitulo(2, "Combustible [%]");
  Map.chart->SetHabilitado(3, true);
  Map.chart->Serie(0)->Pen().SetColor(plat::clRed);

  GB_TOTAL = new QGroupBox("[%] Total", this);
  GB_TOTAL->setObjectName("GB_TOTAL");
  auto* total = new QVBoxLayout(GB_TOTAL);
  GE_TOTAL = new TspSkinGEdit(GB_TOTAL);
  GE_TOTAL->setObjectName("GE_TOTAL");
  GE_TOTAL->SetReadOnly(true);
  GE_TOTAL->setFocusPolicy(Qt::NoFocus);
  GE_TOTAL->setAlignment(Qt::AlignCenter);
  GE_TOTAL->SetFormato(plat::ffFixed);
  GE_TOTAL->SetPrecision(4);
  GE_TOTAL->SetDigitos(2);
  GE_TOTAL->setFixedWidth(90);
  QFont font = GE_TOTAL->font();
  font.setPointSize(12);
  GE_TOTAL->setFont(font);
  SG_TOTAL = new ThermometerBar(GB_TOTAL);
  SG_TOTAL->setObjectName("SG_TOTAL");
  SG_TOTAL->SetVertical(true);
  SG_TOTAL->SetIndicatorColor(plat::clMaroon);
  SG_TOTAL->setMinimumSize(90, 300);
  total->addWidget(GE_TOTAL, 0, Qt::AlignHCenter);
  total->addWidget(SG_TOTAL, 1);
  body->addWidget(GB_TOTAL);

  SBResetMapa = AddButton("SBResetMapa", "Valores por Defecto");
  SBRestaurar = AddButton("SBRestaurar", "Descartar Cambios");
  connect(SBResetMapa, &QPushButton::clicked, this, &TFMapeoCurva::SBResetMapaClick);
  connect(SBRestaurar, &QPushButton::clicked, this, &TFMapeoCurva::SBRestaurarClick);
  AddOkCancel(layout, {SBResetMapa, SBRestaurar});

  // Window size, axes, and an empty total with the balls hidden; the curves themselves are loaded
  // on activation.
  SetupCurveWindow();
  SetupCurveAxes();
  DisableCurves();
}

TFMapeoCurva::~TFMapeoCurva() {
  if (FMapeoCurva == this) FMapeoCurva = nullptr;
}

void TFMapeoCurva::BuildChart(CurveChart& side, const char* panelName, const char* chartName,
                              const char* spinName, const char* interpolateName, const char* upDownName,
                              const char* seriesTitle) {
  side.panel = new QFrame(this);
  side.panel->setObjectName(panelName);
  auto* row = new QHBoxLayout(side.panel);
  row->setContentsMargins(4, 4, 4, 4);

  TGGraficoXYBMP& chart = *(side.chart = new TGGraficoXYBMP(side.panel));
  chart.setObjectName(chartName);
  chart.setMinimumSize(560, 240);
  chart.setMouseTracking(true);
  // Mouse tracking reports moves with no button pressed, so hovering works; the filter routes them
  // to eventFilter.
  chart.installEventFilter(this);
  // The window's colours, as its skin gives them: frame, control and plot in the button face,
  // axis and title texts in the button text colour.
  const QPalette palette = QApplication::palette();
  const plat::TColor face = ColourOf(palette.color(QPalette::Button));
  const plat::TColor text = ColourOf(palette.color(QPalette::ButtonText));
  chart.SetColor(face);
  chart.SetBorderEnabled(true);
  chart.SetBorderColor(face);
  chart.BrushFondoGrilla().SetColor(face);
  chart.EjeXFont().SetColor(text);
  chart.EjeYFont().SetColor(text);
  chart.TituloFont().SetColor(text);
  chart.SetHabilitado(0, true);
  chart.SetHabilitado(1, true);
  chart.SetHabilitado(2, true);
  chart.SetHabilitado(7, true);
  chart.SetEjeYDivisiones(10);
  chart.SetColor(0, plat::RGBColor(255, 255, 180));
  chart.SetBallRadius(5);
  plat::TPen ballPen;
  ballPen.Assign(&chart.BallPen());
  ballPen.SetColor(plat::clGray);
  ballPen.SetStyle(plat::TPenStyle::psDot);
  chart.SetPenBall(ballPen);
  TGSerie& serie = *chart.Serie(0);
  serie.SetTitulo(QString::fromUtf8(seriesTitle));
  serie.Pen().SetWidth(3);
  serie.SetRadioMarca(3);
  serie.SetHabilitacion(2, true);
  serie.SetHabilitacion(3, true);
  serie.SetHabilitacion(4, true);
  serie.SetHabilitacion(5, true);
  row->addWidget(side.chart, 1);

  auto* tools = new QVBoxLayout;
  side.spinEdit = new CurveSpinEdit(side.panel);
  side.spinEdit->setObjectName(spinName);
  side.spinEdit->setAccessibleName(QString::fromUtf8(seriesTitle));
  side.interpolate = AddButton(interpolateName, "Interpolar");
  side.upDown = new CurveUpDown(side.panel);
  side.upDown->setObjectName(upDownName);
  tools->addStretch();
  tools->addWidget(side.spinEdit);
  tools->addWidget(side.interpolate);
  tools->addWidget(side.upDown, 0, Qt::AlignHCenter);
  tools->addStretch();
  row->addLayout(tools);

  // The lambdas capture the address of Rpm or Map, members of this window, so they stay valid as
  // long as the window and its controls do.
  CurveChart* which = &side;
  connect(side.interpolate, &QPushButton::clicked, this, [this, which] { InterpolateSelection(*which); });
  side.upDown->OnChange = [this, which] { WalkTo(*which); };
  side.spinEdit->OnUpButtonClick = [this, which] {
    StepSelection(*which, kSpinIncrement);
    ShowSelectionMean(*which);
  };
  side.spinEdit->OnDownButtonClick = [this, which] {
    StepSelection(*which, -kSpinIncrement);
    ShowSelectionMean(*which);
  };
  // Left and right move the up-down one step; its OnChange then reselects through WalkTo.
  side.spinEdit->OnLeftKey = [which] {
    if (which->upDown->Position() >= 0) which->upDown->SetPosition(which->upDown->Position() - 1);
  };
  side.spinEdit->OnRightKey = [which] {
    if (which->upDown->Position() < kUpDownEnd) which->upDown->SetPosition(which->upDown->Position() + 1);
  };
  // Enter hands the typed value to SetSelectionValue, which also writes the record.
  side.spinEdit->OnEnterKey = [this, which] { SetSelectionValue(*which, which->spinEdit->TypedValue()); };
}

void TFMapeoCurva::SetupCurveWindow() {
  setWindowTitle(QString::fromUtf8("Ajuste de Sustitución"));
  GB_TOTAL->setTitle("[%] Total");
  Rpm.panel->setVisible(true);
  Map.panel->setVisible(true);
  // The design's height, within a small or scaled screen (the charts then give up some of theirs).
  const QSize before = size();
  // On a screen shorter than 592 pixels SizeWithinScreen gives a smaller size, and only a real
  // change of size moves the window.
  plat::SizeWithinScreen(*this, QSize(std::max(width(), sizeHint().width()), kWindowHeight));
  if (size() != before) PlaceAfterResize();
  Rpm.chart->Serie(0)->SetDigits(0);
  Map.chart->Serie(0)->SetDigits(0);
}

void TFMapeoCurva::SetupCurveAxes() {
  // The start-up axes of map type 2; ReloadCurves replaces them with those of the working
  // configuration's map type.
  GetMapAxes(CurveAxes, kAxesMapType);
  // The axis search reads the live speed and load through these pointers, so TrackLiveCurvePoint
  // must store liveRpm_ and liveLoad_ before it asks for a value.
  CurveAxes.currentRpm = &liveRpm_;
  CurveAxes.currentLoad = &liveLoad_;
  Rpm.chart->Serie(0)->SetPuntos(Rpm.curve.points);
  Map.chart->Serie(0)->SetPuntos(Map.curve.points);
  for (CurveChart* side : {&Rpm, &Map}) {
    // Positions 0 to 15 name points; 16 selects nothing.
    side->upDown->SetRange(0, kUpDownEnd);
    side->chart->SetEjes(2, kCurveMinimum);
    side->chart->SetEjes(3, kCurveMaximum);
    side->chart->Serie(0)->SetEjeY(0, kCurveMinimum);
    side->chart->Serie(0)->SetEjeY(1, kCurveMaximum);
    side->spinEdit->setRange(kCurveMinimum, kCurveMaximum);
    side->spinEdit->setSingleStep(kSpinIncrement);
  }
  SG_TOTAL->SetRange(0, 100);
  SG_TOTAL->SetMajorTickStep(20);
}

void TFMapeoCurva::FormActivate() {
  // Without this, a hover or drag left from the last time the window was shown would carry over.
  for (CurveChart* side : {&Rpm, &Map}) {
    side->hovered = -1;
    side->dragged = -1;
  }
  SetupCurveWindow();
  SetupCurveAxes();
  Rpm.curve.ClearSelection();
  Map.curve.ClearSelection();
  ReloadCurves();
  // Descartar Cambios returns to the curves as they are at this moment.
  TakeCurveSnapshot();
  HighlightSelection(Rpm);
  HighlightSelection(Map);
  Timer1->start();
}

// --- the record and the curves

void TFMapeoCurva::ReloadCurves() {
  // The axes follow the map type in the working configuration, so a changed type relabels both
  // charts on the next reload.
  GetMapAxes(CurveAxes, Session().WorkingCnf()[kCnfMapType]);
  RebuildCurves();
}

void TFMapeoCurva::RebuildCurves() {
  // Read fresh from the session; earlier edits are already there, since EditDone writes each one.
  CurveRecord = ReadSubstitutionCurves(Session());
  RecordToCurves();
  BuildRpmCurve();
  BuildMapCurve();
  ShowSelectionMean(Rpm);
  ShowSelectionMean(Map);
}

void TFMapeoCurva::RecordToCurves() {
  // Record layout: bytes 0 to 15 are the load curve and 16 to 31 the speed curve; each backup is
  // set to the same y values.
  for (int i = 0; i < kCurvePoints; ++i) {
    Map.curve.points[i].y = CurveValueOfByte(CurveRecord[i]);
    Rpm.curve.points[i].y = CurveValueOfByte(CurveRecord[kCurvePoints + i]);
    Map.curve.backup[i].y = Map.curve.points[i].y;
    Rpm.curve.backup[i].y = Rpm.curve.points[i].y;
  }
}

void TFMapeoCurva::CurvesToRecord() {
  for (int i = 0; i < kCurvePoints; ++i) {
    CurveRecord[i] = ByteOfCurveValue(Map.curve.points[i].y);
    CurveRecord[kCurvePoints + i] = ByteOfCurveValue(Rpm.curve.points[i].y);
  }
  WriteSubstitutionCurves(Session(), CurveRecord);
}

void TFMapeoCurva::BuildRpmCurve() {
  TGGraficoXYBMP& chart = *Rpm.chart;
  chart.Lock();
  chart.Serie(0)->LimpiarSerie();
  chart.SetEjes(0, 0);
  // The x axis is in thousands of rpm, as the live speed is in MoveBall: a limit of 8000 gives an
  // axis from 0 to 8.
  chart.SetEjes(1, CurveAxes.rpmLimit * 0.001);
  chart.SetEjeXDivisiones(CurveAxes.rpmDivisions);
  for (int i = 0; i < kCurvePoints; ++i) {
    Rpm.curve.points[i].x = (*CurveAxes.rpmAxis)[i] * 0.001;
    Rpm.curve.backup[i].x = Rpm.curve.points[i].x;
    chart.Serie(0)->AgregarPunto(Rpm.curve.points[i]);
  }
  chart.Unlock();
}

void TFMapeoCurva::BuildMapCurve() {
  TGGraficoXYBMP& chart = *Map.chart;
  chart.Lock();
  chart.Serie(0)->LimpiarSerie();
  chart.SetTitulo(1, "MAP [BAR]");
  chart.SetEjes(0, 0);
  // The axis limit is scaled by 0.001, as the live load in mbar is; the points take loadAxisBar as
  // it stands.
  chart.SetEjes(1, CurveAxes.loadLimit * 0.001);
  chart.SetEjeXDivisiones(CurveAxes.loadDivisions);
  chart.Serie(0)->Pen().SetColor(plat::clRed);
  chart.SetHabilitado(6, true);
  chart.SetHabilitado(9, true);
  for (int i = 0; i < kCurvePoints; ++i) {
    Map.curve.points[i].x = (*CurveAxes.loadAxisBar)[i];
    Map.curve.backup[i].x = Map.curve.points[i].x;
    chart.Serie(0)->AgregarPunto(Map.curve.points[i]);
  }
  chart.Unlock();
}

void TFMapeoCurva::EditDone(CurveChart& side) {
  CurvesToRecord();
  side.chart->Invalidate();
}

// --- the pointer

bool TFMapeoCurva::eventFilter(QObject* watched, QEvent* event) {
  // Only the two charts are handled here; every other watched object goes to the base filter.
  CurveChart* side = watched == Rpm.chart ? &Rpm : watched == Map.chart ? &Map : nullptr;
  if (!side) return MapRecordPage::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove: {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      ChartMouseMove(*side, at.x(), at.y());
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Only the left button presses; other buttons are passed on.
      if (mouse->button() != Qt::LeftButton) return false;
      const QPoint at = mouse->position().toPoint();
      // pressed marks that this chart saw the press, so a release whose press came from elsewhere
      // is no click.
      side->pressed = true;
      ChartMouseDown(*side, at.x(), at.y());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
      // A release always ends a drag, even when the press came from elsewhere.
      side->dragged = -1;
      if (side->pressed) {
        side->pressed = false;
        ChartClick(*side);
      }
      return true;
    }
    default:
      return MapRecordPage::eventFilter(watched, event);
  }
}

int TFMapeoCurva::HitTest(const CurveChart& side) const {
  const TGGraficoXYBMP& chart = *side.chart;
  const TGSerie& serie = *chart.Serie(0);
  // The tolerances scale with the axes: on a 0 to 8 speed axis the x tolerance is 8 / 32 = 0.25,
  // and the speed chart's share of 0.1 on a y span of 100 gives 10.
  const double xTolerance = (chart.EjeXFin() - chart.EjeXOrigen()) / 32;
  const double yTolerance = side.yToleranceShare * (serie.EjeYFin() - serie.EjeYOrigen());
  return HitTestCurve(side.curve.points, side.pointer, xTolerance, yTolerance, side.hitRule);
}

void TFMapeoCurva::ChartMouseMove(CurveChart& side, int x, int y) {
  // Converts pixels to chart values; outside the plot nothing is hovered.
  side.pointerInside = side.chart->ObtenerPuntoClick(x, y, &side.pointer);
  if (!side.pointerInside) {
    side.hovered = -1;
    return;
  }
  if (side.dragged < 0) {
    side.hovered = HitTest(side);
    return;
  }
  // During a drag the selection moves. clickKeeps goes false, so the release no longer selects the
  // hovered point, only keeps it if it already was.
  DragSelection(side);
  side.clickKeeps = false;
}

void TFMapeoCurva::ChartMouseDown(CurveChart& side, int x, int y) {
  // The pointer as pressed, in case no move reported it first.
  ChartMouseMove(side, x, y);
  // A second press during a drag, or a press beside every point, changes nothing.
  if (side.dragged >= 0 || side.hovered < 0) return;
  side.dragged = side.hovered;
  side.dragStart = side.pointer;
  // dragStart and the curve's backup are both taken at the press, and Drag then gets the total
  // offset from dragStart.
  side.curve.TakeBackup();
  side.clickKeeps = true;
  // The press adds the point to the selection; points selected before stay selected.
  side.curve.selected[side.dragged] = true;
  HighlightSelection(side);
  ShowSelectionMean(side);
}

void TFMapeoCurva::ChartClick(CurveChart& side) {
  // A click on a point keeps it selected; a click beside every point, or outside the plot, clears
  // the whole selection.
  if (side.pointerInside && side.hovered >= 0 && side.hovered < kCurvePoints)
    side.curve.selected[side.hovered] = side.curve.selected[side.hovered] || side.clickKeeps;
  else
    side.curve.ClearSelection();
  HighlightSelection(side);
  ShowSelectionMean(side);
}

// --- the edits

void TFMapeoCurva::DragSelection(CurveChart& side) {
  // The offset is in the chart's y units and measured from the press, not from the last move: a
  // pointer at 43 after a press at 40 passes 3.
  side.curve.Drag(side.pointer.y - side.dragStart.y);
  if (side.dragShowsMean) ShowSelectionMean(side);
  EditDone(side);
}

void TFMapeoCurva::StepSelection(CurveChart& side, double step) {
  side.curve.Step(step);
  EditDone(side);
}

void TFMapeoCurva::SetSelectionValue(CurveChart& side, double value) {
  side.curve.SetValue(value);
  // The box shows the value clamped to the curve range, so a value typed above kCurveMaximum shows
  // as kCurveMaximum.
  side.spinEdit->ShowValue(std::clamp(value, kCurveMinimum, kCurveMaximum));
  EditDone(side);
}

void TFMapeoCurva::InterpolateSelection(CurveChart& side) {
  // Nothing is written when Interpolate reports no change.
  if (side.curve.Interpolate()) EditDone(side);
}

void TFMapeoCurva::WalkTo(CurveChart& side) {
  // Any up-down move replaces the selection with the one point it names; position kUpDownEnd
  // leaves nothing selected.
  side.curve.ClearSelection();
  const int position = side.upDown->Position();
  if (position < 0 || position >= kCurvePoints) return;
  side.curve.TakeBackup();
  side.curve.selected[position] = true;
  ShowSelectionMean(side);
  HighlightSelection(side);
}

void TFMapeoCurva::HighlightSelection(CurveChart& side) {
  TGGraficoXYBMP& chart = *side.chart;
  const SubstitutionCurve& curve = side.curve;
  SetBand(chart, curve.Band(chart.EjeXOrigen(), chart.EjeXFin()), curve.AnySelected());
  if (!curve.AnySelected()) return;
  // The walk follows the selection; moving it reduces the selection to that one point.
  const int position = side.upDown->Position();
  // With points 3 to 6 selected and the up-down at 9, the up-down moves to 6.
  if (position < curve.FirstSelected())
    side.upDown->SetPosition(curve.FirstSelected());
  else if (position > curve.LastSelected())
    side.upDown->SetPosition(curve.LastSelected());
}

void TFMapeoCurva::ShowSelectionMean(CurveChart& side) {
  if (!side.curve.AnySelected()) {
    // With nothing selected the box shows 0 and is disabled, so nothing typed can reach an empty
    // selection.
    side.spinEdit->ShowValue(0);
    side.spinEdit->setEnabled(false);
    return;
  }
  side.spinEdit->setEnabled(true);
  side.spinEdit->ShowValue(side.curve.Mean());
  // Focus moves only in the active window, so a reload does not pull focus from another window.
  if (isActiveWindow()) side.spinEdit->setFocus();
}

void TFMapeoCurva::SBResetMapaClick() {
  // The reset values are written and reloaded, but the snapshot is kept, so Descartar Cambios
  // still returns to the curves from before the reset.
  CurveRecord = ResetSubstitutionCurves(Session());
  WriteSubstitutionCurves(Session(), CurveRecord);
  ReloadCurves();
}

void TFMapeoCurva::SBRestaurarClick() {
  // The snapshot goes straight to the session; the edits made since then are gone from it at once.
  CurveRecord = CurveSnapshot;
  WriteSubstitutionCurves(Session(), CurveRecord);
  ReloadCurves();
}

// --- live

namespace {

double CurveValueAt(const CurvePoints& points, int segment, int fraction) {
  // Positions before the first axis point take the first value and those at or past the last
  // segment take the last; in between, the two neighbouring points are interpolated by fraction.
  if (segment < 0) return points[0].y;
  if (segment >= kCurvePoints - 1) return points[kCurvePoints - 1].y;
  return InterpolateAxis(points[segment].y, points[segment + 1].y, fraction);
}

}  // namespace

double TFMapeoCurva::CurveValueAtRpm() {
  FindAxisSegment(CurveAxes);
  return CurveValueAt(Rpm.curve.points, CurveAxes.rpmSegment, CurveAxes.rpmFraction);
}

double TFMapeoCurva::CurveValueAtLoad() {
  FindLoadAxisSegment(CurveAxes);
  return CurveValueAt(Map.curve.points, CurveAxes.loadSegment, CurveAxes.loadFraction);
}

void TFMapeoCurva::MoveBall(CurveChart& side, TPunto live) {
  // Small moves are ignored: on the speed chart (ballStepX 0.1), a live speed going from 2.00 to
  // 2.05 with the value changing by 1 or less leaves the ball where it is.
  if (std::abs(live.x - side.lastBall.x) <= side.ballStepX &&
      std::abs(live.y - side.lastBall.y) <= kBallStepY)
    return;
  side.chart->BallSetPosition(live);
  side.lastBall = live;
}

void TFMapeoCurva::TrackLiveCurvePoint() {
  // Stored before the lookups, which read them through CurveAxes' pointers.
  liveRpm_ = WindowLink().GetVidWord(kVidEngineSpeed);
  liveLoad_ = WindowLink().GetVidWord(kVidManifoldPressure);
  const double a = CurveValueAtRpm();
  // Each ball sits at the live x (speed in thousands, load in bar from mbar) and at the curve's
  // value there.
  MoveBall(Rpm, {liveRpm_ * 0.001, a});
  const double b = CurveValueAtLoad();
  MoveBall(Map, {liveLoad_ * 0.001, b});
  // The total is the smaller of the two values: 60 from speed and 45 from load show 45.
  const double total = b < a ? b : a;
  SG_TOTAL->SetPosition(total);
  GE_TOTAL->SetVariable(total);
  // The balls are switched on only the first time.
  if (!BallsShown) {
    Rpm.chart->SetHabilitado(8, true);
    Map.chart->SetHabilitado(8, true);
    BallsShown = true;
  }
}

void TFMapeoCurva::DisableCurves() {
  // An empty text, not zero, while no live value is there.
  GE_TOTAL->SetVariable(u"");
  SG_TOTAL->SetPosition(0);
  if (!BallsShown) return;
  Rpm.chart->SetHabilitado(8, false);
  Map.chart->SetHabilitado(8, false);
  BallsShown = false;
}

void TFMapeoCurva::LinkOffLine() {
  // Only a link that had been on line clears the display.
  if (OnlineSeen) DisableCurves();
  OnlineSeen = false;
}

void TFMapeoCurva::LinkConnecting() {
  // Connecting also forgets the on-line state, so the next on-line tick reloads.
  OnlineSeen = false;
}

void TFMapeoCurva::LinkOnLine() {
  // The first on-line tick after a connect or a drop reloads the curves and retakes the snapshot;
  // later ticks only track the live point.
  if (!OnlineSeen) {
    OnlineSeen = true;
    ReloadCurves();
    TakeCurveSnapshot();
  }
  TrackLiveCurvePoint();
}
