// The map editor's analysis side: the analysis block read by the timer and the two analysis tabs.
// The tabs stay hidden, so for now these do nothing.
#include "editors/TFMapeo.h"

void TFMapeo::BuildAnalysisGrid() {}

void TFMapeo::RequestAnalysisBlock() {}

void TFMapeo::RefreshAnalysis() {}

void TFMapeo::UpdateAnalysisSettings() {}
