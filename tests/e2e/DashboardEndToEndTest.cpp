// The whole program's dashboard against the simulated interface device, in real time: the main
// window's 50 ms timer runs the connect sequence and refreshes the dashboard, the link thread talks
// to the simulator, and what the dashboard sends arrives at the simulated ECU byte for byte.
// Pictures of the window go to test-artifacts/ in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <vector>

#include "app/Dashboard.h"
#include "app/TFMain.h"
#include "components/AngularGauge.h"
#include "components/ImageControl.h"
#include "components/LinearGauge.h"
#include "components/ShadowLabel.h"
#include "components/ThermometerBar.h"
#include "components/spSkinGEdit.h"
#include "e2e/ProgramRig.h"
#include "platform/qt/QtEventLoop.h"
#include "session/ConfigSend.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"

namespace {

class DashboardEndToEnd : public ProgramRig {
 protected:
  void Start() override {
    ProgramRig::Start();
    board = window->Board();
  }

  Dashboard* board = nullptr;
};

}  // namespace

TEST_F(DashboardEndToEnd, LiveWordsAreScaledAsTheEcuSendsThem) {
  ecu.cnf[17] = 3;  // lambda 1: a sensor
  ecu.cnf[18] = 7;  // lambda 2: rail pressure
  device.attachEcu(0, ecu);
  Start();
  ASSERT_TRUE(OnLine());
  EcuSession& session = window->Session;
  EXPECT_EQ(session.PlatformNumber(), 0x16);

  struct Row {
    const char* what;
    std::function<void(sim::SimEcu&)> ecu;
    std::function<void()> configuration;  // the working copy, as an editor would change it
    std::function<bool()> shown;
  };
  const Row rows[] = {
      {"engine speed", [](sim::SimEcu& e) { e.vid[32] = 3456; }, [] {},
       [&] { return board->GERPM2->Text() == "3456" && board->AGRPM->Position() == 3.456; }},
      {"engine speed, signed", [](sim::SimEcu& e) { e.vid[32] = -1; }, [] {},
       [&] { return board->GERPM2->Text() == "-1" && board->AGRPM->Position() == -0.001; }},
      {"gas pressure", [](sim::SimEcu& e) { e.vid[0] = 1234; }, [] {},
       [&] { return board->GEPRSGAS2->Text() == "1.23" && board->SGPRSGAS2->Position() == 1.234; }},
      {"manifold pressure without the MAP strategy", [](sim::SimEcu& e) { e.vid[35] = 987; }, [] {},
       [&] { return board->SGPRSMAP->isHidden() && board->GEPRSMAP->Text() == ""; }},
      {"manifold pressure with it", [](sim::SimEcu&) {},
       [&] { session.WriteWord(ConfigBlock::Cnf, 19, 0x0200); },
       [&] {
         return !board->SGPRSMAP->isHidden() && !board->LBAR->isHidden() &&
                board->GEPRSMAP->Text() == "0.99" && board->SGPRSMAP->Position() == 0.987;
       }},
      {"temperatures",
       [](sim::SimEcu& e) {
         e.vid[1] = 45;
         e.vid[2] = 80;
       },
       [] {},
       [&] {
         return board->GETMPGAS2->Text() == "45" && board->SGTMPGAS2->Position() == 45 &&
                board->GETMPRED2->Text() == "80";
       }},
      {"lambda sensor and rail pressure",
       [](sim::SimEcu& e) {
         e.vid[34] = 123;
         e.vid2[0x5C] = 456;
       },
       [] {},
       [&] {
         return board->GELAMBDA1->Text() == "12.30" && board->LLambda1->text() == "Lambda 1" &&
                board->LLambda2->text() == "Fuel Rail Pressure [%]" && board->GELAMBDA2->Text() == "45.60";
       }},
      {"exhaust temperature", [](sim::SimEcu& e) { e.vid2[0x5B] = 650; },
       [&] { session.WriteWord(ConfigBlock::Cnf, 18, 8); },
       [&] {
         return board->LLambda2->text() == "Exhaust Temperature [C]" && board->GELAMBDA2->Text() == "650";
       }},
      {"injection times",
       [](sim::SimEcu& e) {
         for (int i = 20; i < 24; ++i) e.vid[std::size_t(i)] = 2500;
         e.vid[16] = 4000;
       },
       [] {},
       [&] {
         return board->GETIG->Text() == "2.50" && board->GETIN->Text() == "3.25" &&
                board->Injectors().GETIGn[3]->Text() == "2.50" &&
                board->Injectors().GETINn[0]->Text() == "4.00";
       }},
  };
  for (const Row& row : rows) {
    Ecu(0, row.ecu);
    row.configuration();
    EXPECT_TRUE(WaitUntil(row.shown))
        << row.what << ": rpm '" << board->GERPM2->Text().toStdString() << "' gas '"
        << board->GEPRSGAS2->Text().toStdString() << "' lambda '" << board->GELAMBDA1->Text().toStdString()
        << "' / '" << board->GELAMBDA2->Text().toStdString() << "'";
  }
  EXPECT_EQ(session.Unit1.LiveFirmwareVersion, 0x379);
  EXPECT_EQ(session.TotalCylinders, 4);
}

TEST_F(DashboardEndToEnd, FuelAndInjectorCommandsReachTheEcuByteForByte) {
  device.attachEcu(0, ecu);
  Start();
  ASSERT_TRUE(OnLine());
  ASSERT_TRUE(WaitUntil([&] { return board->iLedGas->Caption() == "Gas"; }));

  board->iLedGas->OnClick(board->iLedGas);
  ASSERT_TRUE(FramesArrive(0, 1));
  EXPECT_EQ(Frames(0)[0], Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
  // The ECU runs on petrol now, and the lamp shows what it reports.
  EXPECT_TRUE(WaitUntil([&] { return board->iLedGas->Caption() == "Petrol"; }));
  // Fuel mode 1 with the gas level 3 the simulated ECU reports: the petrol switch at three quarters.
  EXPECT_TRUE(WaitUntil([&] { return !window->Picture(PanelImage::imFrenteNafta34)->isHidden(); }));

  // Gas bar of row 3: cut; once the ECU reports the cut, the next click restores it.
  board->Injectors().SGTIGn[2]->OnClick(board->Injectors().SGTIGn[2]);
  ASSERT_TRUE(FramesArrive(0, 2));
  EXPECT_EQ(Frames(0)[1], Bytes({0x03, 0x16}));
  Ecu(0, [](sim::SimEcu& e) { e.vid[10] = 0x0004; });
  ASSERT_TRUE(WaitUntil([&] { return board->Injectors().GasInjectorCut[2]; }));
  board->Injectors().SGTIGn[2]->OnClick(board->Injectors().SGTIGn[2]);
  // Petrol bar of row 1.
  board->Injectors().SGTINn[0]->OnClick(board->Injectors().SGTINn[0]);
  ASSERT_TRUE(FramesArrive(0, 4));
  const std::vector<Frame> frames = Frames(0);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[2], Bytes({0x04, 0x16}));
  EXPECT_EQ(frames[3], Bytes({0x0D, 0x14}));
}

TEST_F(DashboardEndToEnd, CorrectionStepReachesTheEcuAfterTheDelayAndOffLineOnlyTheWorkingCopy) {
  ecu.cnf[4] = 100;
  StartOnLine();
  EcuSession& session = window->Session;
  ASSERT_TRUE(WaitUntil([&] { return board->Adjustments().GECORRECCION->Text() == "10"; }));
  const auto ecuHolds = [&](int word, std::int16_t value) {
    bool holds = false;
    device.withEcu(0, [&](sim::SimEcu& e) { holds = e.cnf[std::size_t(word)] == value; });
    return holds;
  };

  QElapsedTimer sinceClick;
  sinceClick.start();
  board->Adjustments().spSkinButton12->click();  // + 1 %
  EXPECT_EQ(session.WorkingCnf()[4], 110);
  EXPECT_EQ(window->StatusPanelText(StatusPanel::SPConfiguracionModificada), "Settings Not Saved");
  ASSERT_TRUE(WaitUntil([&] { return ecuHolds(4, 110); }));
  EXPECT_GE(sinceClick.elapsed(), 350) << "the send waits for 400 ms without a further change";
  EXPECT_TRUE(WaitUntil([&] { return !session.SendInProgress(); }));
  EXPECT_EQ(window->StatusPanelText(StatusPanel::StatusComm), "On Line");  // the read-back matched
  EXPECT_EQ(board->Adjustments().GECORRECCION->Text(), "11");

  // The ECU leaves: a step changes the working copy and its read-out only.
  device.detachEcu(0);
  ASSERT_TRUE(WaitUntil([&] { return session.LinkStateHandled() == SessionLinkState::InterfaceOnly; }));
  const int writes = device.count(usb::kRequestWriteCnf);
  session.WriteWord(ConfigBlock::Cnf, 3, 4999);
  board->Adjustments().spSkinButton14->click();  // + .05 mS
  board->Adjustments().spSkinButton14->click();  // at the limit: nothing
  EXPECT_EQ(session.WorkingCnf()[3], 5000);
  EXPECT_EQ(session.Debt(OwedBlock::Configuration).dueInTicks, 0);
  EXPECT_TRUE(WaitUntil([&] { return board->Adjustments().GESUMATI->Text() == "5.00"; }));
  PumpFor(600ms);
  EXPECT_EQ(device.count(usb::kRequestWriteCnf), writes);

  // An ECU comes on line: its configuration replaces the working copy.
  device.attachEcu(0, ecu);
  ASSERT_TRUE(OnLine());
  EXPECT_EQ(session.WorkingCnf()[3], ecu.cnf[3]);
}

TEST_F(DashboardEndToEnd, TwoEcusShareTheCylinderRows) {
  ecu.cnf[19] = 0x0001;  // a second unit is followed
  device.attachEcu(0, ecu);
  sim::SimEcu second;
  for (int i = 0; i < 4; ++i) {
    second.vid[std::size_t(16 + i)] = std::int16_t(4100 + 10 * i);  // petrol, 4.10 ms to 4.13 ms
    second.vid[std::size_t(20 + i)] = std::int16_t(5100 + 10 * i);  // gas, 5.10 ms to 5.13 ms
  }
  second.vid[10] = 0x0002;  // its cylinder 2 cut
  second.vid[8] = 0x0010;   // an active error on unit 2 only
  device.attachEcu(1, second);
  Start();
  ASSERT_TRUE(OnLine());
  ASSERT_TRUE(WaitUntil([&] { return window->Session.TotalCylinders == 8; }));
  ASSERT_TRUE(WaitUntil([&] { return board->Injectors().GETINn[7]->Text() != ""; }));

  for (int row = 5; row <= 8; ++row) {
    const std::size_t i = std::size_t(row - 1);
    EXPECT_EQ(board->Injectors().GETINn[i]->Text(), QString("4.1%1").arg(row - 5)) << row;
    EXPECT_EQ(board->Injectors().GETIGn[i]->Text(), QString("5.1%1").arg(row - 5)) << row;
  }
  EXPECT_TRUE(board->Injectors().GasInjectorCut[5]);
  EXPECT_EQ(window->Session.Unit1.ActiveErrors, 0u);
  EXPECT_FALSE(
      window->Picture(PanelImage::imLedErrorRojo)->isHidden());  // unit 2's error alone lights the red lamp

  // Row 6 is unit 2's cylinder 2; its command still goes to the first ECU as injector 0x19.
  board->Injectors().SGTIGn[5]->OnClick(board->Injectors().SGTIGn[5]);
  ASSERT_TRUE(FramesArrive(0, 1));
  EXPECT_EQ(Frames(0)[0], Bytes({0x04, 0x19}));
  EXPECT_TRUE(Frames(1).empty());
}

TEST_F(DashboardEndToEnd, ObdPanelFollowsTheInterfaceRecord) {
  std::array<std::uint8_t, usb::kObdStatusSize> record{};
  record[0] = 13;    // OBD-II (Extended Can)
  record[2] = 1;     // CAN
  record[8] = 0x40;  // closed loop
  record[9] = 0x07;
  record[11] = 0;  // short-term trim -100 %
  record[12] = 255;
  record[20] = 0x33, record[21] = 0x01;  // P0133
  record[22] = 0x00, record[23] = 0xC1;  // U0100
  device.setObdStatus(record);
  device.attachEcu(0, ecu);
  Start();
  ASSERT_TRUE(OnLine());
  ASSERT_TRUE(WaitUntil([&] { return !window->Picture(PanelImage::imCAN)->isHidden(); }));
  EXPECT_EQ(window->Picture(PanelImage::imCAN)->toolTip(),
            "OBD-II (Extended Can), through CAN ( Pins 6 & 14 )");
  EXPECT_TRUE(window->Picture(PanelImage::imNoOBD2)->isHidden());
  EXPECT_FALSE(window->Picture(PanelImage::imLC)->isHidden());
  EXPECT_FALSE(window->Picture(PanelImage::imCHECK)->isHidden());
  EXPECT_EQ(window->Picture(PanelImage::imCHECK)->toolTip(), "P0133, U0100");
  EXPECT_EQ(board->Obd().GEShortTermFuel->Text(), "-100");
  EXPECT_EQ(board->Obd().LGShortTermFuel->DrawnPosition(), -50);
  EXPECT_EQ(board->Obd().GELongTermFuel->Text(), "99");
  EXPECT_EQ(window->GetLambdaFromObdTrim(), 1500);

  // The codes go away; then the interface leaves the bus.
  record[20] = record[21] = record[22] = record[23] = 0;
  device.setObdStatus(record);
  ASSERT_TRUE(WaitUntil([&] { return window->Picture(PanelImage::imCHECK)->isHidden(); }));
  EXPECT_FALSE(window->Picture(PanelImage::imNOCHECK)->isHidden());
  EXPECT_EQ(window->Picture(PanelImage::imCHECK)->toolTip(), "(Non DTCs Detected)");
  device.unplug();
  ASSERT_TRUE(WaitUntil([&] { return !window->Picture(PanelImage::imNoOBD2)->isHidden(); }));
  EXPECT_EQ(window->Picture(PanelImage::imNoOBD2)->toolTip(), "Not Connected");
  EXPECT_EQ(board->Obd().GEShortTermFuel->Text(), "");
  EXPECT_EQ(window->GetLambdaFromObdTrim(), 500);
}

TEST_F(DashboardEndToEnd, PicturesOfTheMainWindow) {
  // Off line: no interface device on the bus.
  device.unplug();
  Start();
  PumpFor(200ms);
  Picture("dashboard-off-line.png");
  EXPECT_EQ(window->StatusPanelText(StatusPanel::StatusComm), "Trellik Offline");
  EXPECT_FALSE(window->Picture(PanelImage::imFrenteApagado)->isHidden());
  EXPECT_FALSE(window->Picture(PanelImage::imLedGasRojoOff)->isHidden());
  EXPECT_FALSE(window->Picture(PanelImage::imNoOBD2)->isHidden());
  device.replug();

  // On line on petrol: a running engine.
  ecu.vid[4] = std::int16_t((0 << 1) | (4 << 5));
  ecu.vid[32] = 2450;
  ecu.vid[0] = 1350;
  ecu.vid[1] = 42;
  ecu.vid[2] = 78;
  ecu.vid[34] = 460;
  for (int i = 16; i < 20; ++i) ecu.vid[std::size_t(i)] = std::int16_t(3200 + 40 * i);
  for (int i = 20; i < 24; ++i) ecu.vid[std::size_t(i)] = 0;
  ecu.cnf[17] = 1;
  ecu.cnf[4] = 35;
  ecu.cnf[3] = 150;
  device.attachEcu(0, ecu);
  ASSERT_TRUE(OnLine());
  ASSERT_TRUE(WaitUntil([&] { return board->GERPM2->Text() == "2450"; }));
  EXPECT_FALSE(window->Picture(PanelImage::imFrenteNafta)->isHidden());
  EXPECT_EQ(board->Injectors().SGTINn[0]->IndicatorColor(), dash::kPetrolBarRed);
  Picture("dashboard-on-petrol.png");

  // On gas with an active error, a stored one, a cut cylinder and a trouble code.
  std::array<std::uint8_t, usb::kObdStatusSize> record{};
  record[0] = 12;
  record[2] = 2;
  record[9] = 0x07;
  record[11] = 120;
  record[12] = 140;
  record[20] = 0x33, record[21] = 0x01;
  device.setObdStatus(record);
  Ecu(0, [](sim::SimEcu& e) {
    e.vid[4] = std::int16_t((2 << 1) | (4 << 5));
    e.vid[3] = 2;
    e.vid[8] = 0x0001;
    e.vid[12] = 0x0004;
    for (int i = 20; i < 24; ++i) e.vid[std::size_t(i)] = std::int16_t(3900 + 30 * i);
    e.vid[23] = 0;
    e.vid[10] = 0x0008;  // cylinder 4 cut
  });
  window->Session.WriteWord(ConfigBlock::Cnf, 19, 0x0200);
  ASSERT_TRUE(WaitUntil([&] {
    return !window->Picture(PanelImage::imFrente24)->isHidden() &&
           !window->Picture(PanelImage::imCHECK)->isHidden();
  }));
  EXPECT_FALSE(window->Picture(PanelImage::imLedErrorRojo)->isHidden());
  EXPECT_FALSE(board->iLedError->isHidden());
  EXPECT_EQ(board->Injectors().SGTINn[3]->IndicatorColor(), dash::kPetrolBarRed);
  EXPECT_EQ(board->Injectors().SGTINn[0]->IndicatorColor(), dash::kPetrolBarNormal);
  Picture("dashboard-on-gas-with-errors.png");
}
