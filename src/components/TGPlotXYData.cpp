/*
 * Keeps the points and the selection flags in two parallel vectors of equal length, which append,
 * clear and Assign change together. Each of these reports the length to ChartSeries through
 * SetCantidadPuntos, so Holds and the base class agree. An append notifies as a new point; bits
 * mode and the editing of selected points notify as a change.
 */
#include "components/TGPlotXYData.h"

#include <algorithm>

using namespace plat;

TGPlotXYData::TGPlotXYData() = default;

TPunto TGPlotXYData::LeerPunto(int index) const {
  if (!Holds(index)) return {};
  return puntos_[std::size_t(index)];
}

void TGPlotXYData::AgregarPunto(TPunto punto) {
  puntos_.push_back(punto);
  selected_.push_back(false);
  // The base count must follow the vector, since Holds bounds every index by CantidadPuntos.
  SetCantidadPuntos(int(puntos_.size()));
  NotifyNewPoint();
}

void TGPlotXYData::LimpiarSerie() {
  puntos_.clear();
  selected_.clear();
  ChartSeries::LimpiarSerie();
}

void TGPlotXYData::SetBitsMode(bool on) {
  if (on == bitsMode_) return;
  bitsMode_ = on;
  NotifyChange();
}

bool TGPlotXYData::IsSelected(int index) const {
  return Holds(index) && selected_[std::size_t(index)];
}

void TGPlotXYData::Select(int index) {
  SelectPoint(index, true);
}

void TGPlotXYData::UnSelect(int index) {
  SelectPoint(index, false);
}

void TGPlotXYData::SelectPoint(int index, bool selected) {
  if (Holds(index)) selected_[std::size_t(index)] = selected;
}

void TGPlotXYData::SelectAll() {
  std::fill(selected_.begin(), selected_.end(), true);
}

void TGPlotXYData::UnSelectAll() {
  std::fill(selected_.begin(), selected_.end(), false);
}

TPunto TGPlotXYData::SelectedMean() const {
  double sumX = 0.0, sumY = 0.0;
  int count = 0;
  for (std::size_t i = 0; i < puntos_.size(); ++i) {
    if (!selected_[i]) continue;
    sumX += puntos_[i].x;
    sumY += puntos_[i].y;
    ++count;
  }
  // With no selected point, returning (0, 0) avoids a division by zero.
  if (count == 0) return {};
  return {sumX / count, sumY / count};
}

void TGPlotXYData::SelectedAdjustOffset(double offset) {
  bool any = false;
  for (std::size_t i = 0; i < puntos_.size(); ++i) {
    if (!selected_[i]) continue;
    puntos_[i].y += offset;
    any = true;
  }
  if (any) NotifyChange();
}

void TGPlotXYData::SelectedInterpolate() {
  auto first = std::find(selected_.begin(), selected_.end(), true);
  if (first == selected_.end()) return;
  auto f = std::size_t(first - selected_.begin());
  std::size_t l = f;
  for (std::size_t i = f + 1; i < selected_.size(); ++i) {
    if (selected_[i]) l = i;
  }
  // A single selected point leaves nothing to interpolate.
  if (l == f) return;
  double yf = puntos_[f].y;
  double slope = (puntos_[l].y - yf) / double(l - f);
  // Example: f = 2 and l = 5 with y values 10 and 40 give slope 10 and y values 10, 20 and 30 at
  // points 2, 3 and 4. Point l keeps its own y, and unselected points between f and l are
  // overwritten too.
  for (std::size_t k = f; k < l; ++k) puntos_[k].y = double(k - f) * slope + yf;
  NotifyChange();
}

void TGPlotXYData::Assign(const TPersistent* source) {
  auto other = dynamic_cast<const TGPlotXYData*>(source);
  if (!other || other == this) return;
  AssignTools(*other);
  LimpiarSerie();
  puntos_ = other->puntos_;
  selected_ = other->selected_;
  SetCantidadPuntos(int(puntos_.size()));
  AssignSettings(*other);
}
