// The map editor's analysis side: the analysis block read by the timer and the two analysis tabs,
// which the editor keeps hidden.
#include <QTabWidget>

#include "editors/MapAnalysisView.h"
#include "editors/TFMapeo.h"

void TFMapeo::BuildAnalysisView() {
  Analysis = new MapAnalysisView(*this, TSAnalizerMap, TSAnalizerConf);
  // The analysis grid is coloured as the map grid: labels, selection, live cell, lambda classes.
  Analysis->SetCellFormat(
      [this](int col, int row, plat::TGridDrawState state) { return SGMapeoGetCellFormat(col, row, state); });
  connect(PCMaps, &QTabWidget::currentChanged, this, &TFMapeo::PCMapsChange);
}

void TFMapeo::RequestAnalysisBlock() {
  Analysis->RequestAnalysisBlock();
}

void TFMapeo::RefreshAnalysis() {
  Analysis->RefreshAnalysis();
}

void TFMapeo::PCMapsChange(int index) {
  if (index == PCMaps->indexOf(TSAnalizerMap))
    RefreshAnalysis();
  else if (index == PCMaps->indexOf(TSMapeo))
    RefreshMap();
}
