// The OBD-II panel on a scripted link: icons and their hints on transitions only, the trims, the
// trouble-code hint, and the panel without data.
#include <gtest/gtest.h>

#include "ProgramFolderFixture.h"
#include "app/DashboardFixture.h"
#include "components/LinearGauge.h"
#include "components/spSkinGEdit.h"

namespace {

void SetRecord(obd::Record& record, std::uint16_t protocol, std::uint16_t connection, std::uint8_t valid,
               std::uint8_t loop, std::uint8_t shortTerm, std::uint8_t longTerm,
               std::initializer_list<std::uint16_t> codes = {}) {
  record.fill(0);
  record[0] = std::uint8_t(protocol);
  record[1] = std::uint8_t(protocol >> 8);
  record[2] = std::uint8_t(connection);
  record[8] = loop;
  record[9] = valid;
  record[11] = shortTerm;
  record[12] = longTerm;
  std::size_t at = 20;
  for (std::uint16_t code : codes) {
    record[at++] = std::uint8_t(code);
    record[at++] = std::uint8_t(code >> 8);
  }
}

bool Shown(const QWidget* widget) {
  return !widget->isHidden();
}

}  // namespace

TEST(ObdPanel, ConnectionIconsHintsAndTrims) {
  DashboardRig rig;
  ObdPanel& d = rig.board->Obd();
  const DashboardHost& h = rig.host;
  // All icons start hidden; the first update without data shows the no-data picture.
  EXPECT_FALSE(Shown(h.images[PanelImage::imNoOBD2]));
  EXPECT_FALSE(Shown(h.images[PanelImage::imNOCHECK]));
  d.ResetObdPanel();
  EXPECT_TRUE(Shown(h.images[PanelImage::imNoOBD2]));
  EXPECT_EQ(h.images[PanelImage::imNoOBD2]->toolTip(), "Not Connected");
  EXPECT_TRUE(Shown(h.images[PanelImage::imNOCHECK]));
  EXPECT_EQ(h.images[PanelImage::imNOCHECK]->toolTip(), "(Non DTCs Detected)");
  EXPECT_TRUE(Shown(h.images[PanelImage::imNoLA]));
  EXPECT_FALSE(d.GEShortTermFuel->isEnabled());
  EXPECT_FALSE(d.LGLongTermFuel->isEnabled());
  EXPECT_EQ(rig.link.obdReads, 0);  // a reset does not ask the link

  // Protocol 13 over CAN, closed loop, trims valid.
  SetRecord(rig.link.obdRecord, 13, 1, 0x07, 0x40, 0, 200);
  d.UpdateObdPanel(true);
  EXPECT_EQ(rig.link.obdReads, 1);
  EXPECT_FALSE(Shown(h.images[PanelImage::imNoOBD2]));
  EXPECT_EQ(h.images[PanelImage::imNoOBD2]->toolTip(), "");
  EXPECT_TRUE(Shown(h.images[PanelImage::imCAN]));
  EXPECT_EQ(h.images[PanelImage::imCAN]->toolTip(), "OBD-II (Extended Can), through CAN ( Pins 6 & 14 )");
  EXPECT_TRUE(Shown(h.images[PanelImage::imLC]));
  EXPECT_FALSE(Shown(h.images[PanelImage::imNoLA]));
  EXPECT_EQ(d.GEShortTermFuel->Text(), "-100");
  EXPECT_TRUE(d.GEShortTermFuel->isEnabled());
  EXPECT_EQ(d.LGShortTermFuel->Position(), -100);  // kept as set; drawn at the -50 end
  EXPECT_EQ(d.LGShortTermFuel->DrawnPosition(), -50);
  EXPECT_EQ(d.GELongTermFuel->Text(), "56");

  // Trims 127/128/255; the long-term one turns invalid; the loop state becomes open, then unknown.
  for (auto [raw, text] : {std::pair{127, "0"}, {128, "0"}, {255, "99"}}) {
    SetRecord(rig.link.obdRecord, 6, 1, 0x03, 0x00, std::uint8_t(raw), 0);
    d.UpdateObdPanel(true);
    EXPECT_EQ(d.GEShortTermFuel->Text(), text) << raw;
    EXPECT_EQ(d.GELongTermFuel->Text(), "");
    EXPECT_FALSE(d.GELongTermFuel->isEnabled());
    EXPECT_EQ(d.LGLongTermFuel->Position(), 0);
    EXPECT_TRUE(Shown(h.images[PanelImage::imLA]));
  }
  // Another protocol while the CAN icon stays shown keeps its hint.
  EXPECT_EQ(h.images[PanelImage::imCAN]->toolTip(), "OBD-II (Extended Can), through CAN ( Pins 6 & 14 )");

  // ISO: the icons swap and the new icon gets the hint of the protocol now reported.
  SetRecord(rig.link.obdRecord, 3, 2, 0x00, 0x40, 128, 128);
  d.UpdateObdPanel(true);
  EXPECT_TRUE(Shown(h.images[PanelImage::imISO]));
  EXPECT_FALSE(Shown(h.images[PanelImage::imCAN]));
  EXPECT_EQ(h.images[PanelImage::imCAN]->toolTip(), "");
  EXPECT_EQ(h.images[PanelImage::imISO]->toolTip(), "Magnetti Marelli, through ISO ( Pins 7 & 15 )");
  EXPECT_TRUE(Shown(h.images[PanelImage::imNoLA]));
  EXPECT_FALSE(Shown(h.images[PanelImage::imLC]));

  // An unknown connection keeps the icons as they are.
  SetRecord(rig.link.obdRecord, 3, 9, 0x00, 0x00, 128, 128);
  d.UpdateObdPanel(true);
  EXPECT_TRUE(Shown(h.images[PanelImage::imISO]));
  EXPECT_FALSE(Shown(h.images[PanelImage::imNoOBD2]));

  // The link has nothing to give: the panel stays as it was.
  rig.link.obdAvailable = false;
  SetRecord(rig.link.obdRecord, 0, 0, 0, 0, 0, 0);
  d.UpdateObdPanel(true);
  EXPECT_TRUE(Shown(h.images[PanelImage::imISO]));

  // Interface off line: back to "Not Connected", read-outs emptied and disabled.
  d.ResetObdPanel();
  EXPECT_TRUE(Shown(h.images[PanelImage::imNoOBD2]));
  EXPECT_FALSE(Shown(h.images[PanelImage::imISO]));
  EXPECT_EQ(d.GEShortTermFuel->Text(), "");
  EXPECT_FALSE(d.LGShortTermFuel->isEnabled());
  EXPECT_EQ(d.GetLambdaFromObdTrim(), 500);
}

TEST(ObdPanel, TroubleCodesAndTheirHint) {
  DashboardRig rig;
  ObdPanel& d = rig.board->Obd();
  const DashboardHost& h = rig.host;
  d.ResetObdPanel();

  SetRecord(rig.link.obdRecord, 12, 1, 0x02, 0, 64, 0, {0x0133, 0xC100});
  d.UpdateObdPanel(true);
  EXPECT_TRUE(Shown(h.images[PanelImage::imCHECK]));
  EXPECT_FALSE(Shown(h.images[PanelImage::imNOCHECK]));
  EXPECT_EQ(h.images[PanelImage::imCHECK]->toolTip(), "P0133, U0100");
  EXPECT_EQ(h.images[PanelImage::imCHECK]->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(d.LastDtcs[1], std::int16_t(0xC100));
  EXPECT_EQ(d.GetLambdaFromObdTrim(), 1000);

  // The same list again: the hint is not rebuilt (a hint set meanwhile stays).
  h.images[PanelImage::imCHECK]->setToolTip("kept");
  d.UpdateObdPanel(true);
  EXPECT_EQ(h.images[PanelImage::imCHECK]->toolTip(), "kept");

  SetRecord(rig.link.obdRecord, 12, 1, 0x02, 0, 64, 0, {0x0133, 0xC100, 0x8001});
  d.UpdateObdPanel(true);
  EXPECT_EQ(h.images[PanelImage::imCHECK]->toolTip(), "P0133, U0100, B0001");

  // The list shrinks to none: the no-code icon, and the code icon's hint says so.
  SetRecord(rig.link.obdRecord, 12, 1, 0x02, 0, 64, 0);
  d.UpdateObdPanel(true);
  EXPECT_FALSE(Shown(h.images[PanelImage::imCHECK]));
  EXPECT_TRUE(Shown(h.images[PanelImage::imNOCHECK]));
  EXPECT_EQ(h.images[PanelImage::imCHECK]->toolTip(), "(Non DTCs Detected)");
  EXPECT_EQ(h.images[PanelImage::imCHECK]->cursor().shape(), Qt::ArrowCursor);
}

class ObdPanelLanguage : public ProgramFolderTest {};

TEST_F(ObdPanelLanguage, HintsSetWhileInAnotherLanguageSurviveTheSwitchBack) {
  AddCatalogue("es", {{"OBD-II (Extended Can)", "OBD-II (Can Extendido)"},
                      {"Toyota", "Toyota-ES"},
                      {"through CAN ( Pins 6 & 14 )", "por CAN ( Pines 6 y 14 )"},
                      {"(Non DTCs Detected)", "(Sin DTCs)"}});
  DashboardRig rig;
  ObdPanel& d = rig.board->Obd();
  const DashboardHost& h = rig.host;
  plat::TranslateComponent(&rig.client);  // as the main window does at start
  d.ResetObdPanel();

  SetRecord(rig.link.obdRecord, 13, 1, 0x02, 0, 64, 0, {0x0133});
  d.UpdateObdPanel(true);
  ASSERT_EQ(h.images[PanelImage::imCHECK]->toolTip(), "P0133");
  ASSERT_EQ(h.images[PanelImage::imCAN]->toolTip(), "OBD-II (Extended Can), through CAN ( Pins 6 & 14 )");

  plat::UseLanguage("es");
  plat::RetranslateComponent(&rig.client);
  // New codes, and the CAN icon shown again (after ISO) with the hint of another protocol.
  SetRecord(rig.link.obdRecord, 3, 2, 0x02, 0, 64, 0, {0x0420});
  d.UpdateObdPanel(true);
  SetRecord(rig.link.obdRecord, 6, 1, 0x02, 0, 64, 0, {0x0420});
  d.UpdateObdPanel(true);
  ASSERT_EQ(h.images[PanelImage::imCHECK]->toolTip(), "P0420");
  ASSERT_EQ(h.images[PanelImage::imCAN]->toolTip(), "Toyota-ES, por CAN ( Pines 6 y 14 )");
  ASSERT_EQ(h.images[PanelImage::imNOCHECK]->toolTip(), "(Sin DTCs)");

  plat::UseLanguage("en");
  plat::RetranslateComponent(&rig.client);
  EXPECT_EQ(h.images[PanelImage::imCHECK]->toolTip(), "P0420");
  EXPECT_EQ(h.images[PanelImage::imCAN]->toolTip(),
            "Toyota-ES, por CAN ( Pines 6 y 14 )");  // as set; the next change renews it
  EXPECT_EQ(h.images[PanelImage::imNOCHECK]->toolTip(),
            "(Non DTCs Detected)");  // a translated text still goes back
}
