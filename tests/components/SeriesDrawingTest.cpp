// The series drawing, exactly, on a recording canvas and with a recording smooth painter: the
// incremental continuation of a line, broken lines, the Y clamp, markers and marks, the inside test
// of each chart class, resolution scaling, the smoothed path's strokes and bits mode.
//
// Geometry of a default 400 x 200 chart with labels off: effective margins 16, so a series with a
// 1-pixel pen has W = 367 and H = 167; a point maps to X = 16 + xpix and Y = 167 - ypix + 17.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "components/SeriesDrawing.h"
#include "components/TGGraficoXY.h"
#include "components/TGGraficoXYBMP.h"
#include "components/TGPlotXY.h"
#include "platform/qt/RecordingCanvas.h"

using namespace plat;
using Kind = RecordedOp::Kind;

namespace {

const TRect kWhole{0, 0, 400, 200};

class RecordingSmoothPainter final : public chart::SmoothPainter {
 public:
  explicit RecordingSmoothPainter(std::vector<std::string>& log) : log_(log) {}
  void SetAntialias(int mode) override { Log("antialias", {double(mode)}); }
  void SetSourceRgba(double r, double g, double b, double a) override { Log("rgba", {r, g, b, a}); }
  void SetLineWidth(double width) override { Log("width", {width}); }
  void MoveTo(double x, double y) override { Log("move", {x, y}); }
  void LineTo(double x, double y) override { Log("line", {x, y}); }
  void Arc(double xc, double yc, double r, double a1, double a2) override { Log("arc", {xc, yc, r, a1, a2}); }
  void Stroke() override { Log("stroke", {}); }
  void PauseForCanvas() override { Log("pause", {}); }
  void ResumeAfterCanvas() override { Log("resume", {}); }

 private:
  void Log(const char* name, std::vector<double> args) {
    std::ostringstream out;
    out << name;
    for (std::size_t i = 0; i < args.size(); ++i) out << (i ? "," : "(") << args[i];
    if (!args.empty()) out << ")";
    log_.push_back(out.str());
  }
  std::vector<std::string>& log_;
};

// A chart laid out on a recording canvas, with series 0 enabled over an array of its own.
template <typename Chart>
struct Drawing {
  Chart chart;
  TPunto points[64];
  RecordingCanvas canvas;
  std::vector<std::string> smoothLog;

  explicit Drawing(bool smooth = false) {
    chart.SetHabilitado(7, smooth);
    chart.SetSmoothPainterFactory(
        [this](TCanvas&) { return std::make_unique<RecordingSmoothPainter>(smoothLog); });
    Serie().SetPuntos(points);
    Serie().SetHabilitacion(3, true);
    Serie().Pen().SetColor(clRed);
  }
  TGSerie& Serie() { return *chart.Serie(0); }
  void Add(std::initializer_list<TPunto> added) {
    for (TPunto p : added) Serie().AgregarPunto(p);
  }
  // A full drawing: grid, then series; only the series' calls are kept.
  void Full() {
    chart.ImprimirGrilla(canvas, kWhole, false, 1.0, 1.0);
    Incremental();
  }
  void Incremental(bool monochrome = false) {
    canvas.ops.clear();
    smoothLog.clear();
    chart.ImprimirGraficas(canvas, kWhole, monochrome, 1.0, 1.0);
  }
};

}  // namespace

TEST(SeriesDrawing, NewPointContinuesTheLineFromTheLastOne) {
  Drawing<TGGraficoXYBMP> d;
  d.chart.SetEjes(1, 20);
  for (int i = 0; i < 10; ++i) d.Add({{double(i), 4}});
  d.Full();
  EXPECT_EQ(d.canvas.OpsOf(Kind::LineTo).size(), 9u);
  EXPECT_EQ(d.Serie().CantidadPuntosDibujados(), 10);

  d.Add({{10, 4}});
  d.Incremental();
  // x 9 -> 16 + 367 * 9 / 20 = 181.15; y 4 -> 167 - 66.8 + 17 = 117.2; x 10 -> 199.5
  EXPECT_EQ(d.canvas.Calls(), (std::vector<std::string>{"MoveTo(181,117)", "LineTo(199,117)"}));
  EXPECT_EQ(d.canvas.ops[1].penColor, clRed);
  EXPECT_EQ(d.Serie().CantidadPuntosDibujados(), 11);

  d.Incremental();  // nothing new: nothing drawn
  EXPECT_TRUE(d.canvas.ops.empty());
}

TEST(SeriesDrawing, LeavingTheXRangeBreaksTheLineAndYIsHeldOnThePlot) {
  Drawing<TGGraficoXYBMP> d;
  d.Add({{1, 4}, {2, 50}, {12, 4}, {3, -5}, {4, 4}});
  d.Full();
  // x 1 -> 52.7, 2 -> 89.4, 3 -> 126.1, 4 -> 162.8; y 50 is held at H + 2 - 1 = 168 (Y 16),
  // y -5 at 3 (Y 181). The point at x 12 is outside: no line reaches it or leaves it.
  EXPECT_EQ(d.canvas.Calls(), (std::vector<std::string>{"MoveTo(52,117)", "LineTo(89,16)", "MoveTo(126,181)",
                                                        "LineTo(162,117)"}));
  EXPECT_TRUE(d.Serie().EstoyAdentro());

  // A break between two calls: the next call starts afresh from the next inside point.
  d.Add({{15, 4}});
  d.Incremental();
  EXPECT_EQ(d.canvas.Calls(), std::vector<std::string>{"MoveTo(162,117)"});  // back to the last point only
  EXPECT_FALSE(d.Serie().EstabaAdentro());
  d.Add({{5, 4}, {6, 4}});
  d.Incremental();
  EXPECT_EQ(d.canvas.Calls(), (std::vector<std::string>{"MoveTo(199,117)", "LineTo(236,117)"}));
}

TEST(SeriesDrawing, MarkersAndMarks) {
  Drawing<TGGraficoXYBMP> d;
  d.chart.SetEjes(1, 367);
  d.Serie().SetEjeY(1, 167);
  d.Serie().SetHabilitacion(5, true);
  d.Serie().PenMarca().SetColor(clBlue);
  d.Serie().BrushMarca().SetColor(clLime);
  d.Add({{100, 67}, {200, 67}});
  d.Serie().SetPuntoMarca(0, 1);
  d.Serie().SetPuntoMarca(1, 1);
  d.Serie().SetMuestraMarca(0, true);
  d.Serie().SetMuestraMarca(1, true);
  d.Full();
  // Point 0 at whole-numbered centre (116, 116): its marker box is (cx - 4, cy - 4)-(cx + 6, cy + 6).
  EXPECT_EQ(d.canvas.Calls(),
            (std::vector<std::string>{"MoveTo(116,117)", "Ellipse(112,112,122,122)", "LineTo(216,117)",
                                      "Ellipse(212,112,222,122)", "Ellipse(212,112,222,122)",
                                      "Ellipse(212,111,222,121)"}));
  auto ellipses = d.canvas.OpsOf(Kind::Ellipse);
  EXPECT_EQ(ellipses[0].penColor, clBlue);
  EXPECT_EQ(ellipses[0].brushColor, clLime);
  EXPECT_EQ(d.canvas.OpsOf(Kind::LineTo)[0].penColor, clRed);  // the line pen comes back after a marker

  // Marks come on every call; a mark on no point, never.
  d.Incremental();
  EXPECT_EQ(d.canvas.Calls(),
            (std::vector<std::string>{"Ellipse(212,112,222,122)", "Ellipse(212,111,222,121)"}));
  d.Serie().SetPuntoMarca(0, 2);  // refused: no point 2
  d.Serie().LimpiarSerie();
  d.Serie().SetMuestraMarca(0, true);
  d.Incremental();
  EXPECT_TRUE(d.canvas.ops.empty());

  // Black and white: lines black, markers in their colours, marks black on white.
  d.Add({{100, 67}, {200, 67}});
  d.Serie().SetPuntoMarca(0, 0);
  d.chart.ImprimirGrilla(d.canvas, kWhole, true, 1.0, 1.0);
  d.Incremental(true);
  auto ops = d.canvas.ops;
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[2].penColor, clBlack);  // the line
  EXPECT_EQ(ops[3].penColor, clBlue);   // the second point's marker
  EXPECT_EQ(ops[4].penColor, clBlack);  // the maximum mark
  EXPECT_EQ(ops[4].brushColor, clWhite);
}

TEST(SeriesDrawing, InsideTestAndMarkerVisibilityDifferByChart) {
  Drawing<TGGraficoXYBMP> bitmap;
  bitmap.Add({{10, 5}});
  bitmap.Full();
  EXPECT_EQ(bitmap.canvas.Calls(), std::vector<std::string>{"MoveTo(383,100)"});  // at EjeXFin: inside

  Drawing<TGGraficoXY> direct;
  direct.Add({{10, 5}, {9.9, 5}});
  direct.Serie().SetHabilitacion(5, true);
  direct.Full();
  // At EjeXFin the point is outside; 9.9 is inside, but its marker would cross the plot's edge.
  EXPECT_EQ(direct.canvas.Calls(), std::vector<std::string>{"MoveTo(379,100)"});

  Drawing<TGGraficoXYBMP> log;
  log.chart.SetHabilitado(6, true);
  log.chart.SetEjeXDivisiones(30);
  log.chart.SetEjes(1, 1000);
  log.Add({{0, 5}, {0.5, 5}, {1, 5}, {1000, 5}});
  log.Full();
  // 0 has no logarithmic place and 0.5 lies left of the first decade: the line runs from 1 to 1000.
  EXPECT_EQ(log.canvas.Calls(), (std::vector<std::string>{"MoveTo(16,100)", "LineTo(383,100)"}));
}

TEST(SeriesDrawing, SeriesThatDrawNothing) {
  Drawing<TGGraficoXYBMP> d;
  d.Add({{1, 1}, {2, 2}});
  d.Serie().SetHabilitacion(3, false);
  d.Full();
  EXPECT_TRUE(d.canvas.ops.empty());
  EXPECT_EQ(d.Serie().CantidadPuntosDibujados(), 0);

  // No Y range: no mapping, no drawing, no failure.
  d.Serie().SetHabilitacion(3, true);
  d.Serie().SetEjeY(1, 0.0);
  d.Serie().SetMuestraMarca(0, true);
  d.Full();
  EXPECT_TRUE(d.canvas.ops.empty());

  // A plot with no room (a control smaller than its margins) draws nothing either.
  Drawing<TGGraficoXYBMP> tiny;
  tiny.Add({{1, 4}, {2, 4}});
  tiny.Serie().SetHabilitacion(5, true);
  tiny.Serie().SetMuestraMarca(0, true);
  tiny.chart.ImprimirGrilla(tiny.canvas, {0, 0, 20, 20}, false, 1.0, 1.0);
  tiny.canvas.ops.clear();
  tiny.chart.ImprimirGraficas(tiny.canvas, {0, 0, 20, 20}, false, 1.0, 1.0);
  EXPECT_TRUE(tiny.canvas.ops.empty());
  EXPECT_EQ(tiny.Serie().CantidadPuntosDibujados(), 2);

  // Points that are not numbers are outside.
  Drawing<TGGraficoXYBMP> nan;
  nan.Add({{1, 4}, {std::nan(""), 4}, {2, std::nan("")}, {3, 4}});
  nan.Full();
  EXPECT_EQ(nan.canvas.Calls(), (std::vector<std::string>{"MoveTo(52,117)", "MoveTo(126,117)"}));
}

TEST(SeriesDrawing, PrinterResolutionScalesTheCanvasPathButNotTheSmoothLineWidth) {
  for (bool smooth : {false, true}) {
    Drawing<TGGraficoXYBMP> d(smooth);
    d.Serie().Pen().SetWidth(3);
    d.Serie().SetHabilitacion(5, true);
    d.Add({{2, 5}, {4, 5}});
    RecordingCanvas printer(600);
    d.chart.ImprimirGrilla(printer, {0, 0, 2500, 1250}, false, 1.0, 1.0);
    printer.ops.clear();
    d.smoothLog.clear();
    d.chart.ImprimirGraficas(printer, {0, 0, 2500, 1250}, false, 1.0, 1.0);
    if (!smooth) {
      auto lines = printer.OpsOf(Kind::LineTo);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].penWidth, 18);
      auto marker = printer.OpsOf(Kind::Ellipse).at(0);
      EXPECT_EQ(marker.args[2] - marker.args[0], 62);  // r = 31
    } else {
      EXPECT_TRUE(printer.ops.empty());
      EXPECT_EQ(d.smoothLog.at(2), "width(3)");
      EXPECT_EQ(std::count(d.smoothLog.begin(), d.smoothLog.end(), "stroke"), 1);
      EXPECT_NE(std::find_if(
                    d.smoothLog.begin(), d.smoothLog.end(),
                    [](const std::string& s) { return s.rfind("arc(", 0) == 0 && s.find(",31,") != s.npos; }),
                d.smoothLog.end());
    }
  }
}

TEST(SeriesDrawing, SmoothPathStrokesEachSeriesOnce) {
  Drawing<TGGraficoXYBMP> d(true);
  d.chart.SetCairoAntiAlias(2);
  d.Serie().SetOpacidad(0.5);
  d.Serie().SetHabilitacion(4, false);  // joining is not asked on this path
  d.Add({{0, 4}, {10, 4}});
  TPunto second[4] = {};
  TGSerie& other = *d.chart.Serie(3);
  other.SetPuntos(second);
  other.SetHabilitacion(3, true);
  other.SetHabilitacion(5, true);
  other.Pen().SetColor(0xA57647);
  other.SetRadioMarca(3);
  other.AgregarPunto({5, 5});
  d.Full();
  // Series 0: pen width 1, so y 4 lies at 167 - 66.8 + 17 = 117.2, and x 10 at 16 + 367.
  // Series 3: a marker circle of radius 3 inside its path.
  EXPECT_EQ(d.smoothLog,
            (std::vector<std::string>{"antialias(2)", "rgba(1,0,0,0.5)", "width(1)", "move(16,117.2)",
                                      "line(383,117.2)", "stroke", "rgba(0.278431,0.462745,0.647059,1)",
                                      "width(1)", "move(199.5,100.5)", "move(199.5,100.5)",
                                      "arc(199.5,100.5,3,0,6.28319)", "move(199.5,100.5)", "stroke"}));

  d.Serie().SetMuestraMarca(0, true);  // marks go through the canvas, around a pause
  d.Incremental(true);
  EXPECT_EQ(d.smoothLog, (std::vector<std::string>{"antialias(2)", "pause", "resume"}));
  EXPECT_EQ(d.canvas.Calls(), std::vector<std::string>{"Ellipse(12,112,22,122)"});

  d.Add({{5, 4}});
  d.Incremental(true);  // black with the series' opacity
  EXPECT_EQ(d.smoothLog[1], "rgba(0,0,0,0.5)");
}

TEST(SeriesDrawing, BitsModeDrawsRunsOfOneBitPosition) {
  for (bool smooth : {false, true}) {
    TGPlotXY chart;
    std::vector<std::string> smoothLog;
    chart.SetHabilitado(7, smooth);
    chart.SetSmoothPainterFactory(
        [&](TCanvas&) { return std::make_unique<RecordingSmoothPainter>(smoothLog); });
    TGPlotXYData& data = *chart.PlotXYData(0);
    data.SetHabilitacion(3, true);
    data.SetHabilitacion(5, true);
    data.SetBitsMode(true);
    const double ys[] = {1, 4, 4, 8, 8, 8};  // bit positions 0, 2, 2, 3, 3, 3
    for (int i = 0; i < 6; ++i) data.AgregarPunto({double(i + 1), ys[i]});
    RecordingCanvas canvas;
    chart.ImprimirGrilla(canvas, kWhole, false, 1.0, 1.0);
    canvas.ops.clear();
    chart.ImprimirGraficas(canvas, kWhole, false, 1.0, 1.0);
    // Bit 2 maps to y 167 - 33.4 + 17 = 150.6, bit 3 to 167 - 50.1 + 17 = 133.9; x 3 -> 126.1,
    // x 5 -> 199.5, x 6 -> 236.2.
    if (!smooth) {
      EXPECT_EQ(canvas.Calls(), (std::vector<std::string>{"MoveTo(126,150)", "Ellipse(122,145,132,155)",
                                                          "MoveTo(199,133)", "Ellipse(195,128,205,138)",
                                                          "LineTo(236,133)", "Ellipse(232,128,242,138)"}));
    } else {
      EXPECT_EQ(
          std::count_if(smoothLog.begin(), smoothLog.end(), [](auto& s) { return s.rfind("line", 0) == 0; }),
          1);
      EXPECT_EQ(
          std::count_if(smoothLog.begin(), smoothLog.end(), [](auto& s) { return s.rfind("arc", 0) == 0; }),
          3);
    }
  }
}
