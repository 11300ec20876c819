#pragma once
// Small helpers the dashboard's files share for its read-outs and for showing and hiding controls.

#include <QString>
#include <QWidget>

#include "components/spSkinGEdit.h"

namespace dash {

// A read-out: read-only, fixed point with 2 decimals (precision 4), kept out of window translation
// since it shows values, not texts.
TspSkinGEdit* NewReadout(QWidget* parent, const char* name, QRect geometry, Qt::Alignment alignment);

inline void ShowReal(TspSkinGEdit* readout, double value) {
  readout->SetVariable(value);
}
inline void ShowInteger(TspSkinGEdit* readout, int value) {
  readout->SetVariable(value);
}
inline void Blank(TspSkinGEdit* readout) {
  readout->SetText(QString());
}

// Shows or hides a control only when that changes something: the refresh runs every 50 ms.
inline void SetShown(QWidget* widget, bool shown) {
  if (widget && widget->isHidden() == shown) widget->setVisible(shown);
}
inline bool IsShown(const QWidget* widget) {
  return widget && !widget->isHidden();
}

}  // namespace dash
