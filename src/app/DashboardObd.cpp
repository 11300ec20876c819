// The OBD-II panel: connection and loop icons, the fuel trims and the trouble-code icon with its
// hint. Icons change only when they are shown or hidden, so a shown icon keeps its hint.
#include "app/Dashboard.h"
#include "app/DashboardControls.h"
#include "components/ImageControl.h"
#include "components/LinearGauge.h"
#include "platform/qt/QtMessageText.h"

using namespace dash;
using plat::Text;

namespace {

// Shows a hidden icon, with a hint when one is given.
void Show(ImageControl* icon, const QString* hint = nullptr) {
  if (!icon || !icon->isHidden()) return;
  if (hint) icon->setToolTip(*hint);
  icon->setVisible(true);
}

void Show(ImageControl* icon, const QString& hint) {
  Show(icon, &hint);
}

// Hides a shown icon; `clearHint` empties its hint as well.
void Hide(ImageControl* icon, bool clearHint = false) {
  if (!icon || icon->isHidden()) return;
  icon->setVisible(false);
  if (clearHint) icon->setToolTip(QString());
}

}  // namespace

void Dashboard::ResetObdPanel() {
  ObdStatus.fill(0);
  LastDtcs.fill(0);
  UpdateObdPanel(false);
}

void Dashboard::UpdateObdPanel(bool readFresh) {
  if (readFresh) {
    obd::Record fresh{};
    if (!link_ || !link_->GetObdStatus(fresh)) return;
    ObdStatus = fresh;
  }

  const std::uint16_t protocol = obd::ProtocolCode(ObdStatus);
  if (protocol == 0) {
    Hide(host_.images[PanelImage::imCHECK], true);
    Show(host_.images[PanelImage::imNOCHECK], Text(obd::kNoCodesTextId));
    if (host_.images[PanelImage::imNoOBD2] && host_.images[PanelImage::imNoOBD2]->isHidden()) {
      // The panel was showing OBD-II data: back to the no-data picture.
      Show(host_.images[PanelImage::imNoOBD2], Text(obd::kNotConnectedTextId));
      Hide(host_.images[PanelImage::imISO], true);
      Hide(host_.images[PanelImage::imCAN], true);
      ShowTrim(false, 0, GEShortTermFuel, LGShortTermFuel);
      ShowTrim(false, 0, GELongTermFuel, LGLongTermFuel);
      Show(host_.images[PanelImage::imNoLA]);
      Hide(host_.images[PanelImage::imLA]);
      Hide(host_.images[PanelImage::imLC]);
    }
    LastDtcs.fill(0);
    return;
  }

  QString hint = Text(plat::MessageId::runtime(obd::ProtocolTextId(protocol)));
  const std::uint16_t connection = obd::ConnectionKind(ObdStatus);
  if (connection == obd::kConnectionCan) {
    hint += ", " + Text(obd::kCanTextId);
    Hide(host_.images[PanelImage::imNoOBD2], true);
    Show(host_.images[PanelImage::imCAN], hint);
    Hide(host_.images[PanelImage::imISO], true);
  } else if (connection == obd::kConnectionIso) {
    hint += ", " + Text(obd::kIsoTextId);
    Hide(host_.images[PanelImage::imNoOBD2], true);
    Show(host_.images[PanelImage::imISO], hint);
    Hide(host_.images[PanelImage::imCAN], true);
  }
  // Another connection kind has no icon of its own: the icons stay as they are.

  ShowTrim(obd::ShortTermTrimValid(ObdStatus), obd::ShortTermTrim(ObdStatus), GEShortTermFuel,
           LGShortTermFuel);
  ShowTrim(obd::LongTermTrimValid(ObdStatus), obd::LongTermTrim(ObdStatus), GELongTermFuel, LGLongTermFuel);

  ImageControl* const loopIcons[] = {host_.images[PanelImage::imNoLA], host_.images[PanelImage::imLA],
                                     host_.images[PanelImage::imLC]};
  ImageControl* loop = host_.images[PanelImage::imNoLA];
  if (obd::LoopStateValid(ObdStatus))
    loop = obd::ClosedLoop(ObdStatus) ? host_.images[PanelImage::imLC] : host_.images[PanelImage::imLA];
  for (ImageControl* icon : loopIcons)
    if (icon != loop) Hide(icon);
  Show(loop);

  const obd::DtcList codes = obd::TroubleCodes(ObdStatus);
  if (codes != LastDtcs) {
    LastDtcs = codes;
    if (ImageControl* check = host_.images[PanelImage::imCHECK]) {
      if (codes[0] == 0) {
        check->setToolTip(Text(obd::kNoCodesTextId));
        check->setCursor(Qt::ArrowCursor);
      } else {
        check->setToolTip(QString::fromStdString(obd::TroubleCodeList(codes)));
        check->setCursor(Qt::PointingHandCursor);  // it opens the code list
      }
    }
  }
  const bool anyCode = LastDtcs != obd::DtcList{};
  if (anyCode) {
    if (host_.images[PanelImage::imCHECK] && host_.images[PanelImage::imCHECK]->isHidden()) {
      Show(host_.images[PanelImage::imCHECK]);
      Hide(host_.images[PanelImage::imNOCHECK]);
    }
  } else if (host_.images[PanelImage::imCHECK] && !host_.images[PanelImage::imCHECK]->isHidden()) {
    Hide(host_.images[PanelImage::imCHECK]);
    Show(host_.images[PanelImage::imNOCHECK]);
  }
}

void Dashboard::ShowTrim(bool valid, std::uint8_t raw, TspSkinGEdit* readout, LinearGauge* gauge) {
  if (valid) {
    const int percent = obd::TrimPercent(raw);
    ShowInteger(readout, percent);
    readout->setEnabled(true);
    gauge->SetPosition(percent);
    gauge->setEnabled(true);
  } else {
    Blank(readout);
    readout->setEnabled(false);
    gauge->SetPosition(0);
    gauge->setEnabled(false);
  }
}
