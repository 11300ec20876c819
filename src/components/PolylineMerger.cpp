#include "components/PolylineMerger.h"

namespace chart {

void PolylineMerger::MoveTo(Point start) {
  start_ = start;
  pendingCount_ = 0;
}

void PolylineMerger::Forget() {
  start_.reset();
  pendingCount_ = 0;
}

std::optional<PolylineMerger::Point> PolylineMerger::LineTo(Point point) {
  if (!start_) {
    // Nothing to measure against: the line goes to the point at once, which starts the next run.
    start_ = point;
    return point;
  }
  if (pendingCount_ == 0 || (pendingCount_ < kLongestRun && Covers(point))) {
    pending_[std::size_t(pendingCount_++)] = point;
    return std::nullopt;
  }
  const Point end = pending_[std::size_t(pendingCount_ - 1)];
  start_ = end;
  pending_[0] = point;
  pendingCount_ = 1;
  return end;
}

std::optional<PolylineMerger::Point> PolylineMerger::Flush() {
  if (pendingCount_ == 0) return std::nullopt;
  const Point end = pending_[std::size_t(pendingCount_ - 1)];
  start_ = end;
  pendingCount_ = 0;
  return end;
}

bool PolylineMerger::Covers(Point end) const {
  const double dx = end.x - start_->x, dy = end.y - start_->y;
  const double length2 = dx * dx + dy * dy;
  if (length2 == 0) return false;
  const double limit = kTolerance * kTolerance * length2;
  for (int i = 0; i < pendingCount_; ++i) {
    const double px = pending_[std::size_t(i)].x - start_->x, py = pending_[std::size_t(i)].y - start_->y;
    const double along = px * dx + py * dy;   // |segment| times the distance along it
    const double across = px * dy - py * dx;  // |segment| times the distance from it
    if (along < 0 || along > length2 || across * across > limit) return false;
  }
  return true;
}

}  // namespace chart
