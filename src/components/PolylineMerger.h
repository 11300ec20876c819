#pragma once
// Merges the points of a polyline that lie within a tenth of a pixel of one straight segment, so
// that a dense series is stroked as fewer, longer segments: the antialiased stroke of a series with
// more points than pixels costs mostly per segment. A tenth of a pixel is also how far cairo lets
// its own curves stray from the exact shape, so the line looks the same.
//
// The segments kept end on points of the polyline; each point left out lies within the tolerance
// of the kept segment that spans it, and between its ends (a line that turns back is kept whole).

#include <array>
#include <optional>

namespace chart {

class PolylineMerger {
 public:
  static constexpr double kTolerance = 0.1;
  static constexpr int kLongestRun = 32;  // points merged into one segment at most

  struct Point {
    double x, y;
  };

  // A new polyline from `start`.
  void MoveTo(Point start);
  // No current point any more (after a stroke, or a shape whose end the merger does not know).
  void Forget();
  // Adds the next point; returns the point a line is due to now, if any.
  std::optional<Point> LineTo(Point point);
  // The run's end still to draw, if any: to draw before anything else is added to the path.
  std::optional<Point> Flush();

 private:
  // Whether every pending point lies within the tolerance of the segment from start_ to `end`.
  bool Covers(Point end) const;

  std::optional<Point> start_;
  std::array<Point, kLongestRun> pending_{};
  int pendingCount_ = 0;
};

}  // namespace chart
