#pragma once
// The OBD-II panel: connection and loop icons, the fuel trims and the trouble-code icon with its
// hint, from the OBD-II status record the interface reports. Icons change only when they are
// shown or hidden, so a shown icon keeps its hint.
//
// The session timer drives it: UpdateObdPanel while the interface is on line, ResetObdPanel while
// it is not. User-interface thread only.

#include <QObject>

#include "components/PanelPictures.h"
#include "link/LinkView.h"
#include "session/ObdStatus.h"

class LinearGauge;
class QWidget;
class TspSkinGEdit;
namespace dash {
struct InstrumentColours;
}

class ObdPanel : public QObject {
 public:
  // Builds the read-outs and gauges on `panel` and hides the icons of `images` until the first
  // update decides which to show.
  ObdPanel(QWidget* panel, const PanelImageSet& images);

  // The link the record comes from (not owned); see Dashboard::SetLink.
  void SetLink(LinkView& link) { link_ = &link; }

  // Shows ObdStatus, after copying the link's record into it when `readFresh` (a link without a
  // record to give leaves everything as it is).
  void UpdateObdPanel(bool readFresh);
  // Forgets the record and the codes, then shows the panel without data.
  void ResetObdPanel();
  int GetLambdaFromObdTrim() const { return obd::LambdaFromTrim(ObdStatus); }
  void ApplySkinColours(const dash::InstrumentColours& colours);

  obd::Record ObdStatus{};  // the OBD-II status last read; other windows read it
  obd::DtcList LastDtcs{};  // the trouble codes last shown

  // --- controls (reached by name by tests)
  TspSkinGEdit* GEShortTermFuel = nullptr;
  TspSkinGEdit* GELongTermFuel = nullptr;
  LinearGauge* LGShortTermFuel = nullptr;
  LinearGauge* LGLongTermFuel = nullptr;

 private:
  void ShowTrim(bool valid, std::uint8_t raw, TspSkinGEdit* readout, LinearGauge* gauge);

  PanelImageSet images_;
  LinkView* link_ = &NoLink();  // never null
};
