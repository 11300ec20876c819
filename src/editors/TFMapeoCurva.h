#pragma once
// The substitution-curve editor: how many percent of the fuel are substituted as a function of the
// manifold pressure (16 load-axis points) and of the engine speed (16 engine-speed points), the
// SubstitutionCurves record of map page 1. Each curve lies on its own chart; points are picked and
// dragged with the mouse, stepped or set with the value box, walked with the up-down, or laid on a
// straight line. Every edit is stored in the session at once; "Descartar Cambios" goes back to the
// curves of the last activation or link-up, and Cancel restores nothing. While the ECU is on line a
// ball on each chart marks the operating point and the total shows the smaller of the two values.
// Never translated.

#include <array>
#include <cstdint>

#include "components/ChartSeries.h"
#include "editors/MapRecordPage.h"
#include "editors/SubstitutionCurve.h"
#include "session/MapAxes.h"
#include "session/MapPageRecords.h"

class CurveSpinEdit;
class CurveUpDown;
class QFrame;
class QGroupBox;
class TGGraficoXYBMP;
class ThermometerBar;
class TspSkinGEdit;

// One chart of the editor with its controls and its pointer state.
struct CurveChart {
  SubstitutionCurve curve;
  QFrame* panel = nullptr;
  TGGraficoXYBMP* chart = nullptr;
  CurveSpinEdit* spinEdit = nullptr;
  QPushButton* interpolate = nullptr;
  CurveUpDown* upDown = nullptr;

  TPunto pointer;
  TPunto dragStart;
  TPunto lastBall;
  bool pointerInside = false;
  int hovered = -1;
  int dragged = -1;
  bool clickKeeps = false;
  bool pressed = false;  // a press on this chart waits for its release

  // How the two charts differ.
  CurveHitRule hitRule = CurveHitRule::First;
  double yToleranceShare = 0.1;
  bool dragShowsMean = true;
  double ballStepX = 0.1;
};

class TFMapeoCurva : public MapRecordPage {
  Q_OBJECT

 public:
  explicit TFMapeoCurva(QWidget* parent = nullptr);
  ~TFMapeoCurva() override;

  void FormActivate() override;

  // --- the charts' pointer, in pixels of the chart
  void GC_RPMMouseDown(int x, int y) { ChartMouseDown(Rpm, x, y); }
  void GC_RPMMouseMove(int x, int y) { ChartMouseMove(Rpm, x, y); }
  void GC_RPMMouseUp() { Rpm.dragged = -1; }
  void GC_RPMClick() { ChartClick(Rpm); }
  void GC_MAPMouseDown(int x, int y) { ChartMouseDown(Map, x, y); }
  void GC_MAPMouseMove(int x, int y) { ChartMouseMove(Map, x, y); }
  void GC_MAPMouseUp() { Map.dragged = -1; }
  void GC_MAPClick() { ChartClick(Map); }

  // --- the buttons
  void BT_INTERPOLATE_RPMClick() { InterpolateSelection(Rpm); }
  void BT_INTERPOLATE_MAPClick() { InterpolateSelection(Map); }
  void SBResetMapaClick();
  void SBRestaurarClick();

  // --- the operations of the Part's names
  void ReloadCurves();
  void TakeCurveSnapshot() { CurveSnapshot = CurveRecord; }
  void StepRpmSelection(double step) { StepSelection(Rpm, step); }
  void StepMapSelection(double step) { StepSelection(Map, step); }
  void SetRpmSelectionValue(double value) { SetSelectionValue(Rpm, value); }
  void SetMapSelectionValue(double value) { SetSelectionValue(Map, value); }
  void HighlightRpmSelection() { HighlightSelection(Rpm); }
  void HighlightMapSelection() { HighlightSelection(Map); }
  double CurveValueAtRpm();
  double CurveValueAtLoad();
  void TrackLiveCurvePoint();
  void DisableCurves();

  const CurvePoints& RpmCurve() const { return Rpm.curve.points; }
  const CurvePoints& MapCurve() const { return Map.curve.points; }

  CurveChart Rpm;  // SK_VS_RPM, GC_RPM, SE_VS_RPM, BT_INTERPOLATE_RPM, UD_RPM_PREV_NEXT
  CurveChart Map;  // SK_VS_MAP, GC_MAP, SE_VS_MAP, BT_INTERPOLATE_MAP, UD_MAP_PREV_NEXT
  QGroupBox* GB_TOTAL;
  TspSkinGEdit* GE_TOTAL;
  ThermometerBar* SG_TOTAL;
  QPushButton* SBResetMapa;
  QPushButton* SBRestaurar;

  SubstitutionCurves CurveRecord{};
  SubstitutionCurves CurveSnapshot{};
  MapAxisSet CurveAxes;
  bool BallsShown = false;
  bool OnlineSeen = false;

 protected:
  void LinkOffLine() override;
  void LinkConnecting() override;
  void LinkOnLine() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildChart(CurveChart& side, const char* panelName, const char* chartName, const char* spinName,
                  const char* interpolateName, const char* upDownName, const char* seriesTitle);
  void SetupCurveWindow();
  void SetupCurveAxes();
  void RebuildCurves();
  void RecordToCurves();
  void CurvesToRecord();
  void BuildRpmCurve();
  void BuildMapCurve();

  void ChartMouseDown(CurveChart& side, int x, int y);
  void ChartMouseMove(CurveChart& side, int x, int y);
  void ChartClick(CurveChart& side);
  int HitTest(const CurveChart& side) const;
  void DragSelection(CurveChart& side);
  void StepSelection(CurveChart& side, double step);
  void SetSelectionValue(CurveChart& side, double value);
  void InterpolateSelection(CurveChart& side);
  void WalkTo(CurveChart& side);  // the up-down's change
  void HighlightSelection(CurveChart& side);
  void ShowSelectionMean(CurveChart& side);
  // The record from the curves, then the chart redrawn: the end of every edit.
  void EditDone(CurveChart& side);
  void MoveBall(CurveChart& side, TPunto live);

  std::int16_t liveRpm_ = 0;
  std::int16_t liveLoad_ = 0;  // mbar
};

extern TFMapeoCurva* FMapeoCurva;
