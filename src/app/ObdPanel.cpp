/*
 * Places the panel's two fuel-trim read-outs and gauges among the panel's picture icons and keeps
 * all of them in step with the link's OBD record. ApplySkinColours colours the gauges and widens
 * the read-outs to fit any trim, which pushes the gauges right. UpdateObdPanel optionally reads a
 * fresh record, then sets the connection icons, trims, loop icon and trouble-code icon from
 * ObdStatus. ResetObdPanel zeroes the record and redraws from it. The local Show and Hide act only
 * when an icon's visibility changes, so a hint is set only when an icon appears.
 */
#include "app/ObdPanel.h"

#include <QStringList>
#include <algorithm>
#include <utility>

#include "app/DashboardControls.h"
#include "components/ImageControl.h"
#include "components/LinearGauge.h"
#include "components/TextFit.h"
#include "platform/qt/QtMessageText.h"
#include "platform/qt/Translation.h"

using namespace dash;
using plat::Text;

namespace {

// Shows a hidden icon, with a hint when one is given.
void Show(ImageControl* icon, const QString* hint = nullptr) {
  // A shown icon keeps its hint and a null icon is ignored, so repeated updates never reset
  // tooltips.
  if (!icon || !icon->isHidden()) return;
  if (hint) icon->setToolTip(*hint);
  icon->setVisible(true);
}

void Show(ImageControl* icon, const QString& hint) {
  Show(icon, &hint);
}

// Hides a shown icon; `clearHint` empties its hint as well.
void Hide(ImageControl* icon, bool clearHint = false) {
  // Likewise, hiding a hidden or null icon does nothing, including clearing its hint.
  if (!icon || icon->isHidden()) return;
  icon->setVisible(false);
  if (clearHint) icon->setToolTip(QString());
}

constexpr int kObdGreen = 1689625;  // 0x19C819
// Where the design puts a trim's read-out and its gauge.
constexpr int kReadoutLeft = 8;
constexpr int kReadoutWidth = 48;
// The design's gap between read-out and gauge is 60 - (8 + 48) = 4 pixels, and ApplySkinColours
// keeps it when a read-out widens.
constexpr int kGaugeLeft = 60;

}  // namespace

ObdPanel::ObdPanel(QWidget* panel, const PanelImageSet& images) : QObject(panel), images_(images) {
  setObjectName("ObdPanel");
  GEShortTermFuel =
      NewReadout(panel, "GEShortTermFuel", {kReadoutLeft, 54, kReadoutWidth, 26}, Qt::AlignRight);
  GELongTermFuel = NewReadout(panel, "GELongTermFuel", {kReadoutLeft, 86, kReadoutWidth, 26}, Qt::AlignRight);
  // The panel's pictures say which is which: the read-outs have no labels.
  NameAs(GEShortTermFuel, N_("Short Term Fuel [%]"));
  NameAs(GELongTermFuel, N_("Long Term Fuel [%]"));
  const std::vector<GaugeSection> sections{
      {-25, kRed}, {-10, kYellow}, {10, plat::TColor(kObdGreen)}, {25, kYellow}, {50, kRed}};
  const auto gauge = [&](const char* name, QRect geometry, bool tickLabels) {
    auto* trim = new LinearGauge(panel);
    trim->setObjectName(name);
    trim->setGeometry(geometry);
    trim->SetRange(-50, 50);
    trim->SetMajorTickStep(25);
    trim->SetSections(sections);
    trim->SetShowTickLabels(tickLabels);
    return trim;
  };
  // Only the taller short-term gauge shows tick labels; both share the same range and sections.
  LGShortTermFuel = gauge("LGShortTermFuel", {kGaugeLeft, 52, 212, 32}, true);
  LGLongTermFuel = gauge("LGLongTermFuel", {kGaugeLeft, 88, 212, 22}, false);
  // All eight icons start hidden. A later update with a zero protocol, such as from ResetObdPanel,
  // then shows the no-data, no-check and no-loop icons.
  for (ImageControl* icon :
       {images_[PanelImage::imNoOBD2], images_[PanelImage::imCAN], images_[PanelImage::imISO],
        images_[PanelImage::imNoLA], images_[PanelImage::imLA], images_[PanelImage::imLC],
        images_[PanelImage::imCHECK], images_[PanelImage::imNOCHECK]})
    if (icon) icon->setVisible(false);
}

void ObdPanel::ApplySkinColours(const InstrumentColours& colours) {
  for (LinearGauge* gauge : {LGShortTermFuel, LGLongTermFuel}) {
    gauge->SetColor(colours.face);
    gauge->SetTickColor(colours.text);
    gauge->SetPointerColor(colours.text);
  }
  SetPointSize(GEShortTermFuel, 14);
  SetPointSize(GELongTermFuel, 14);
  // Wide enough for every trim a record can hold (-100 to 99) in that font; its gauge starts after it
  // and keeps its right end.
  QStringList trims;
  // Turning every raw byte from 0 to 255 through TrimPercent gives every text a read-out can show.
  // The widest of them in the current font sets the read-out's width.
  for (int raw = 0; raw <= 255; ++raw) trims << QString::number(obd::TrimPercent(std::uint8_t(raw)));
  for (auto [readout, gauge] :
       {std::pair{GEShortTermFuel, LGShortTermFuel}, std::pair{GELongTermFuel, LGLongTermFuel}}) {
    const int width = LineEditWidthFor(*readout, WidestTextWidth(readout->fontMetrics(), trims));
    // The read-out only grows; it never shrinks below its design width.
    readout->resize(std::max(readout->width(), width), readout->height());
    const int gap = kGaugeLeft - (kReadoutLeft + kReadoutWidth);
    QRect room = gauge->geometry();
    // The gauge's left edge moves to the read-out's right edge plus 1 plus the gap, while its
    // right edge stays put. With the design read-out (8 to 55) that gives 60; a read-out widened
    // to 56 pixels gives 68.
    room.setLeft(std::max(room.left(), readout->geometry().right() + 1 + gap));
    gauge->setGeometry(room);
  }
}

void ObdPanel::ResetObdPanel() {
  // A zeroed record gives protocol 0, so the update below takes the no-data branch.
  ObdStatus.fill(0);
  LastDtcs.fill(0);
  UpdateObdPanel(false);
}

void ObdPanel::UpdateObdPanel(bool readFresh) {
  if (readFresh) {
    obd::Record fresh{};
    // A failed read leaves the record and every control as they were.
    if (!link_->GetObdStatus(fresh)) return;
    ObdStatus = fresh;
  }

  const std::uint16_t protocol = obd::ProtocolCode(ObdStatus);
  if (protocol == 0) {
    Hide(images_[PanelImage::imCHECK], true);
    Show(images_[PanelImage::imNOCHECK], Text(obd::kNoCodesTextId));
    // The no-data icon is hidden only from construction or by the CAN or ISO branch. So the icons
    // and trims are reset only on a change to no data, not on every tick.
    if (images_[PanelImage::imNoOBD2] && images_[PanelImage::imNoOBD2]->isHidden()) {
      // The panel was showing OBD-II data: back to the no-data picture.
      Show(images_[PanelImage::imNoOBD2], Text(obd::kNotConnectedTextId));
      Hide(images_[PanelImage::imISO], true);
      Hide(images_[PanelImage::imCAN], true);
      ShowTrim(false, 0, GEShortTermFuel, LGShortTermFuel);
      ShowTrim(false, 0, GELongTermFuel, LGLongTermFuel);
      Show(images_[PanelImage::imNoLA]);
      Hide(images_[PanelImage::imLA]);
      Hide(images_[PanelImage::imLC]);
    }
    // Cleared so that codes arriving with the next record count as a change and set the check
    // icon's hint.
    LastDtcs.fill(0);
    return;
  }

  // The hint starts with the protocol's text, and the connection kind is appended for CAN or ISO.
  QString hint = Text(plat::MessageId::runtime(obd::ProtocolTextId(protocol)));
  const std::uint16_t connection = obd::ConnectionKind(ObdStatus);
  if (connection == obd::kConnectionCan) {
    hint += ", " + Text(obd::kCanTextId);
    Hide(images_[PanelImage::imNoOBD2], true);
    Show(images_[PanelImage::imCAN], hint);
    Hide(images_[PanelImage::imISO], true);
  } else if (connection == obd::kConnectionIso) {
    hint += ", " + Text(obd::kIsoTextId);
    Hide(images_[PanelImage::imNoOBD2], true);
    Show(images_[PanelImage::imISO], hint);
    Hide(images_[PanelImage::imCAN], true);
  }
  // Another connection kind has no icon of its own: the icons stay as they are.

  ShowTrim(obd::ShortTermTrimValid(ObdStatus), obd::ShortTermTrim(ObdStatus), GEShortTermFuel,
           LGShortTermFuel);
  ShowTrim(obd::LongTermTrimValid(ObdStatus), obd::LongTermTrim(ObdStatus), GELongTermFuel, LGLongTermFuel);

  ImageControl* const loopIcons[] = {images_[PanelImage::imNoLA], images_[PanelImage::imLA],
                                     images_[PanelImage::imLC]};
  // The no-loop icon stands when the loop state is invalid; exactly one of the three loop icons
  // ends up shown.
  ImageControl* loop = images_[PanelImage::imNoLA];
  if (obd::LoopStateValid(ObdStatus))
    loop = obd::ClosedLoop(ObdStatus) ? images_[PanelImage::imLC] : images_[PanelImage::imLA];
  for (ImageControl* icon : loopIcons)
    if (icon != loop) Hide(icon);
  Show(loop);

  const obd::DtcList codes = obd::TroubleCodes(ObdStatus);
  // The hint and cursor change only when the code list differs from the one last shown; a zero
  // first code counts as an empty list here.
  if (codes != LastDtcs) {
    LastDtcs = codes;
    if (ImageControl* check = images_[PanelImage::imCHECK]) {
      if (codes[0] == 0) {
        check->setToolTip(Text(obd::kNoCodesTextId));
        check->setCursor(Qt::ArrowCursor);
      } else {
        check->setToolTip(QString::fromStdString(obd::TroubleCodeList(codes)));
        check->setCursor(Qt::PointingHandCursor);  // it opens the code list
      }
    }
  }
  // Any non-zero entry counts as a code. The check and no-check icons swap only when that state
  // changes.
  const bool anyCode = LastDtcs != obd::DtcList{};
  if (anyCode) {
    if (images_[PanelImage::imCHECK] && images_[PanelImage::imCHECK]->isHidden()) {
      Show(images_[PanelImage::imCHECK]);
      Hide(images_[PanelImage::imNOCHECK]);
    }
  } else if (images_[PanelImage::imCHECK] && !images_[PanelImage::imCHECK]->isHidden()) {
    Hide(images_[PanelImage::imCHECK]);
    Show(images_[PanelImage::imNOCHECK]);
  }
}

void ObdPanel::ShowTrim(bool valid, std::uint8_t raw, TspSkinGEdit* readout, LinearGauge* gauge) {
  if (valid) {
    // The same percent drives both the read-out and the gauge. An invalid trim blanks the
    // read-out, sets the gauge to 0 and disables both.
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
