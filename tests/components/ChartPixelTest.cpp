// The charts on real off-screen images: grid and series pixels with the canvas and with cairo, the
// incremental drawing into the chart's image, the ball cursor over a copy of it, the hit test,
// printing, and a picture of a chart for people to look at (written into the "gallery" folder next
// to this test program).
//
// Fixture geometry (400 x 200, labels off): effective margins 16; plot inside 16..383 x 16..183;
// vertical grid lines at x = 52, 89, ..., 347 and horizontal ones at y = 32, 49, ..., 167.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>

#include "components/TGGraficoXY.h"
#include "components/TGGraficoXYBMP.h"
#include "components/TGPlotXY.h"

using namespace plat;

namespace {

constexpr TColor kGrey = RGBColor(128, 128, 128);
constexpr TColor kBallPen = RGBColor(255, 128, 0);
constexpr TColor kBallFill = RGBColor(255, 187, 47);

TColor Pixel(const QImage& image, int x, int y) {
  return ColorFromQColor(image.pixelColor(x, y));
}

// How many pixels of an (opaque) image satisfy `test`.
template <typename Test>
int CountPixels(const QImage& image, Test test) {
  QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    auto line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      count += test(RGBColor(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
  }
  return count;
}

bool IsBallColour(TColor c) {
  return c == kBallPen || c == kBallFill;
}

struct Chart {
  TGGraficoXYBMP chart;
  TPunto points[32];
  explicit Chart(bool smooth = false) {
    chart.SetColor(clBlue);  // the control's background
    chart.SetHabilitado(7, smooth);
    Serie().SetPuntos(points);
    Serie().SetHabilitacion(3, true);
    Serie().Pen().SetColor(clRed);
  }
  TGSerie& Serie() { return *chart.Serie(0); }
  const QImage& Bitmap() { return chart.ChartBitmap().Image(); }
  const QImage& Screen() { return chart.Surface(); }
};

}  // namespace

TEST(ChartPixels, GridAndCanvasSeries) {
  Chart c;
  c.Serie().AgregarPunto({0, 4});
  c.Serie().AgregarPunto({10, 4});
  c.chart.Paint();
  const QImage& image = c.Bitmap();
  EXPECT_EQ(Pixel(image, 52, 90), kGrey);
  EXPECT_EQ(Pixel(image, 54, 90), clWhite);
  EXPECT_EQ(Pixel(image, 5, 5), clBlue);
  EXPECT_EQ(Pixel(image, 20, 20), clWhite);
  // The line at y = 117 (117.2), from x = 16 up to but not including 383.
  EXPECT_EQ(Pixel(image, 210, 117), clRed);
  EXPECT_EQ(Pixel(image, 16, 117), clRed);
  EXPECT_EQ(Pixel(image, 210, 121), clWhite);
  EXPECT_NE(Pixel(image, 383, 117), clRed);
  // Without the ball, Paint shows the image as it is.
  EXPECT_EQ(c.Screen(), image);
}

TEST(ChartPixels, CairoSmoothedLine) {
  Chart c(/*smooth=*/true);
  c.Serie().Pen().SetWidth(3);
  c.Serie().AgregarPunto({0, 4});
  c.Serie().AgregarPunto({10, 4});
  c.chart.Paint();
  // Width 3: Y = 165 - 66 + 17 = 116.0, so the stroke covers rows 115 and 116 fully.
  EXPECT_EQ(Pixel(c.Bitmap(), 210, 115), clRed);
  EXPECT_EQ(Pixel(c.Bitmap(), 210, 116), clRed);
  EXPECT_EQ(Pixel(c.Bitmap(), 210, 121), clWhite);
  EXPECT_EQ(Pixel(c.Bitmap(), 52, 90), kGrey);  // the canvas's grid is still there

  c.Serie().SetOpacidad(0.5);
  c.chart.Paint();
  TColor half = Pixel(c.Bitmap(), 210, 115);
  EXPECT_EQ(RedOf(half), 255);
  EXPECT_NEAR(GreenOf(half), 128, 3);
  EXPECT_NEAR(BlueOf(half), 128, 3);

  // Max/min marks still show with smoothing on, drawn with the canvas over the cairo stroke.
  c.Serie().BrushMarca().SetColor(clLime);
  c.Serie().SetPuntoMarca(0, 1);
  c.Serie().SetMuestraMarca(0, true);  // drawn at once into the image
  EXPECT_EQ(Pixel(c.Bitmap(), 383 - 1, 114), clLime);
}

TEST(ChartPixels, NewPointsAreDrawnIntoTheImageOnly) {
  Chart c;
  c.Serie().AgregarPunto({0, 4});
  c.chart.Paint();
  QImage& bitmap = const_cast<QImage&>(c.Bitmap());
  bitmap.setPixelColor(200, 5, QColor(255, 0, 255));  // a sentinel in the top margin
  c.Serie().AgregarPunto({5, 4});
  EXPECT_EQ(c.Serie().CantidadPuntosDibujados(), 2);
  EXPECT_EQ(Pixel(c.Bitmap(), 100, 117), clRed);                // the new segment
  EXPECT_EQ(Pixel(c.Bitmap(), 200, 5), RGBColor(255, 0, 255));  // no full redraw
  EXPECT_EQ(Pixel(c.Screen(), 100, 117), clWhite);              // not on screen before a copy

  // Locked, the point is still drawn into the image; the final Unlock asks for a rebuild.
  c.chart.Lock();
  c.Serie().AgregarPunto({10, 8});
  EXPECT_EQ(c.Serie().CantidadPuntosDibujados(), 3);
  c.chart.Paint();  // a framework paint while locked does nothing
  EXPECT_EQ(Pixel(c.Screen(), 100, 117), clWhite);
  int before = c.chart.InvalidateCount();
  c.chart.Unlock();
  EXPECT_EQ(c.chart.InvalidateCount(), before + 1);
  c.chart.Paint();
  EXPECT_EQ(Pixel(c.Screen(), 100, 117), clRed);
  EXPECT_EQ(Pixel(c.Screen(), 200, 5), clBlue);
}

TEST(ChartPixels, BallCursor) {
  Chart c;
  c.Serie().AgregarPunto({0, 4});
  c.Serie().AgregarPunto({10, 4});
  c.chart.SetHabilitado(8, true);
  c.chart.Paint();
  c.chart.BallSetPosition({5, 4});
  // Centre (199.5, 117.2), ball size 6: the box (196, 114)-(202, 120).
  EXPECT_TRUE(IsBallColour(Pixel(c.Screen(), 199, 117)));
  EXPECT_EQ(Pixel(c.Screen(), 190, 117), Pixel(c.Bitmap(), 190, 117));
  EXPECT_FALSE(IsBallColour(Pixel(c.Screen(), 203, 117)));

  c.chart.BallSetPosition({2, 4});  // no trace of the old ball
  EXPECT_EQ(Pixel(c.Screen(), 199, 117), Pixel(c.Bitmap(), 199, 117));
  EXPECT_EQ(Pixel(c.Screen(), 199, 117), clRed);
  EXPECT_TRUE(IsBallColour(Pixel(c.Screen(), 89, 117)));

  c.chart.BallSetPosition({10.5, 4});  // out of range: no ball at all
  EXPECT_EQ(c.Screen(), c.Bitmap());

  c.chart.BallSetPosition({5, 40});  // above the range: on the top edge
  EXPECT_TRUE(IsBallColour(Pixel(c.Screen(), 199, 17)));

  // The ball's square grows with 2 x BallRadius: 6 pixels more from radius 2 to 5. Its colours are
  // its own whatever BallPen says.
  auto ballBox = [&](TPunto at) {
    c.chart.BallSetPosition(at);
    QRect box;
    const QImage screen = c.Screen();
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 400; ++x)
        if (IsBallColour(Pixel(screen, x, y))) box |= QRect(x, y, 1, 1);
    return box;
  };
  QRect small = ballBox({5, 5});
  c.chart.SetBallRadius(5);
  c.chart.BallPen().SetColor(kGrey);
  c.chart.BallPen().SetStyle(TPenStyle::psDot);
  QRect large = ballBox({5, 5});
  EXPECT_NEAR(large.width() - small.width(), 6, 1);
  EXPECT_NEAR(large.height() - small.height(), 6, 1);
  EXPECT_NEAR(large.width(), 12, 2);  // the square of 12 plus the outline's overhang
  // Centred on (199.5, 100.5) within the rounding of its box.
  EXPECT_NEAR(large.left() + large.width() / 2.0, 199.5, 1.5);
  EXPECT_NEAR(large.top() + large.height() / 2.0, 100.5, 1.5);
  EXPECT_TRUE(IsBallColour(Pixel(c.Screen(), 199, 100)));
  int greyFromBall = 0;  // grey where the picture under the ball is not
  for (int y = large.top(); y <= large.bottom(); ++y)
    for (int x = large.left(); x <= large.right(); ++x)
      greyFromBall += Pixel(c.Screen(), x, y) == kGrey && Pixel(c.Bitmap(), x, y) != kGrey;
  EXPECT_EQ(greyFromBall, 0);

  // Disabled, a new position is only stored.
  c.chart.SetHabilitado(8, false);
  QImage shown = c.Screen();
  c.chart.BallSetPosition({2, 2});
  EXPECT_EQ(c.chart.BallPosition(), (TPunto{2, 2}));
  EXPECT_EQ(c.Screen(), shown);
}

TEST(ChartPixels, BallAndHitTestWaitForTheFirstPaint) {
  TGGraficoXYBMP chart;
  TPunto hit{-1, -1};
  EXPECT_FALSE(chart.ObtenerPuntoClick(200, 100, &hit));
  chart.SetHabilitado(8, true);
  chart.BallSetPosition({5, 5});  // nothing to draw over yet
  EXPECT_EQ(hit, (TPunto{-1, -1}));

  TGGraficoXYBMP empty;
  empty.SetWidth(0);
  empty.SetHeight(0);
  empty.SetHabilitado(8, true);
  empty.Paint();
  empty.BallSetPosition({5, 5});
  EXPECT_FALSE(empty.ObtenerPuntoClick(0, 0, &hit));
}

TEST(ChartHitTest, PixelsToDataPoints) {
  TGGraficoXYBMP chart;
  chart.Paint();
  struct Case {
    int x, y;
    bool inside;
    TPunto point;
  };
  const Case cases[] = {
      {16, 16, true, {0, 10}}, {384, 184, true, {10, 0}},    {200, 100, true, {5, 5}},
      {15, 100, false, {}},    {385, 100, false, {}},        {200, 15, false, {}},
      {200, 185, false, {}},   {108, 142, true, {2.5, 2.5}},
  };
  for (const Case& c : cases) {
    TPunto out{-7, -7};
    EXPECT_EQ(chart.ObtenerPuntoClick(c.x, c.y, &out), c.inside) << c.x << "," << c.y;
    TPunto expected = c.inside ? c.point : TPunto{-7, -7};
    EXPECT_DOUBLE_EQ(out.x, expected.x) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(out.y, expected.y) << c.x << "," << c.y;
  }

  // TPS: a hit maps back onto its own pixel.
  chart.SetHabilitado(9, true);
  chart.SetEjes(1, 6000);
  chart.Paint();
  for (int x = 16; x <= 384; x += 23) {
    TPunto out;
    ASSERT_TRUE(chart.ObtenerPuntoClick(x, 100, &out));
    EXPECT_NEAR(16 + 368 * (chart.GetTPSXFromX(out.x) - 0) / 6000, x, 1e-6) << x;
  }

  // Logarithmic over 2 decades: the left edge is a hundredth of the span.
  TGPlotXY plot;
  plot.SetHabilitado(6, true);
  plot.SetEjeXDivisiones(20);
  plot.SetEjes(1, 1000);
  plot.Paint();
  TPunto out;
  ASSERT_TRUE(plot.ObtenerPuntoClick(16, 100, &out));
  EXPECT_NEAR(out.x, 10, 1e-9);
  ASSERT_TRUE(plot.ObtenerPuntoClick(200, 100, &out));
  EXPECT_NEAR(out.x, 100, 1e-9);

  TGGraficoXY direct;
  direct.Paint();
  ASSERT_TRUE(direct.ObtenerPuntoClick(200, 100, &out));
  EXPECT_EQ(out, (TPunto{5, 5}));
}

TEST(ChartPixels, PrintingLeavesTheScreenAlone) {
  Chart c;
  c.Serie().AgregarPunto({0, 4.25});
  c.Serie().AgregarPunto({10, 4.25});
  c.chart.SetHabilitado(8, true);
  c.chart.Paint();
  c.chart.BallSetPosition({5, 4});
  const QImage bitmapBefore = c.Bitmap().copy();

  QImage page(2500, 1250, QImage::Format_ARGB32_Premultiplied);
  page.fill(Qt::white);
  {
    QtImageCanvas printer(&page, 600);
    c.chart.Imprimir(printer, {0, 0, 2500, 1250}, true, 1.0, 1.0);
  }
  EXPECT_EQ(CountPixels(page, IsBallColour), 0);
  // Margins 94, H = 1061: the series lies at Y = 1061 - 450.9 + 95 = 705, in black, 6 pixels wide.
  EXPECT_EQ(Pixel(page, 1300, 705), clBlack);
  EXPECT_EQ(Pixel(page, 1300, 690), clWhite);
  EXPECT_EQ(c.Bitmap(), bitmapBefore);

  // The screen layout survives the printout: hit test and incremental drawing still follow it.
  TPunto out;
  ASSERT_TRUE(c.chart.ObtenerPuntoClick(200, 100, &out));
  EXPECT_EQ(out, (TPunto{5, 5}));
  EXPECT_EQ(c.chart.MargenIzquierdoEfectivo(), 16);
}

TEST(ChartPixels, ShownChartsReachTheScreenAndAPictureIsWritten) {
  TFormatSettings saved = FormatSettings();
  FormatSettings() = TFormatSettings{};

  // The MAP chart of the substitution-curve editor: TPS axis, smoothed curve with point marks, and
  // a second curve on its own scale at the right.
  TGGraficoXYBMP chart;
  chart.SetWidth(480);
  chart.SetHeight(260);
  chart.SetColor(RGBColor(40, 44, 52));
  chart.SetHabilitado(9, true);
  chart.SetEjeXDivisiones(20);
  chart.SetEjes(1, 250);
  chart.SetEjes(3, 30);
  chart.SetEjeYDivisiones(6);
  for (int i : {0, 1, 2, 3, 4, 5}) chart.SetHabilitado(i, true);
  chart.SetTitulo(0, "MAP");
  chart.SetTitulo(1, "kPa");
  chart.SetTitulo(2, "ms");
  chart.SetEjes(4, 60);
  chart.SetEjes(5, 110);
  chart.SetColor(0, RGBColor(255, 240, 170));

  TPunto curve[16], second[16];
  TGSerie& s0 = *chart.Serie(0);
  s0.SetPuntos(curve);
  s0.SetEjeY(1, 30);
  s0.SetHabilitacion(3, true);
  s0.SetHabilitacion(5, true);
  s0.SetRadioMarca(3);
  s0.Pen().SetColor(RGBColor(200, 30, 30));
  s0.Pen().SetWidth(2);
  TGSerie& s1 = *chart.Serie(1);
  s1.SetPuntos(second);
  s1.SetEjeY(1, 100);
  s1.SetHabilitacion(3, true);
  s1.SetHabilitacion(0, true);
  s1.SetHabilitacion(1, true);
  s1.SetHabilitacion(2, true);
  s1.SetTitulo("%");
  s1.Pen().SetColor(RGBColor(30, 120, 220));
  chart.Lock();
  for (int i = 0; i < 16; ++i) {
    double x = i * 250.0 / 15;
    s0.AgregarPunto({x, 2 + 25 * (1 - std::exp(-x / 60))});
    s1.AgregarPunto({x, 50 + 40 * std::sin(x / 40)});
  }
  chart.Unlock();
  chart.SetHabilitado(8, true);
  chart.SetBallRadius(3);

  TGGraficoXY direct;
  direct.SetColor(RGBColor(20, 20, 20));
  TPunto line[2] = {{0, 5}, {9.9, 5}};
  direct.Serie(0)->SetPuntos(line);
  direct.Serie(0)->AgregarPunto(line[0]);
  direct.Serie(0)->AgregarPunto(line[1]);
  direct.Serie(0)->SetHabilitacion(3, true);
  direct.Serie(0)->Pen().SetColor(clRed);

  chart.show();
  direct.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  chart.BallSetPosition({100, 2 + 25 * (1 - std::exp(-100.0 / 60))});
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  QImage picture = chart.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  QImage directPicture = direct.grab().toImage().convertToFormat(QImage::Format_ARGB32);

  EXPECT_EQ(picture.size(), QSize(480, 260));
  EXPECT_EQ(picture, chart.Surface().convertToFormat(QImage::Format_ARGB32));
  EXPECT_GT(CountPixels(picture, IsBallColour), 10);
  EXPECT_EQ(Pixel(directPicture, 200, 100), clRed);  // the direct chart's line across the middle

  const QString folder = QCoreApplication::applicationDirPath() + "/gallery";
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(picture.save(folder + "/chart.png"));
  EXPECT_FALSE(QImage(folder + "/chart.png").isNull());

  FormatSettings() = saved;
}
