#include <gtest/gtest.h>

#include <QImage>

#include "diagnosis/StripChart.h"

TEST(StripChartTest, TheTimeAxisShowsTheLastTenSecondsAndSlides) {
  StripChart chart;
  EXPECT_EQ(chart.EjeXOrigen(), 0);
  EXPECT_EQ(chart.EjeXFin(), 10);
  EXPECT_EQ(chart.EjeXDivisiones(), 2);
  for (int k = 1; k <= 200; ++k) chart.Append(0.05 * k, k);
  EXPECT_DOUBLE_EQ(chart.EjeXFin(), 10.0);
  chart.Append(10.05, 201);
  EXPECT_DOUBLE_EQ(chart.EjeXFin(), 10.05);
  EXPECT_NEAR(chart.EjeXOrigen(), 0.05, 1e-9);
  chart.Clear();
  EXPECT_EQ(chart.Trace().HeldSamples(), 0);
  EXPECT_EQ(chart.EjeXOrigen(), 0);
  EXPECT_EQ(chart.EjeXFin(), 10);
}

TEST(StripChartTest, HoldsTheLastSamplesAndDrawsOnlyThoseInView) {
  StripChart chart;
  const int total = StripChart::kHeldSamples + 1000;
  for (int k = 1; k <= total; ++k) chart.Append(0.05 * k, k);
  const StripSeries& trace = chart.Trace();
  ASSERT_EQ(trace.HeldSamples(), StripChart::kHeldSamples);
  EXPECT_EQ(trace.HeldSample(0).y, 1001);  // the oldest 1,000 went
  EXPECT_EQ(trace.HeldSample(StripChart::kHeldSamples - 1).y, total);
  // Ten seconds at 20 a second, and the one before them that the line comes in from.
  EXPECT_LE(trace.CantidadPuntos(), 202);
  EXPECT_GE(trace.CantidadPuntos(), 200);
  EXPECT_LT(trace.LeerPunto(0).x, chart.EjeXOrigen());
  EXPECT_GE(trace.LeerPunto(1).x, chart.EjeXOrigen());
  EXPECT_EQ(trace.LeerPunto(trace.CantidadPuntos() - 1).y, total);
}

TEST(StripChartTest, AViewBeginningAtTheOldestSampleFollowsItOut) {
  // Fewer samples than the ring holds, over less than ten seconds: the view is every sample, also
  // once the ring starts dropping them.
  StripSeries series(4);
  for (int k = 1; k <= 6; ++k) series.AgregarPunto({double(k), double(k)});
  ASSERT_EQ(series.HeldSamples(), 4);
  EXPECT_EQ(series.CantidadPuntos(), 4);
  EXPECT_EQ(series.LeerPunto(0).y, 3);
  EXPECT_EQ(series.LeerPunto(3).y, 6);
  series.ShowFrom(5);
  EXPECT_EQ(series.CantidadPuntos(), 3);  // 4, 5, 6
  EXPECT_EQ(series.LeerPunto(0).y, 4);
}

TEST(StripChartTest, TheTraceIsDrawnAcrossThePlot) {
  StripChart chart;
  chart.resize(400, 200);
  chart.SetYAxis(0, 10, 2);
  chart.Trace().Pen().SetColor(plat::clRed);
  chart.Trace().Pen().SetWidth(2);
  for (int k = 1; k <= 400; ++k) chart.Append(0.05 * k, 5);  // 20 s: the axis has slid
  chart.Paint();
  const QImage image = chart.ChartBitmap().Image();
  int red = 0;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.red() - pixel.green() > 60 && pixel.red() - pixel.blue() > 60) ++red;
    }
  // A level line across most of the plot's width.
  EXPECT_GT(red, 200);
}
