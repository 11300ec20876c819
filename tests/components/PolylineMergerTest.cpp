// The merging of straight runs in a series' smoothed line: which points the stroke keeps, and that
// a dense series drawn through the cairo painter looks as the same line stroked point by point.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "components/PolylineMerger.h"
#include "components/SeriesDrawing.h"
#include "platform/qt/GraphicsCanvas.h"

using chart::PolylineMerger;
using Point = PolylineMerger::Point;

namespace {

// The points a line is drawn to, from a move to `start` through `points` and the final flush.
std::vector<Point> Kept(Point start, const std::vector<Point>& points) {
  PolylineMerger merger;
  merger.MoveTo(start);
  std::vector<Point> kept;
  for (const Point& point : points)
    if (auto end = merger.LineTo(point)) kept.push_back(*end);
  if (auto end = merger.Flush()) kept.push_back(*end);
  return kept;
}

std::vector<Point> Straight(int count) {
  std::vector<Point> points;
  for (int i = 1; i <= count; ++i) points.push_back({double(i), 0.5 * i});
  return points;
}

}  // namespace

TEST(PolylineMerger, KeepsThePointsWhereTheLineBendsOrTurnsBack) {
  struct Case {
    const char* what;
    std::vector<Point> points;
    std::vector<Point> kept;
  };
  const std::vector<Case> cases = {
      {"within a tenth of a pixel: one segment", {{1, 0.04}, {2, -0.04}, {3, 0.03}, {4, 0}}, {{4, 0}}},
      {"a point off by more ends the run before it",
       {{1, 0}, {2, 0}, {3, 0.2}, {4, 0.2}},
       {{2, 0}, {4, 0.2}}},
      {"a spike is kept", {{1, 0}, {2, 5}, {3, 0}, {4, 0}}, {{1, 0}, {2, 5}, {3, 0}, {4, 0}}},
      {"a line that turns back reaches its far end", {{10, 0}, {5, 0}}, {{10, 0}, {5, 0}}},
      {"a point on the start is kept", {{1, 0}, {0, 0}, {2, 0}}, {{1, 0}, {0, 0}, {2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Point> kept = Kept({0, 0}, c.points);
    ASSERT_EQ(kept.size(), c.kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].x, c.kept[i].x) << i;
      EXPECT_EQ(kept[i].y, c.kept[i].y) << i;
    }
  }

  // A long straight run still ends every kLongestRun points.
  const std::vector<Point> kept = Kept({0, 0}, Straight(100));
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0].x, double(PolylineMerger::kLongestRun));
  EXPECT_EQ(kept[3].x, 100);
}

TEST(PolylineMerger, WithoutACurrentPointTheLineGoesToThePointAtOnce) {
  PolylineMerger merger;
  auto first = merger.LineTo({3, 4});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->x, 3);
  EXPECT_FALSE(merger.LineTo({4, 4}));
  merger.Forget();  // the pending point is dropped with the path it belonged to
  EXPECT_FALSE(merger.Flush());
  EXPECT_TRUE(merger.LineTo({5, 4}));
}

TEST(PolylineMerger, ADenseSeriesLooksTheSameAsStrokedPointByPoint) {
  constexpr int kWidth = 400, kHeight = 200, kPoints = 1500;
  std::vector<Point> points;
  for (int i = 0; i < kPoints; ++i)
    points.push_back({10 + i * 380.0 / kPoints, 100 - 80 * std::sin(i / 40.0) * std::cos(i / 330.0)});

  auto blank = [&] {
    auto bitmap = std::make_unique<plat::TBitmap>();
    bitmap->SetSize(kWidth, kHeight);
    bitmap->Canvas().Brush().SetColor(plat::clWhite);
    bitmap->Canvas().FillRect({0, 0, kWidth, kHeight});
    return bitmap;
  };
  auto merged = blank();
  {
    auto painter = chart::MakeCairoPainter(merged->Canvas());
    ASSERT_TRUE(painter);
    painter->SetSourceRgba(0, 0, 1, 1);
    painter->SetLineWidth(1);
    painter->MoveTo(points[0].x, points[0].y);
    for (const Point& p : points) painter->LineTo(p.x, p.y);
    painter->Stroke();
  }
  auto exact = blank();
  {
    QImage* image = exact->Canvas().Image();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        image->bits(), CAIRO_FORMAT_ARGB32, image->width(), image->height(), int(image->bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0, 0, 1, 1);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (const Point& p : points) cairo_line_to(cr, p.x, p.y);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
  }

  const QImage a = *merged->Canvas().Image(), b = *exact->Canvas().Image();
  int inked = 0, largest = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (q != QColor(Qt::white).rgb()) ++inked;
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  EXPECT_GT(inked, 2000);  // the line was drawn
  // A tenth of a pixel moves an edge pixel's shade by at most about a tenth of the range.
  EXPECT_LE(largest, 48);
}
