// The dashboard on a scripted link: scaling of the live words, the session's identity words, lambda
// layout, lamps and switch, the gas-pressure limits, the canvas lock and repaint economy.
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "app/DashboardFixture.h"
#include "components/AngularGauge.h"
#include "components/GVumetro.h"
#include "components/ShadowLabel.h"
#include "components/ThermometerBar.h"
#include "components/spSkinGEdit.h"
#include "session/ConfigSend.h"
#include "support/SessionLinkStaging.h"

namespace {

QString Text(const TspSkinGEdit* readout) {
  return readout->Text();
}

}  // namespace

TEST(Dashboard, LiveWordsAreScaledIntoTheirControls) {
  DashboardRig rig;
  rig.OneEcuOnGas();
  Dashboard& d = *rig.board;
  auto& vid = rig.link.vid;
  auto& vid2 = rig.link.vid2;
  vid[32] = 3456;
  vid[0] = 1234;
  vid[35] = 987;
  vid[1] = 45;
  vid[2] = -12;
  vid[34] = 123;
  vid[36] = 876;
  vid2[0x5C] = 456;
  vid2[0x5B] = 650;
  rig.link.averageGas = 4321;
  rig.link.averagePetrol = 5678;
  rig.session.WriteWord(ConfigBlock::Cnf, 17, 3);  // lambda sensor
  rig.session.WriteWord(ConfigBlock::Cnf, 18, 7);  // rail pressure

  rig.Tick();
  EXPECT_EQ(Text(d.GERPM2), "3456");
  EXPECT_DOUBLE_EQ(d.AGRPM->Position(), 3.456);
  EXPECT_EQ(Text(d.GEPRSGAS2), "1.23");
  EXPECT_DOUBLE_EQ(d.SGPRSGAS2->Position(), 1.234);
  EXPECT_EQ(Text(d.GETMPGAS2), "45");
  EXPECT_EQ(d.SGTMPGAS2->Position(), 45);
  EXPECT_EQ(Text(d.GETMPRED2), "-12");
  EXPECT_EQ(d.SGTMPRED2->Position(), -12);
  EXPECT_EQ(Text(d.GELAMBDA1), "12.30");
  EXPECT_EQ(d.SGLAMBDA1->Position(), 123);
  EXPECT_EQ(d.LLambda1->text(), "Lambda 1");
  EXPECT_EQ(Text(d.GELAMBDA2), "45.60");
  EXPECT_EQ(d.SGLAMBDA2->Position(), 456);
  EXPECT_EQ(d.LLambda2->text(), "Fuel Rail Pressure [%]");
  EXPECT_EQ(Text(d.GETIG), "4.32");
  EXPECT_DOUBLE_EQ(d.SGTIG->Position(), 4.321);
  EXPECT_EQ(Text(d.GETIN), "5.68");
  // MAP strategy off: the manifold pressure group is hidden and not filled.
  EXPECT_TRUE(d.SGPRSMAP->isHidden());
  EXPECT_TRUE(d.LBAR->isHidden());
  EXPECT_EQ(Text(d.GEPRSMAP), "");

  // Signed words; the MAP strategy bit; exhaust temperature; petrol time from its other source.
  vid[32] = -1;
  vid[0] = -250;
  rig.session.WriteWord(ConfigBlock::Cnf, 19, 0x0200);
  rig.session.WriteWord(ConfigBlock::Cnf, 18, 8);
  rig.session.WriteWord(ConfigBlock::Cnf2, 44, 1);
  vid2[0x58] = std::int16_t(50000);  // unsigned here: 50 ms
  rig.Tick();
  EXPECT_EQ(Text(d.GERPM2), "-1");
  EXPECT_DOUBLE_EQ(d.AGRPM->Position(), -0.001);
  EXPECT_EQ(Text(d.GEPRSGAS2), "-0.25");
  EXPECT_FALSE(d.SGPRSMAP->isHidden());
  EXPECT_FALSE(d.GEPRSMAP->isHidden());
  EXPECT_FALSE(d.LBAR->isHidden());
  EXPECT_EQ(Text(d.GEPRSMAP), "0.99");
  EXPECT_DOUBLE_EQ(d.SGPRSMAP->Position(), 0.987);
  EXPECT_EQ(d.LLambda2->text(), "Exhaust Temperature [C]");
  EXPECT_EQ(Text(d.GELAMBDA2), "650");
  EXPECT_EQ(d.SGLAMBDA2->Position(), 650);
  EXPECT_EQ(Text(d.GETIN), "50.00");
  EXPECT_DOUBLE_EQ(d.SGTIN->Position(), 50.0);
}

TEST(Dashboard, AddOnRowFollowsThePlatformAndItsCaptionComesBack) {
  DashboardRig rig;
  rig.OneEcuOnGas();
  Dashboard& d = *rig.board;
  const QString designCaption = d.LSGTINADDON->text();
  rig.link.vid2[0x59] = 500;   // substitution, tenths of a percent
  rig.link.vid2[0x3D] = 2500;  // add-on time, microseconds

  rig.session.IdentifyEcu(0x1A, rig.session.FirmwareVersion());  // an ID platform
  rig.Tick();
  EXPECT_EQ(d.LSGTINADDON->text(), "Sustitucion [%]");
  EXPECT_EQ(Text(d.GETINADDON), "50.00");
  EXPECT_DOUBLE_EQ(d.SGTINADDON->Position(), 15);  // 100 % fills the 30 ms bar

  // The next ECU of the run has add-on injection: its row is labelled as such again.
  rig.session.IdentifyEcu(0x16, rig.session.FirmwareVersion());
  rig.Tick();
  EXPECT_EQ(d.LSGTINADDON->text(), designCaption);
  EXPECT_EQ(Text(d.GETINADDON), "2.50");
  EXPECT_DOUBLE_EQ(d.SGTINADDON->Position(), 2.5);

  rig.session.IdentifyEcu(0x11, rig.session.FirmwareVersion());  // neither
  rig.Tick();
  EXPECT_EQ(Text(d.GETINADDON), "");
  EXPECT_EQ(d.SGTINADDON->Position(), d.SGTINADDON->PositionMin());
}

TEST(Dashboard, IdentityWordsUnitsAndErrorLamp) {
  DashboardRig rig;
  rig.OneEcuOnGas();
  Dashboard& d = *rig.board;
  auto& link = rig.link;
  link.vid2[0x76] = 0x0003;
  link.vid[12] = 0x0001;  // stored errors only, unit 1
  link.secondVid[4] = FakeLink::Status(2, 4);
  link.secondVid[8] = 0x0004;  // unit 2 has an active error
  link.secondVid[9] = 0x0001;

  // Unit 2 not followed (CNF item 19 bit 0 clear): its words are 0, the lamp looks at unit 1 alone.
  link.linkState[1] = 2;
  rig.Tick();
  EXPECT_EQ(rig.session.Unit1.LiveFirmwareVersion, 0x379);
  EXPECT_EQ(rig.session.Unit1.LockWord, 3);
  EXPECT_EQ(rig.session.Unit1.StoredErrors, 1u);
  EXPECT_EQ(rig.session.Unit2.ActiveErrors, 0u);
  EXPECT_EQ(rig.session.TotalCylinders, 4);
  EXPECT_FALSE(d.iLedError->isHidden());
  EXPECT_FALSE(rig.host.images[PanelImage::imLedErrorAmarillo]->isHidden());
  EXPECT_TRUE(rig.host.images[PanelImage::imLedErrorRojo]->isHidden());

  // Followed: unit 2's active error alone makes the lamp red.
  rig.session.WriteWord(ConfigBlock::Cnf, 19, 0x0001);
  rig.Tick();
  EXPECT_EQ(rig.session.Unit2.ActiveErrors, 0x00010004u);
  EXPECT_EQ(rig.session.TotalCylinders, 8);
  EXPECT_FALSE(rig.host.images[PanelImage::imLedErrorRojo]->isHidden());
  EXPECT_TRUE(rig.host.images[PanelImage::imLedErrorAmarillo]->isHidden());

  // Channel 1 not on line: not followed, whatever CNF item 19 says.
  link.linkState[1] = 1;
  link.vid[12] = 0;
  rig.Tick();
  EXPECT_EQ(rig.session.Unit2.StatusWord, 0);
  EXPECT_TRUE(d.iLedError->isHidden());
  EXPECT_TRUE(rig.host.images[PanelImage::imLedErrorRojo]->isHidden());

  // Firmware below 0x116: six cylinders on unit 1, none on unit 2, whatever the status words say.
  link.linkState[1] = 2;
  link.vid[6] = 0x115;
  rig.Tick();
  EXPECT_EQ(dash::CylinderCount(rig.session.Unit1.StatusWord), 6);
  EXPECT_EQ(dash::CylinderCount(rig.session.Unit2.StatusWord), 0);
  EXPECT_EQ(dash::FuelMode(rig.session.Unit1.StatusWord), 2);  // the other bits stay
  EXPECT_EQ(rig.session.TotalCylinders, 6);
}

// The session's live state is the main timer's to write: the dashboard draws from it and leaves it.
TEST(Dashboard, RefreshDrawsTheSessionsLiveStateAndWritesNothingThere) {
  DashboardRig rig;
  rig.OneEcuOnGas();
  rig.link.vid[kVidActiveErrorsLow] = 0x0001;
  rig.session.Unit1.StatusWord = FakeLink::Status(0, 4);  // petrol, as the session last took it
  rig.session.TotalCylinders = 4;
  const EcuUnit1State before = rig.session.Unit1;

  rig.board->RefreshDashboard();
  EXPECT_EQ(rig.session.Unit1.LiveFirmwareVersion, before.LiveFirmwareVersion);
  EXPECT_EQ(rig.session.Unit1.StatusWord, before.StatusWord);
  EXPECT_EQ(rig.session.Unit1.ActiveErrors, 0u);
  EXPECT_EQ(rig.session.TotalCylinders, 4);
  EXPECT_TRUE(
      rig.host.images[PanelImage::imLedGasVerde]->isHidden());  // the lamp follows the session, not the link
  EXPECT_TRUE(rig.board->iLedError->isHidden());

  rig.Tick();
  EXPECT_FALSE(rig.host.images[PanelImage::imLedGasVerde]->isHidden());
  EXPECT_FALSE(rig.board->iLedError->isHidden());
}

TEST(Dashboard, LockedCanvasOrConnectingKeepsThePictureWhileTheSessionTakesTheIdentity) {
  DashboardRig rig;
  rig.OneEcuOnGas();
  Dashboard& d = *rig.board;
  rig.link.vid[32] = 1000;
  rig.Tick();
  ASSERT_EQ(Text(d.GERPM2), "1000");

  rig.link.vid[32] = 2000;
  rig.link.vid[6] = 0x380;
  rig.canvas.Lock();  // a language switch further up
  rig.Tick();
  EXPECT_EQ(rig.session.Unit1.LiveFirmwareVersion, 0x380);
  EXPECT_EQ(Text(d.GERPM2), "1000");
  EXPECT_EQ(rig.canvas.depth(), 1);  // a skipped tick gives back nothing it did not take
  // Waiting steps run under the held lock (it is this thread's).
  d.ClearDashboard();
  EXPECT_EQ(Text(d.GERPM2), "");
  rig.canvas.Unlock();
  EXPECT_EQ(rig.canvas.depth(), 0);

  rig.Tick();
  ASSERT_EQ(Text(d.GERPM2), "2000");
  // A connect under way blanks the gauges as well: what they showed was the previous ECU's.
  SessionLinkTestAccess::Stage(rig.session, SessionLinkState::Connecting);
  rig.link.vid[6] = 0x381;
  rig.Tick();
  d.ClearDashboard();
  EXPECT_EQ(rig.session.Unit1.LiveFirmwareVersion, 0x381);
  EXPECT_EQ(Text(d.GERPM2), "");
  EXPECT_FALSE(rig.host.images[PanelImage::imFrenteApagado]->isHidden());
  SessionLinkTestAccess::Stage(rig.session, SessionLinkState::OnLine);
  rig.Tick();
  EXPECT_EQ(Text(d.GERPM2), "2000");
  EXPECT_EQ(rig.canvas.depth(), 0);
}

TEST(Dashboard, LambdaLayoutByTypeOnRefreshAndBlank) {
  struct Case {
    int type;
    bool refreshShown;
    const char* refreshCaption;  // nullptr: not changed
    bool blankShown, blankLabelShown;
  };
  const Case cases[] = {
      {-3, false, nullptr, true, false},
      {0, false, nullptr, false, false},
      {1, true, "Lambda 1", true, true},
      {6, true, "Lambda 1", true, true},
      {7, true, "Fuel Rail Pressure [%]", true, true},
      {8, true, "Exhaust Temperature [C]", true, true},
      {9, false, nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    DashboardRig rig;
    rig.OneEcuOnGas();
    Dashboard& d = *rig.board;
    rig.session.WriteWord(ConfigBlock::Cnf, 17, std::int16_t(c.type));
    d.ResetLambdaLayout();
    rig.link.vid[34] = 200;
    rig.Tick();
    EXPECT_EQ(d.ShownLambdaType1, c.type);
    EXPECT_EQ(!d.GELAMBDA1->isHidden(), c.refreshShown);
    EXPECT_EQ(!d.SGLAMBDA1->isHidden(), c.refreshShown);
    EXPECT_EQ(!d.LLambda1->isHidden(), c.refreshShown);
    if (c.refreshCaption) {
      EXPECT_EQ(d.LLambda1->text(), c.refreshCaption);
    }

    // Blanking lays out again only after the main timer forgot the layout.
    d.ClearDashboard();
    EXPECT_EQ(!d.GELAMBDA1->isHidden(), c.refreshShown);
    d.ResetLambdaLayout();
    d.ClearDashboard();
    EXPECT_EQ(!d.GELAMBDA1->isHidden(), c.blankShown);
    EXPECT_EQ(!d.SGLAMBDA1->isHidden(), c.blankShown);
    EXPECT_EQ(!d.LLambda1->isHidden(), c.blankLabelShown);
    if (c.blankShown) {
      EXPECT_EQ(Text(d.GELAMBDA1), "");
      EXPECT_EQ(d.SGLAMBDA1->Position(), d.SGLAMBDA1->Minimo());
    }
  }
}

TEST(Dashboard, FuelLampSwitchPicturesAndFuelToggle) {
  DashboardRig rig;
  rig.OneEcuOnGas();
  Dashboard& d = *rig.board;
  auto& link = rig.link;

  struct Step {
    int fuelMode, level;
    int picture;  // expected ShownSwitchPicture
    bool green;
    const char* caption;
  };
  const Step steps[] = {
      {2, 3, int(dash::SwitchPicture::GasQuarter3), true, "Gas"},
      {2, 7, int(dash::SwitchPicture::GasQuarter3), true, "Gas"},  // unknown level: unchanged
      {0, 7, int(dash::SwitchPicture::Petrol), false, "Petrol"},
      {1, 0, int(dash::SwitchPicture::PetrolReserve), false, "Petrol"},
      {5, 2, int(dash::SwitchPicture::PetrolReserve), false, "Petrol"},  // modes 3-7: unchanged
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.fuelMode << "/" << s.level);
    link.vid[4] = FakeLink::Status(s.fuelMode, 4);
    link.vid[3] = std::int16_t(s.level);
    rig.Tick();
    EXPECT_EQ(rig.ShownSwitchPicture(), s.picture);
    EXPECT_EQ(!rig.host.images[PanelImage::imLedGasVerde]->isHidden(), s.green);
    EXPECT_EQ(!rig.host.images[PanelImage::imLedGasRojo]->isHidden(), !s.green);
    EXPECT_TRUE(rig.host.images[PanelImage::imLedGasRojoOff]->isHidden());
    EXPECT_EQ(d.iLedGas->Caption(), s.caption);
  }

  // Blanking: the off picture and the dark lamp.
  d.ClearDashboard();
  EXPECT_EQ(rig.ShownSwitchPicture(), -1);
  EXPECT_FALSE(rig.host.images[PanelImage::imLedGasRojoOff]->isHidden());
  EXPECT_TRUE(rig.host.images[PanelImage::imLedGasVerde]->isHidden());
  EXPECT_TRUE(rig.host.images[PanelImage::imLedGasRojo]->isHidden());
  EXPECT_EQ(d.iLedGas->Caption(), "");
  // Right after a blanking, gas with an unknown level leaves the switch area empty.
  link.vid[4] = FakeLink::Status(2, 4);
  link.vid[3] = -1;
  rig.Tick();
  EXPECT_EQ(rig.ShownSwitchPicture(), -2);

  // The fuel lamp and every switch picture send the fuel toggle to the first ECU.
  link.sent.clear();
  d.ToggleFuel();
  emit rig.host.switchPictures[3]->clicked();
  emit rig.host.images[PanelImage::imFrenteApagado]->clicked();
  ASSERT_EQ(link.sent.size(), 3u);
  for (const auto& [channel, frame] : link.sent) {
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(frame, (EcuCommandFrame{0, 0, 0, 0, 0, 0, 0, 0}));
  }
}

TEST(Dashboard, BlankingEmptiesEveryReadoutAndGasPressureLimitsFollowTheConfiguration) {
  DashboardRig rig;
  rig.OneEcuOnGas();
  Dashboard& d = *rig.board;
  rig.link.vid[32] = 900;
  rig.link.vid[1] = 30;
  rig.link.vid[0] = 1100;
  rig.link.averageGas = 3000;
  rig.link.vid[20] = 3000;
  rig.session.WriteWord(ConfigBlock::Cnf, 27, 1400);
  rig.session.WriteWord(ConfigBlock::Cnf, 28, 4000);
  rig.session.IdentifyEcu(0x16, rig.session.FirmwareVersion());
  rig.Tick();
  EXPECT_DOUBLE_EQ(d.SGPRSGAS2->SectionEnd(2), 1.4);
  EXPECT_DOUBLE_EQ(d.SGPRSGAS2->SectionEnd(3), 4.0);
  EXPECT_TRUE(rig.host.MBAutocalibracion->isEnabled());

  rig.session.WriteWord(ConfigBlock::Cnf, 27, -1);
  rig.session.WriteWord(ConfigBlock::Cnf, 28, -1);
  d.ClearDashboard();
  EXPECT_DOUBLE_EQ(d.SGPRSGAS2->SectionEnd(2), 0.2);
  EXPECT_DOUBLE_EQ(d.SGPRSGAS2->SectionEnd(3), 4.75);
  for (TspSkinGEdit* readout :
       {d.GERPM2, d.GETMPGAS2, d.GEPRSGAS2, d.GETIG, d.GETIN, d.GETINADDON, d.Injectors().GETIGn[0],
        d.Injectors().GETINn[0], d.Adjustments().GECORRECCION, d.Adjustments().GESUMATI})
    EXPECT_EQ(Text(readout), "") << readout->objectName().toStdString();
  EXPECT_EQ(d.AGRPM->Position(), 0);
  EXPECT_EQ(d.SGTMPGAS2->Position(), d.SGTMPGAS2->PositionMin());
  EXPECT_EQ(d.Injectors().SGTIGn[0]->Position(), 0);
  EXPECT_TRUE(d.iLedError->isHidden());
  EXPECT_FALSE(rig.host.MBAutocalibracion->isEnabled());
  EXPECT_TRUE(d.GE_POSICION_TPS->isHidden());
}

TEST(Dashboard, UnchangedWordsRepaintNothing) {
  DashboardRig rig;
  rig.OneEcuOnGas();
  Dashboard& d = *rig.board;
  rig.link.vid[32] = 2500;
  rig.link.vid[20] = 4100;
  rig.link.vid[16] = 3900;
  rig.session.WriteWord(ConfigBlock::Cnf, 17, 1);
  rig.Tick();

  const std::vector<plat::TPaintBox*> instruments{d.AGRPM,
                                                  d.SGPRSGAS2,
                                                  d.SGTMPGAS2,
                                                  d.SGTIG,
                                                  d.SGTIN,
                                                  d.Injectors().SGTINn[0],
                                                  d.Injectors().SGTIGn[0],
                                                  d.Injectors().SGTINn[7],
                                                  d.iLedGas};
  std::vector<int> before;
  for (plat::TPaintBox* box : instruments) before.push_back(box->InvalidateCount());
  int shows = 0;
  struct Counter : QObject {
    int& count;
    explicit Counter(int& c) : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) ++count;
      return false;
    }
  } counter(shows);
  for (QObject* child : rig.client.findChildren<QWidget*>()) child->installEventFilter(&counter);

  rig.Tick();
  rig.Tick();
  for (std::size_t i = 0; i < instruments.size(); ++i)
    EXPECT_EQ(instruments[i]->InvalidateCount(), before[i]) << instruments[i]->objectName().toStdString();
  EXPECT_EQ(shows, 0);

  rig.link.vid[32] = 2600;
  rig.Tick();
  EXPECT_EQ(d.AGRPM->InvalidateCount(), before[0] + 1);
}
