// The chart object model: defaults, setters and their limits, the scale switches, when a chart
// requests a repaint, Lock/Unlock, series wiring and Assign, for the three chart classes.
#include <gtest/gtest.h>

#include "components/TGGraficoXY.h"
#include "components/TGGraficoXYBMP.h"
#include "components/TGPlotXY.h"

using namespace plat;

// The bitmap chart has exactly sixteen series slots, 0 to 15, and each starts disabled; indexes 16
// and -1 give nullptr instead of failing. The direct chart and the plot chart each have 64 slots,
// 0 to 63.
TEST(ChartModel, BitmapChartDefaults) {
  TGGraficoXYBMP chart;
  EXPECT_EQ(chart.Width(), 400);
  EXPECT_EQ(chart.Height(), 200);
  EXPECT_EQ(chart.Font().Name(), "Tahoma");
  EXPECT_EQ(chart.Font().Size(), 8);
  EXPECT_EQ(chart.Font().Color(), RGBColor(255, 255, 0));
  for (int m :
       {chart.MargenIzquierdo(), chart.MargenDerecho(), chart.MargenSuperior(), chart.MargenInferior()})
    EXPECT_EQ(m, 15);
  EXPECT_EQ(chart.EjeXDivisiones(), 10);
  EXPECT_EQ(chart.EjeYDivisiones(), 10);
  EXPECT_EQ(chart.EjeXOrigen(), 0.0);
  EXPECT_EQ(chart.EjeXFin(), 10.0);
  EXPECT_EQ(chart.EjeYOrigen(), 0.0);
  EXPECT_EQ(chart.EjeYFin(), 10.0);
  EXPECT_FALSE(chart.EjeXHabilitado() || chart.EjeYHabilitado() || chart.EjeXTituloHabilitado() ||
               chart.EjeYTituloHabilitado() || chart.TituloHabilitado() || chart.Resaltado() ||
               chart.EscalaLogaritmica() || chart.EscalaLogaritmicaTPS());
  EXPECT_TRUE(chart.EnableCairoSmooth());
  EXPECT_EQ(chart.CairoAntiAlias(), 0);
  EXPECT_EQ(chart.ColorResaltado(), RGBColor(255, 255, 0));
  EXPECT_EQ(chart.PenFondoGrilla().Color(), clBlack);
  EXPECT_EQ(chart.PenFondoGrilla().Width(), 2);
  EXPECT_EQ(chart.BrushFondoGrilla().Color(), clWhite);
  EXPECT_EQ(chart.PenGrilla().Color(), RGBColor(128, 128, 128));
  EXPECT_EQ(chart.PenGrilla().Style(), TPenStyle::psDot);
  EXPECT_EQ(chart.EjeXFont().Color(), clWhite);
  EXPECT_EQ(chart.EjeYFont().Color(), clWhite);
  EXPECT_EQ(chart.TituloFont().Color(), RGBColor(255, 255, 0));
  EXPECT_FALSE(chart.BallEnabled());
  EXPECT_EQ(chart.BallRadius(), 2);
  EXPECT_EQ(chart.BallSize(), 6);
  EXPECT_EQ(chart.BallPen().Color(), RGBColor(0, 128, 0));
  EXPECT_EQ(chart.BallBrush().Color(), clBlack);
  EXPECT_EQ(chart.Format(), ffGeneral);
  EXPECT_EQ(chart.Digits(), 4);
  EXPECT_EQ(chart.Precision(), 5);
  EXPECT_EQ(chart.LockCount(), 0);
  // The effective left margin stays 0 until the chart is painted. After Assign, the target's is
  // above 0 because Assign paints it.
  EXPECT_EQ(chart.MargenIzquierdoEfectivo(), 0);
  for (int i = 0; i < 16; ++i) {
    ASSERT_NE(chart.Serie(i), nullptr);
    EXPECT_FALSE(chart.Serie(i)->Habilitada());
  }
  EXPECT_EQ(chart.Serie(16), nullptr);
  EXPECT_EQ(chart.Serie(-1), nullptr);

  TGGraficoXY direct;
  // Cairo smoothing is on by default for the bitmap and plot charts but off for the direct chart.
  EXPECT_FALSE(direct.EnableCairoSmooth());
  EXPECT_NE(direct.Serie(63), nullptr);
  EXPECT_EQ(direct.Serie(64), nullptr);
  TGPlotXY plot;
  EXPECT_TRUE(plot.EnableCairoSmooth());
  EXPECT_NE(plot.GetPlotXYData(63), nullptr);
  EXPECT_EQ(plot.GetPlotXYData(64), nullptr);
  EXPECT_EQ(plot.GetPlotXYData(-1), nullptr);
}

TEST(ChartModel, DivisionCountsFollowTheScale) {
  TGGraficoXYBMP chart;
  chart.SetHabilitado(6, true);
  // Each pair is {requested, stored}. With the log scale on (index 6), the count snaps down to a
  // multiple of 10 and is held within 10..40. For example, 19 gives 10, 39 gives 30, 5 is raised
  // to 10 and 100 is capped at 40.
  const int logCases[][2] = {{5, 10}, {19, 10}, {20, 20}, {25, 20}, {39, 30}, {40, 40}, {100, 40}};
  for (auto c : logCases) {
    chart.SetEjeXDivisiones(c[0]);
    EXPECT_EQ(chart.EjeXDivisiones(), c[1]) << "log " << c[0];
  }
  chart.SetHabilitado(6, false);
  // Turning the log scale off does not undo the snap, so the count stays 40.
  EXPECT_EQ(chart.EjeXDivisiones(), 40);  // the snapped count stays
  // On a linear X axis the count is only clamped to 1..40, so 0 and -7 give 1 and 41 gives 40. The
  // Y axis uses 1..20, as the next lines show.
  const int linearCases[][2] = {{0, 1}, {-7, 1}, {25, 25}, {41, 40}};
  for (auto c : linearCases) {
    chart.SetEjeXDivisiones(c[0]);
    EXPECT_EQ(chart.EjeXDivisiones(), c[1]) << "linear " << c[0];
  }
  chart.SetEjeYDivisiones(0);
  EXPECT_EQ(chart.EjeYDivisiones(), 1);
  chart.SetEjeYDivisiones(21);
  EXPECT_EQ(chart.EjeYDivisiones(), 20);

  // Log then TPS (as the MAP chart does): TPS clears log and keeps the count.
  chart.SetEjeXDivisiones(25);
  chart.SetHabilitado(6, true);
  // Turning the log scale on snaps the stored 25 down to 20 at once, not only on the next set.
  EXPECT_EQ(chart.EjeXDivisiones(), 20);
  // Index 9 is the TPS scale. It is exclusive with the log scale: enabling either one clears the
  // other, and neither switch changes the division count.
  chart.SetHabilitado(9, true);
  EXPECT_FALSE(chart.EscalaLogaritmica());
  EXPECT_TRUE(chart.EscalaLogaritmicaTPS());
  EXPECT_EQ(chart.EjeXDivisiones(), 20);
  chart.SetEjeXDivisiones(25);
  chart.SetHabilitado(6, true);
  EXPECT_TRUE(chart.EscalaLogaritmica());
  EXPECT_FALSE(chart.EscalaLogaritmicaTPS());
  EXPECT_EQ(chart.EjeXDivisiones(), 20);

  // The charts without a TPS scale ignore index 9; the direct chart has no ball (index 8) either.
  TGGraficoXY direct;
  direct.SetHabilitado(6, true);
  EXPECT_TRUE(direct.EscalaLogaritmica());
  // Ignored indexes leave the flags as they are and request no repaint, so the invalidate count
  // must not move.
  int before = direct.InvalidateCount();
  direct.SetHabilitado(9, true);
  direct.SetHabilitado(8, true);
  EXPECT_TRUE(direct.EscalaLogaritmica());
  EXPECT_EQ(direct.InvalidateCount(), before);
  TGPlotXY plot;
  // The plot chart ignores index 9 but does accept the ball switch, index 8.
  plot.SetHabilitado(9, true);
  plot.SetHabilitado(8, true);
  EXPECT_TRUE(plot.BallEnabled());
}

TEST(ChartModel, SettersRequestRepaintsAsTheirLimitsSay) {
  TGGraficoXYBMP chart;
  // Returns how many repaint requests a single action caused, measured through the chart's
  // invalidate counter.
  auto requests = [&](auto&& act) {
    int before = chart.InvalidateCount();
    act();
    return chart.InvalidateCount() - before;
  };
  // Index 1 is the X end. Setting it equal to the X origin (0) is refused and the value stays 10,
  // yet a repaint is still requested. Index 2 with 10 is refused the same way, because it equals
  // the Y end.
  EXPECT_EQ(requests([&] { chart.SetEjes(1, 0.0); }), 1);  // refused, but repaints
  EXPECT_EQ(chart.EjeXFin(), 10.0);
  EXPECT_EQ(requests([&] { chart.SetEjes(2, 10.0); }), 1);
  EXPECT_EQ(chart.EjeYOrigen(), 0.0);
  EXPECT_EQ(requests([&] { chart.SetEjes(0, 20.0); }), 1);  // reversed ranges are fine
  EXPECT_EQ(chart.EjeXOrigen(), 20.0);
  // Index 6 is past the last axis value, so nothing happens and no repaint is requested.
  EXPECT_EQ(requests([&] { chart.SetEjes(6, 1.0); }), 0);
  // Index 5 is the end of the highlighted X range. A negative value is accepted as it is.
  EXPECT_EQ(requests([&] { chart.SetEjes(5, -3.0); }), 1);
  EXPECT_EQ(chart.EjeXFinResaltado(), -3.0);
  // Setting colour 0 to the yellow it already holds requests no repaint; a different colour
  // requests one. Index 1 with red requests none.
  EXPECT_EQ(requests([&] { chart.SetColor(0, RGBColor(255, 255, 0)); }), 0);
  EXPECT_EQ(requests([&] { chart.SetColor(1, clRed); }), 0);
  EXPECT_EQ(requests([&] { chart.SetColor(0, clRed); }), 1);
  // Setting a switch to the state it already has costs no repaint. Index 10 is outside the
  // switches.
  EXPECT_EQ(requests([&] { chart.SetHabilitado(8, false); }), 0);
  EXPECT_EQ(requests([&] { chart.SetHabilitado(8, true); }), 1);
  EXPECT_EQ(requests([&] { chart.SetHabilitado(10, true); }), 0);
  // An anti-alias mode of 4 is refused: the value stays 0 and no repaint is requested. Mode 1 is
  // accepted.
  EXPECT_EQ(requests([&] { chart.SetCairoAntiAlias(4); }), 0);
  EXPECT_EQ(chart.CairoAntiAlias(), 0);
  EXPECT_EQ(requests([&] { chart.SetCairoAntiAlias(1); }), 1);
  EXPECT_EQ(chart.CairoAntiAlias(), 1);
  // Margins use indexes 0..3 and titles and fonts use 0..2; one past the end of each is ignored
  // without a repaint.
  EXPECT_EQ(requests([&] { chart.SetMargen(4, 3); }), 0);
  EXPECT_EQ(requests([&] { chart.SetMargen(3, 3); }), 1);
  EXPECT_EQ(requests([&] { chart.SetTitulo(2, "kPa"); }), 1);
  EXPECT_EQ(chart.EjeYTitulo(), "kPa");
  EXPECT_EQ(requests([&] { chart.SetTitulo(3, "x"); }), 0);
  TFont font;
  font.SetSize(12);
  EXPECT_EQ(requests([&] { chart.SetFont(1, font); }), 1);
  EXPECT_EQ(chart.EjeYFont().Size(), 12);
  EXPECT_EQ(requests([&] { chart.SetFont(3, font); }), 0);
  // The chart watches its own pens, so editing the grid pen through its reference triggers at
  // least one repaint.
  EXPECT_GE(requests([&] { chart.PenGrilla().SetColor(clRed); }), 1);  // the tools are watched
  // Precision has no upper limit: 99 is stored as given.
  EXPECT_EQ(requests([&] { chart.SetPrecision(99); }), 1);
  EXPECT_EQ(chart.Precision(), 99);

  // The ball's size follows its pen width and radius, whatever changes them.
  chart.BallPen().SetWidth(3);
  // The ball size works out as 2 x radius + 2 x pen width. Pen width 3 with radius 2 gives 4 + 6 =
  // 10, then radius 5 gives 10 + 6 = 16. The default 6 matches radius 2 with width 1.
  EXPECT_EQ(chart.BallSize(), 10);
  chart.SetBallRadius(5);
  EXPECT_EQ(chart.BallSize(), 16);
}

TEST(ChartModel, LockBatchesRepaints) {
  TGGraficoXYBMP chart;
  int start = chart.InvalidateCount();
  chart.Lock();
  // Lock is a nesting counter. Only the Unlock that brings it back to 0 requests a repaint, and an
  // extra Unlock at 0 neither goes negative nor repaints.
  chart.Lock();
  chart.Unlock();
  EXPECT_EQ(chart.LockCount(), 1);
  EXPECT_EQ(chart.InvalidateCount(), start);
  chart.Unlock();
  EXPECT_EQ(chart.LockCount(), 0);
  EXPECT_EQ(chart.InvalidateCount(), start + 1);
  chart.Unlock();
  EXPECT_EQ(chart.LockCount(), 0);
  EXPECT_EQ(chart.InvalidateCount(), start + 1);
}

TEST(ChartModel, LockedBitmapChartStillHearsItsSeriesButThePlotChartDoesNot) {
  TPunto points[4];
  TGGraficoXYBMP bitmapChart;
  bitmapChart.Paint();
  TGSerie* serie = bitmapChart.Serie(0);
  // The series draws from this caller-owned four-point array. Habilitacion index 3 is the switch
  // that makes the series enabled.
  serie->SetPuntos(points);
  serie->SetHabilitacion(3, true);
  bitmapChart.Lock();
  int before = bitmapChart.InvalidateCount();
  serie->AgregarPunto({1, 1});
  EXPECT_EQ(serie->CantidadPuntosDibujados(), 1);  // drawn into the off-screen image at once
  serie->SetTitulo("a");
  // While the bitmap chart is locked, its series still notify it. The title change counts one
  // repaint request.
  EXPECT_EQ(bitmapChart.InvalidateCount(), before + 1);

  TGPlotXY plotChart;
  plotChart.Paint();
  TGPlotXYData* data = plotChart.PlotXYData(0);
  data->SetHabilitacion(3, true);
  plotChart.Lock();
  before = plotChart.InvalidateCount();
  data->AgregarPunto({1, 1});
  data->SetTitulo("a");
  // While the plot chart is locked, nothing is drawn and no request is counted. Its single Unlock
  // repaint and the next Paint then draw the point.
  EXPECT_EQ(data->CantidadPuntosDibujados(), 0);
  EXPECT_EQ(plotChart.InvalidateCount(), before);
  plotChart.Unlock();
  EXPECT_EQ(plotChart.InvalidateCount(), before + 1);
  plotChart.Paint();
  EXPECT_EQ(data->CantidadPuntosDibujados(), 1);
}

TEST(ChartModel, SlotsStayWiredToTheirChart) {
  TPunto points[4];
  TGGraficoXYBMP chart;
  chart.Paint();
  TGSerie loose;  // no handlers at all
  loose.SetPuntos(points);
  loose.SetHabilitacion(3, true);
  // SetSerie copies the loose series' settings into slot 0, but the slot stays wired to its own
  // chart. Slot 16 does not exist, so that call is ignored.
  chart.SetSerie(0, loose);
  chart.SetSerie(16, loose);  // no such slot
  TGSerie* slot = chart.Serie(0);
  EXPECT_TRUE(slot->Habilitada());
  int before = chart.InvalidateCount();
  slot->AgregarPunto({2, 2});
  EXPECT_EQ(slot->CantidadPuntosDibujados(), 1);  // the incremental drawing ran
  slot->SetTitulo("rpm");
  EXPECT_EQ(chart.InvalidateCount(), before + 1);

  TGPlotXY plot;
  TGPlotXYData data;
  data.AgregarPunto({1, 1});
  plot.SetPlotXYData(3, data);
  // Slot 3 receives a copy of the data's point; slot 64 is out of range and is ignored.
  plot.SetPlotXYData(64, data);
  EXPECT_EQ(plot.PlotXYData(3)->CantidadPuntos(), 1);
  before = plot.InvalidateCount();
  plot.PlotXYData(3)->SetTitulo("x");
  EXPECT_EQ(plot.InvalidateCount(), before + 1);
  EXPECT_EQ(plot.getBitFromValue(12.7), 2.0);
}

TEST(ChartModel, AssignCopiesTheChartButNotItsBallOrSmoothingMode) {
  TPunto points[4] = {{1, 1}, {2, 2}};
  TGGraficoXYBMP source;
  source.Serie(2)->SetPuntos(points);
  source.Serie(2)->AgregarPunto({1, 1});
  source.Serie(2)->SetHabilitacion(3, true);
  source.SetMargen(0, 30);
  source.SetEjeXDivisiones(25);
  source.SetEjes(1, 6000);
  source.SetEjes(4, 1000);
  source.SetHabilitado(0, true);
  source.SetHabilitado(9, true);
  // The source has smoothing off and the ball on, with anti-alias mode 2. After Assign, the target
  // ends with smoothing off, the ball off and anti-alias 0.
  source.SetHabilitado(7, false);
  source.SetHabilitado(8, true);
  source.SetCairoAntiAlias(2);
  source.SetTitulo(0, "RPM");
  source.PenGrilla().SetColor(clRed);
  source.EjeXFont().SetSize(11);
  source.SetDigits(2);

  TGGraficoXYBMP target;
  target.Assign(&source);
  EXPECT_EQ(target.MargenIzquierdo(), 30);
  EXPECT_EQ(target.EjeXDivisiones(), 25);
  EXPECT_EQ(target.EjeXFin(), 6000.0);
  EXPECT_EQ(target.EjeXIniResaltado(), 1000.0);
  EXPECT_TRUE(target.EjeXHabilitado());
  EXPECT_TRUE(target.EscalaLogaritmicaTPS());
  EXPECT_FALSE(target.EnableCairoSmooth());
  EXPECT_FALSE(target.BallEnabled());
  EXPECT_EQ(target.CairoAntiAlias(), 0);
  EXPECT_EQ(target.Titulo(), "RPM");
  EXPECT_EQ(target.PenGrilla().Color(), clRed);
  EXPECT_EQ(target.EjeXFont().Size(), 11);
  EXPECT_EQ(target.Digits(), 2);
  EXPECT_EQ(target.Serie(2)->CantidadPuntos(), 1);
  // The target's series points at the same caller-owned array as the source's series; the array
  // itself is not copied.
  EXPECT_EQ(target.Serie(2)->Puntos().data(), points);
  // Painted at once, and its series notify the target, not the source.
  EXPECT_GT(target.MargenIzquierdoEfectivo(), 0);
  int before = target.InvalidateCount();
  int sourceBefore = source.InvalidateCount();
  target.Serie(2)->SetTitulo("copy");
  EXPECT_EQ(target.InvalidateCount(), before + 1);
  // The copied series notify only the target, so the source's count must not move.
  EXPECT_EQ(source.InvalidateCount(), sourceBefore);

  TGGraficoXY direct, directSource;
  directSource.SetHabilitado(7, true);
  direct.Assign(&directSource);
  // Smoothing ends up off here as well, even though the direct source had it on.
  EXPECT_FALSE(direct.EnableCairoSmooth());
  int unchanged = direct.InvalidateCount();
  // Assign from a chart of another class is ignored: nothing is copied and no repaint is
  // requested.
  direct.Assign(&source);  // another class: nothing
  EXPECT_EQ(direct.InvalidateCount(), unchanged);
}
