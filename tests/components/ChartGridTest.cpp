// The grid drawing on a recording canvas (every character 6 pixels wide, every text 13 tall): the
// effective margins, titles, the label sets of the three X scales, the Y rows, the highlight band
// and the grid lines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "components/TGGraficoXY.h"
#include "components/TGGraficoXYBMP.h"
#include "platform/qt/RecordingCanvas.h"

using namespace plat;
using Kind = RecordedOp::Kind;

namespace {

// The 400 by 200 rectangle most tests draw into. Margins of 16 leave an inset plot from 16 to 384
// across and from 16 to 184 down, 368 by 168 pixels.
const TRect kWhole{0, 0, 400, 200};

// One text as the canvas recorded it: the top-left corner passed to TextOut, the text, and the
// font colour in force.
struct Label {
  int x, y;
  QString text;
  TColor color;
};

// Keeps the order in which the chart drew its texts; TitlesStandAroundThePlot checks labels by
// that index.
std::vector<Label> Texts(const RecordingCanvas& canvas) {
  std::vector<Label> labels;
  for (const RecordedOp& op : canvas.OpsOf(Kind::TextOut))
    labels.push_back({op.args[0], op.args[1], op.text, op.fontColor});
  return labels;
}

// Matches the top edge exactly, so one call picks out one row of labels; the X labels in these
// tests sit at 179.
std::vector<QString> TextsAt(const RecordingCanvas& canvas, int y) {
  std::vector<QString> texts;
  for (const Label& label : Texts(canvas))
    if (label.y == y) texts.push_back(label.text);
  return texts;
}

// Left, right, top, bottom: the order every expected margin list below follows.
std::vector<int> Margins(const ChartCore& chart) {
  return {chart.MargenIzquierdoEfectivo(), chart.MargenDerechoEfectivo(), chart.MargenSuperiorEfectivo(),
          chart.MargenInferiorEfectivo()};
}

}  // namespace

TEST(ChartGrid, PlainChartDrawsFramePlotAndGridOnly) {
  TGGraficoXYBMP chart;
  RecordingCanvas canvas;
  canvas.Pen().SetColor(clFuchsia);
  canvas.Pen().SetWidth(3);
  canvas.Brush().SetColor(clAqua);
  canvas.Font().SetSize(20);
  chart.ImprimirGrilla(canvas, kWhole, false, 1.0, 1.0);

  EXPECT_EQ(Margins(chart), (std::vector<int>{16, 16, 16, 16}));
  // The outer frame covers the whole rectangle; the plot frame stands one pixel outside the
  // margins, at 15 and 385.
  std::vector<std::string> expected = {"Rectangle(0,0,400,200)", "Rectangle(15,15,385,185)"};
  // Nine lines each way split the inset plot into ten, at x = 16 + 36.8 k and y = 16 + 16.8 k
  // truncated; for k = 1 that gives 52.8 → 52 and 32.8 → 32. Each line stops at 383 or 183, one
  // pixel short of the frame.
  for (int x : {52, 89, 126, 163, 200, 236, 273, 310, 347}) {
    expected.push_back("MoveTo(" + std::to_string(x) + ",16)");
    expected.push_back("LineTo(" + std::to_string(x) + ",183)");
  }
  for (int y : {32, 49, 66, 83, 100, 116, 133, 150, 167}) {
    expected.push_back("MoveTo(16," + std::to_string(y) + ")");
    expected.push_back("LineTo(383," + std::to_string(y) + ")");
  }
  EXPECT_EQ(canvas.Calls(), expected);
  // ops[0] and ops[1] are the two frames, ops[2] the first MoveTo, so ops[3] is the first grid
  // LineTo.
  const RecordedOp& plot = canvas.ops[1];
  EXPECT_EQ(plot.penColor, clBlack);
  EXPECT_EQ(plot.penWidth, 2);
  EXPECT_EQ(plot.brushColor, clWhite);
  const RecordedOp& grid = canvas.ops[3];
  EXPECT_EQ(grid.penColor, RGBColor(128, 128, 128));
  EXPECT_EQ(grid.penStyle, TPenStyle::psSolid);  // drawn solid whatever the pen's style
  EXPECT_EQ(grid.penWidth, 1);

  // The canvas gets its tools back.
  EXPECT_EQ(canvas.Pen().Color(), clFuchsia);
  EXPECT_EQ(canvas.Pen().Width(), 3);
  EXPECT_EQ(canvas.Brush().Color(), clAqua);
  EXPECT_EQ(canvas.Font().Size(), 20);

  // A printer canvas scales margins and pens, not the pen-width inset.
  RecordingCanvas printer(600);
  // On this canvas the margins grow from 16 to 94, and the pens of the plot frame and grid from 2
  // and 1 to 12 and 6.
  chart.ImprimirGrilla(printer, {0, 0, 2500, 1250}, false, 1.0, 1.0);
  EXPECT_EQ(Margins(chart), (std::vector<int>{94, 94, 94, 94}));
  EXPECT_EQ(printer.ops[1].penWidth, 12);
  EXPECT_EQ(printer.ops[3].penWidth, 6);
}

TEST(ChartGrid, LabelsAndTheirPlaces) {
  TGGraficoXYBMP chart;
  chart.SetHabilitado(0, true);
  chart.SetHabilitado(1, true);
  TPunto points[1];
  // A one-element array becomes the series' point store, which then holds one point marked as
  // drawn.
  chart.Serie(4)->SetPuntos(points);
  chart.Serie(4)->AgregarPunto({1, 1});
  chart.Serie(4)->SetCantidadPuntosDibujados(1);
  RecordingCanvas canvas;
  chart.ImprimirGrilla(canvas, kWhole, false, 1.0, 1.0);

  // With flags 0 and 1 on, the margins make room for labels: 28 on the left and 29 above and
  // below, against 16 on a plain chart.
  EXPECT_EQ(Margins(chart), (std::vector<int>{28, 16, 29, 29}));
  // Drawing the grid leaves series 4 with no point counted as drawn, though one had been.
  EXPECT_EQ(chart.Serie(4)->CantidadPuntosDibujados(), 0);
  // X labels: tops at 200 - 28 + 7, centred on the divisions of the plot before the inset.
  std::vector<QString> xTexts = TextsAt(canvas, 179);
  EXPECT_EQ(xTexts, (std::vector<QString>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  std::map<QString, int> xAt;
  std::map<QString, int> yAt;
  for (const Label& label : Texts(canvas)) {
    if (label.y == 179) {
      xAt[label.text] = label.x;
    } else {
      EXPECT_EQ(label.x, 7) << label.text.toStdString();
      yAt[label.text] = label.y;
    }
    EXPECT_EQ(label.color, clWhite);
  }
  // Centres fall at 27 + 35.8 k truncated, less 3 pixels per character: "0" at 27 - 3 = 24, "1" at
  // 62.8 → 62 - 3 = 59, "10" at 385 - 6 = 379.
  EXPECT_EQ(xAt["0"], 24);
  EXPECT_EQ(xAt["1"], 59);
  EXPECT_EQ(xAt["10"], 379);
  // Y rows centred at 28 + 14.4 j, the top row showing the end of the range.
  EXPECT_EQ(yAt["10"], 22);
  // Each text, 13 tall, starts 6 above its row's centre: 10 at 28 - 6 = 22, 5 at 100 - 6 = 94, 0
  // at 172 - 6 = 166.
  EXPECT_EQ(yAt["5"], 94);
  EXPECT_EQ(yAt["0"], 166);
  EXPECT_EQ(yAt.size(), 11u);
}

TEST(ChartGrid, TitlesStandAroundThePlot) {
  TGGraficoXYBMP chart;
  chart.SetTitulo(0, "Map");
  chart.SetTitulo(1, "RPM");
  chart.SetTitulo(2, "kPa");
  for (int i : {2, 3, 4}) chart.SetHabilitado(i, true);
  TGSerie* left = chart.Serie(0);
  TGSerie* right = chart.Serie(1);
  for (TGSerie* s : {left, right}) {
    s->SetHabilitacion(3, true);
    s->SetHabilitacion(2, true);
  }
  left->SetTitulo("s0");
  left->Pen().SetColor(clRed);
  right->SetTitulo("s1");
  right->SetHabilitacion(1, true);
  right->Pen().SetColor(clBlue);
  chart.Serie(2)->SetTitulo("hidden");  // not enabled
  chart.Serie(2)->SetHabilitacion(2, true);

  RecordingCanvas canvas;
  chart.ImprimirGrilla(canvas, kWhole, false, 1.0, 1.0);
  auto labels = Texts(canvas);
  // Five texts in this order: the X title, the Y title, the two enabled series' titles and the
  // chart's title. Series 2's title is not among them.
  ASSERT_EQ(labels.size(), 5u);
  auto is = [](const Label& l, int x, int y, const char* text, TColor color) {
    return l.x == x && l.y == y && l.text == text && l.color == color;
  };
  EXPECT_TRUE(is(labels[0], 191, 172, "RPM", clWhite));  // centred under the plot
  EXPECT_TRUE(is(labels[1], 7, 6, "kPa", clWhite));      // top row: 28 - 7 * 13 / 4
  EXPECT_TRUE(is(labels[2], 35, 6, "s0", clRed));
  EXPECT_TRUE(is(labels[3], 373, 6, "s1", clBlue));  // right-aligned against MargenDerecho
  EXPECT_TRUE(is(labels[4], 191, 2, "Map", RGBColor(255, 255, 0)));
  // The titles take room: the top margin grows to 29 and the bottom to 36, against 16 on a plain
  // chart.
  EXPECT_EQ(Margins(chart), (std::vector<int>{16, 16, 29, 36}));

  RecordingCanvas mono;
  chart.ImprimirGrilla(mono, kWhole, true, 1.0, 1.0);
  // In black and white every text is drawn black, the series' own colours included.
  for (const Label& label : Texts(mono)) EXPECT_EQ(label.color, clBlack) << label.text.toStdString();
}

TEST(ChartGrid, LinearLabelStride) {
  struct Case {
    int divisions;
    std::vector<QString> labels;
  };
  const Case cases[] = {
      {12, {"0", "2", "4", "6", "8", "10", "12"}},
      {35, {"0", "4", "8", "12", "16", "20", "24", "28", "32"}},
      {21, {"0", "3", "6", "9", "12", "15", "18", "21"}},
  };
  for (const Case& c : cases) {
    TGGraficoXYBMP chart;
    chart.SetHabilitado(0, true);
    chart.SetEjeXDivisiones(c.divisions);
    // The X range equals the division count, so each division is one unit and the labels show the
    // stride chosen. It is every 2nd for 12 and every 3rd for 21. For 35 it is every 4th, so the
    // end 35 has no label.
    chart.SetEjes(1, c.divisions);
    RecordingCanvas canvas;
    chart.ImprimirGrilla(canvas, kWhole, false, 1.0, 1.0);
    EXPECT_EQ(TextsAt(canvas, 200 - 28 + 7), c.labels) << c.divisions;
  }
}

TEST(ChartGrid, LogarithmicLabelsAndLines) {
  struct Case {
    int divisions;
    double end;
    std::vector<QString> labels;
  };
  const Case cases[] = {
      {10, 10, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {20, 100, {"1", "2", "3", "4", "6", "8", "10", "20", "30", "40", "60", "80", "100"}},
      {40,
       10000,
       {"1", "2", "4", "6", "10", "20", "40", "60", "100", "200", "400", "600", "1000", "2000", "4000",
        "6000", "10000"}},
  };
  for (const Case& c : cases) {
    TGGraficoXYBMP chart;
    chart.SetHabilitado(0, true);
    // With flag 6 on, the expected labels are those of a logarithmic scale: every step within one
    // decade, and fewer per decade as more decades share the width.
    chart.SetHabilitado(6, true);
    chart.SetEjeXDivisiones(c.divisions);
    chart.SetEjes(1, c.end);
    RecordingCanvas canvas;
    chart.ImprimirGrilla(canvas, kWhole, false, 1.0, 1.0);
    EXPECT_EQ(TextsAt(canvas, 179), c.labels) << c.divisions;
  }

  // Lines at every step but the first, the last on the right edge of the inset plot.
  TGGraficoXYBMP chart;
  chart.SetHabilitado(6, true);
  // A single Y division draws no horizontal grid line, so every LineTo recorded belongs to a
  // vertical line.
  chart.SetEjeYDivisiones(1);
  RecordingCanvas canvas;
  chart.ImprimirGrilla(canvas, kWhole, false, 1.0, 1.0);
  std::vector<int> xs;
  for (const RecordedOp& op : canvas.OpsOf(Kind::LineTo)) xs.push_back(op.args[0]);
  // 16 + 368 * log10(k) for k = 2..10
  EXPECT_EQ(xs, (std::vector<int>{126, 191, 237, 273, 302, 326, 348, 367, 384}));
}

TEST(ChartGrid, TpsLabelsNeverOverlapAndKeepBothEnds) {
  TGGraficoXYBMP chart;
  chart.SetHabilitado(0, true);
  chart.SetHabilitado(9, true);
  chart.SetEjeXDivisiones(40);
  chart.SetEjes(1, 4000);
  RecordingCanvas canvas;
  chart.ImprimirGrilla(canvas, kWhole, false, 1.0, 1.0);
  std::vector<Label> labels;
  for (const Label& l : Texts(canvas))
    if (l.y == 179) labels.push_back(l);
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels.front().text, "0");
  EXPECT_EQ(labels.back().text, "4000");
  EXPECT_LT(labels.size(), 41u);  // crowded on the left: some are left out
  for (std::size_t i = 1; i < labels.size(); ++i) {
    // Each character is 6 pixels wide on this canvas, so a label's right end is its x plus 6 per
    // character.
    int previousRight = labels[i - 1].x + 6 * int(labels[i - 1].text.size());
    EXPECT_GT(labels[i].x, previousRight) << labels[i].text.toStdString();
  }
  // Dense grid on the left: the first gaps are wider apart in value but not in pixels.
  std::vector<int> xs;
  for (const RecordedOp& op : canvas.OpsOf(Kind::LineTo))
    if (op.args[1] == 200 - 29 - 1) xs.push_back(op.args[0]);
  // 40 divisions give 39 lines between the plot's edges.
  ASSERT_EQ(xs.size(), 39u);
  EXPECT_GT(xs[1] - xs[0], xs[38] - xs[37]);
}

TEST(ChartGrid, SeriesLabelBandsStandSideBySide) {
  TGGraficoXYBMP chart;
  for (int i : {0, 1, 2}) {
    TGSerie* s = chart.Serie(i);
    s->SetHabilitacion(3, true);
    s->SetHabilitacion(0, true);
    s->SetHabilitacion(1, i > 0);
    // Series 2's range ends at 1000, so its widest label has four characters, 24 pixels, against
    // 18 for "100".
    s->SetEjeY(1, i == 2 ? 1000 : 100);
  }
  chart.Serie(1)->Pen().SetColor(clRed);
  chart.Serie(3)->SetHabilitacion(0, true);  // not enabled: no labels
  RecordingCanvas canvas;
  chart.ImprimirGrilla(canvas, kWhole, false, 1.0, 1.0);
  // Left: 15 + "100" + pad; right: "100" + pad, then "1000" + pad.
  EXPECT_EQ(Margins(chart), (std::vector<int>{15 + 18 + 10 + 1, 15 + 28 + 34 + 1, 16, 16}));
  int rightmostRed = 0, innerRight = 0;
  for (const Label& l : Texts(canvas)) {
    // Adding the text's width, 18 for "100" and 24 for "1000", gives each label's right end.
    if (l.text == "100" && l.color == clRed) rightmostRed = std::max(rightmostRed, l.x + 18);
    if (l.text == "1000") innerRight = std::max(innerRight, l.x + 24);
  }
  EXPECT_EQ(rightmostRed, 400 - 15);          // the first in index order outermost
  EXPECT_EQ(innerRight, 400 - 15 - 18 - 10);  // the next one further in
}

TEST(ChartGrid, HighlightBand) {
  auto band = [](RecordingCanvas& canvas, double from, double to, bool monochrome) {
    TGGraficoXYBMP chart;
    chart.SetHabilitado(5, true);
    chart.SetEjes(4, from);
    chart.SetEjes(5, to);
    chart.ImprimirGrilla(canvas, kWhole, monochrome, 1.0, 1.0);
  };
  RecordingCanvas reaching;
  // On the default X range of 0 to 10, the band's start 5 falls at 16 + 184 = 200. Its end 20 lies
  // past the range and is held at the plot's right side.
  band(reaching, 5, 20, false);
  auto fills = reaching.OpsOf(Kind::FillRect);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].ToString(), "FillRect(200,16,383,183)");  // ends one pixel inside the plot width
  EXPECT_EQ(fills[0].brushColor, RGBColor(255, 255, 0));
  auto frames = reaching.OpsOf(Kind::Rectangle);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[2].ToString(), "Rectangle(16,16,384,184)");  // the frame again over the band
  EXPECT_EQ(frames[2].brushStyle, TBrushStyle::bsClear);

  RecordingCanvas left;
  band(left, -8, -2, false);
  EXPECT_TRUE(left.OpsOf(Kind::FillRect).empty());  // wholly left: collapses to 0
  RecordingCanvas mono;
  band(mono, 5, 20, true);
  for (const RecordedOp& op : mono.OpsOf(Kind::FillRect))
    EXPECT_EQ(op.brushStyle, TBrushStyle::bsClear);  // nothing painted in black and white

  TGGraficoXYBMP tps;
  tps.SetHabilitado(5, true);
  // On the scale of flag 9 with an X range of 100, a band ending at 10 reaches 16 + 94 = 110.
  tps.SetHabilitado(9, true);
  tps.SetEjes(1, 100);
  tps.SetEjes(5, 10);
  RecordingCanvas canvas;
  tps.ImprimirGrilla(canvas, kWhole, false, 1.0, 1.0);
  // 10 of 100 sits at 25.6 % of the 368-pixel plot.
  EXPECT_EQ(canvas.OpsOf(Kind::FillRect)[0].ToString(), "FillRect(16,16,110,183)");
}

TEST(ChartGrid, NoRoomAndEmptyRangesEndTheLoops) {
  TGGraficoXYBMP tiny;
  // A 20 by 20 chart with many flags, 40 and 20 divisions leaves no room for a plot. The drawing
  // must still end, with no grid line drawn.
  tiny.SetWidth(20);
  tiny.SetHeight(20);
  for (int i : {0, 1, 2, 3, 4}) tiny.SetHabilitado(i, true);
  tiny.SetEjeXDivisiones(40);
  tiny.SetEjeYDivisiones(20);
  TGSerie* flat = tiny.Serie(0);
  flat->SetHabilitacion(3, true);
  flat->SetHabilitacion(0, true);
  flat->SetEjeY(1, 0.0);  // empty range: no labels
  flat->SetHabilitacion(2, true);
  RecordingCanvas canvas;
  tiny.ImprimirGrilla(canvas, {0, 0, 20, 20}, false, 1.0, 1.0);
  for (const Label& label : Texts(canvas)) EXPECT_TRUE(label.text.isEmpty());  // the (empty) titles only
  EXPECT_TRUE(canvas.OpsOf(Kind::LineTo).empty());
  tiny.Paint();  // a real canvas too

  // Huge axis values whose step is lost to rounding.
  TGGraficoXYBMP huge;
  huge.SetHabilitado(0, true);
  huge.SetHabilitado(1, true);
  // Near 1e17 neighbouring doubles are 16 apart, so a tenth of this range, 1.6, is lost when added
  // to an axis value. The label count below shows the loop still ends after each division.
  huge.SetEjes(0, 1e17);
  huge.SetEjes(1, 1e17 + 16);
  // A Y range a part in 1e15 of its size: its tenths come close to the gap between doubles near
  // 1e300.
  huge.SetEjes(3, 1e300);
  huge.SetEjes(2, 1e300 * 0.999999999999999);
  RecordingCanvas hugeCanvas;
  huge.ImprimirGrilla(hugeCanvas, kWhole, false, 1.0, 1.0);
  EXPECT_EQ(TextsAt(hugeCanvas, 179).size(), 11u);
}

TEST(ChartGrid, DirectChartUsesTheGeneralFormatForItsLabels) {
  TGGraficoXY direct;
  direct.SetHabilitado(0, true);
  // The direct chart formats 123456 in its general format as 1.2346E0005.
  direct.SetEjes(1, 123456);
  direct.SetEjeXDivisiones(1);
  RecordingCanvas canvas;
  direct.ImprimirGrilla(canvas, kWhole, false, 1.0, 1.0);
  EXPECT_EQ(TextsAt(canvas, 179), (std::vector<QString>{"0", "1.2346E0005"}));

  TGGraficoXYBMP chart;
  chart.SetHabilitado(0, true);
  chart.SetEjes(1, 123456);
  chart.SetEjeXDivisiones(1);
  // Set to fixed format with precision 7 and 1 digit, the BMP chart writes the same end as
  // 123456.0.
  chart.SetFormat(ffFixed);
  chart.SetPrecision(7);
  chart.SetDigits(1);
  RecordingCanvas own;
  chart.ImprimirGrilla(own, kWhole, false, 1.0, 1.0);
  EXPECT_EQ(TextsAt(own, 179), (std::vector<QString>{"0.0", "123456.0"}));
}
