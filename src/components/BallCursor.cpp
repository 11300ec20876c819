// The ball cursor, drawn over a copy of the chart's off-screen image so that it moves without the
// chart being redrawn, and the hit test that turns a pixel of the control into a data point.

#include <algorithm>
#include <cmath>

#include "components/ChartCore.h"
#include "platform/IntConvert.h"

using namespace plat;

namespace {
// The ball's own colours; BallPen and BallBrush only size it.
constexpr TColor kBallPenColor = 0x0080FF;
constexpr TColor kBallBrushColor = 0x2FBBFF;
constexpr int kBallPenWidth = 3;
}  // namespace

void ChartCore::BallChanged(TObject*) {
  ballSize_ = 2 * ballPen_->Width() + 2 * ballRadius_;
}

void ChartCore::SetPenBall(const TPen& pen) {
  ballPen_->Assign(&pen);
  BallChanged(this);
}

void ChartCore::SetBrushBall(const TBrush& brush) {
  ballBrush_->Assign(&brush);
  BallChanged(this);
}

void ChartCore::SetBallRadius(int radius) {
  ballRadius_ = radius;
  BallChanged(this);
}

void ChartCore::BallSetPosition(TPunto position) {
  ballPosition_ = position;
  BallRefreshPosition();
}

void ChartCore::BallRefreshPosition() {
  if (!ballEnabled_) return;
  // Nothing to show before the first Paint, or on a control of no size.
  if (!laidOut_ || chartBitmap_->Width() <= 0 || chartBitmap_->Height() <= 0) return;
  const int L = efectivo_[0], R = efectivo_[1], T = efectivo_[2], B = efectivo_[3];
  const double w = double(Width()) - L - R - ballPen_->Width();
  const double h = double(Height()) - T - B - ballPen_->Width();
  const double px = CurrentXScale().Fraction(ballPosition_.x) * w;
  double py = (ballPosition_.y - ejeYOrigen_) * h / (ejeYFin_ - ejeYOrigen_);
  const bool visible = w > 0 && h > 0 && px >= 0 && px <= w && !std::isnan(py);
  if (visible) py = std::clamp(py, 1.0, h - 1);

  TCanvas& canvas = Canvas();
  canvas.Lock();
  const TRect whole{0, 0, Width(), Height()};
  // The copy erases the previous ball, also when the new one is out of view.
  canvas.CopyRect(whole, chartBitmap_->Canvas(), whole);
  if (visible) {
    const double cx = L + px;
    const double cy = T + 1 + h - py;
    const int half = ballSize_ / 2;
    canvas.Pen().SetColor(kBallPenColor);
    canvas.Pen().SetStyle(TPenStyle::psSolid);
    canvas.Pen().SetWidth(kBallPenWidth);
    canvas.Brush().SetColor(kBallBrushColor);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Ellipse(Trunc(cx - half), Trunc(cy - half), Trunc(cx + half), Trunc(cy + half));
  }
  canvas.Unlock();
}

bool ChartCore::ObtenerPuntoClick(int x, int y, TPunto* out) const {
  // The margins are those of the last screen drawing; before it there is no plot to hit.
  if (!laidOut_) return false;
  const int L = efectivo_[0], R = efectivo_[1], T = efectivo_[2], B = efectivo_[3];
  if (x < L || x > Width() - R || y < T || y > Height() - B) return false;
  const int w = Width() - L - R;
  const int h = Height() - B - T;
  if (w <= 0 || h <= 0) return false;
  const int fromLeft = x - L;
  const int fromBottom = h - (y - T);
  if (out) {
    out->x = CurrentXScale().ValueAt(fromLeft, w);
    out->y = fromBottom * (ejeYFin_ - ejeYOrigen_) / h + ejeYOrigen_;
  }
  return true;
}
