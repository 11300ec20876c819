#pragma once
// The series of TGPlotXY: the curve model of ChartSeries with points the series owns, one selection
// flag per point, editing of the selected points, and a bits mode in which the drawing uses the
// lowest set bit of each y instead of y itself.
//
// Selection operations send no notification, so a caller can select many points and have them
// redrawn once by the editing operation that follows.

#include <vector>

#include "components/ChartSeries.h"

class TGPlotXYData : public ChartSeries {
 public:
  TGPlotXYData();

  TPunto LeerPunto(int index) const override;
  // Appends the point, unselected.
  void AgregarPunto(TPunto punto) override;
  void LimpiarSerie() override;

  bool BitsMode() const { return bitsMode_; }
  void SetBitsMode(bool on);  // OnChange only when it changes
  bool InBitsMode() const override { return bitsMode_; }

  // Indices that name no point are ignored (IsSelected answers false for them).
  bool IsSelected(int index) const;
  void Select(int index);
  void UnSelect(int index);
  void SelectPoint(int index, bool selected);
  void SelectAll();
  void UnSelectAll();

  // Mean x and mean y of the selected points; (0, 0) when none is selected.
  TPunto SelectedMean() const;
  // Adds `offset` to the y of every selected point; one OnChange when any was selected.
  void SelectedAdjustOffset(double offset);
  // Replaces the y values from the first to the last selected point by a straight line by point
  // index; one OnChange, and only when at least two points are selected.
  void SelectedInterpolate();

  // From another TGPlotXYData: as TGSerie's Assign, but the points and the selection are copied
  // into this series' own stores (nothing is shared), with one OnChange; BitsMode stays.
  void Assign(const plat::TPersistent* source) override;

 private:
  bool Holds(int index) const { return index >= 0 && index < CantidadPuntos(); }

  std::vector<TPunto> puntos_;
  std::vector<bool> selected_;  // packed, one flag per point
  bool bitsMode_ = false;
};
