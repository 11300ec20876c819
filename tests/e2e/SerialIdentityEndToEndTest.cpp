// The whole program against the simulated ECU on a COM port, in real time: identity frames carry no
// check, and one whose platform or firmware byte the line changed arrives just as the connect waits
// for the ECU's identity. The program must sanitise for the ECU that is there, and write nothing into
// an ECU whose configuration needs no sanitising. Nor does a changed status-word and serial-number
// frame as the connect ends name another ECU in the status bar.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>

#include "e2e/SerialRig.h"
#include "link/LiveWords.h"
#include "session/FactoryDefaults.h"
#include "session/MainTimer.h"

namespace {

constexpr std::chrono::seconds kWait{240};  // a margin for a loaded machine

class SerialIdentityEndToEnd : public SerialRig {
 protected:
  // An ECU of `platform` with `firmware` whose configuration is sane for both, with the words that
  // the sanitising of platform 0x35 clears for older firmware set.
  void Connect(int platform, int firmware, int garbledByte, std::uint8_t garbledValue) {
    // Identity frames half a second apart: the changed one is still the latest when the connect looks
    // again for the platform.
    sim::SerialEcu& serialEcu =
        AddSerialEcu(21, {.streamPeriod = plat::Ms(250), .chatter = {}}, [&](sim::SimEcu& e) {
          std::copy(kGenericFactoryCnf.begin(), kGenericFactoryCnf.end(), e.cnf.begin());
          std::copy(kGenericFactoryCnf2.begin(), kGenericFactoryCnf2.end(), e.cnf2.begin());
          e.setPlatform(static_cast<std::uint16_t>(platform));
          e.vid[kVidFirmwareVersion] = static_cast<std::int16_t>(firmware);
          e.cnf[70] = 5;
          e.cnf2[26] = 1;
          e.cnf2[27] = 2;
          e.cnf2[36] = 3;
          e.cnf2[38] = 4;
        });
    const auto cnf = serialEcu.withEcu([](sim::SimEcu& e) { return e.cnf; });
    const auto cnf2 = serialEcu.withEcu([](sim::SimEcu& e) { return e.cnf2; });
    serialEcu.holdIdentity(true);  // an ECU still starting up reports none
    StartWithoutInterface();
    // The connect waits for the identity; the first one it gets has the byte changed. A connect that
    // found none leaves its status until the next one begins.
    ASSERT_TRUE(
        WaitUntil([&] { return window->StatusPanelText(StatusPanel::StatusComm) == "Conectando"; }, kWait));
    serialEcu.garbleNextIdentity(garbledByte, garbledValue);
    ASSERT_TRUE(WaitUntil([&] { return Settled(serialEcu); }, kWait))
        << "status \"" << window->StatusPanelText(StatusPanel::StatusComm) << "\"";
    PumpFor(2s);  // a send the connect made due would have gone by now

    EXPECT_EQ(window->Session.PlatformNumber(), platform);
    EXPECT_EQ(window->Session.FirmwareVersion(), static_cast<std::uint32_t>(firmware));
    serialEcu.withEcu([&](sim::SimEcu& e) {
      EXPECT_EQ(e.cnf, cnf) << "sanitised for another ECU";
      EXPECT_EQ(e.cnf2, cnf2) << "sanitised for another ECU";
    });
    EXPECT_EQ(Received(serialEcu, kWriteCnfCode), 0);
    EXPECT_EQ(Received(serialEcu, kWriteCnf2Code), 0);
    const std::string panel = window->StatusPanelText(StatusPanel::DolvexVersion);
    EXPECT_EQ(panel.rfind(EcuModelText(platform, window->Session.Unit1.StatusWord), 0), 0u) << panel;
  }
};

}  // namespace

TEST_F(SerialIdentityEndToEnd, AChangedPlatformByteNeverDecidesTheSanitising) {
  Connect(0x24, 0x379, 1, 0x35);
}

TEST_F(SerialIdentityEndToEnd, AChangedFirmwareByteNeverDecidesTheSanitising) {
  Connect(0x35, 0x450, 3, 0x44);
}

TEST_F(SerialIdentityEndToEnd, AChangedStatusAndSerialFrameAtTheConnectsEndNamesNoOtherEcu) {
  sim::SerialEcu& serialEcu = AddSerialEcu(21, {.chatter = {}}, [&](sim::SimEcu& e) {
    std::copy(kGenericFactoryCnf.begin(), kGenericFactoryCnf.end(), e.cnf.begin());
    std::copy(kGenericFactoryCnf2.begin(), kGenericFactoryCnf2.end(), e.cnf2.begin());
    e.setSerialNumber(4000123);
    e.setPlatform(7);  // a model named by its cylinder count
  });
  const sim::SimEcu ecu = serialEcu.withEcu([](sim::SimEcu& e) { return e; });
  // The same frame with six cylinders and serial number 122: one byte of each item changed.
  sim::SimEcu changed = ecu;
  changed.vid[kVidStatusWord] = static_cast<std::int16_t>((ecu.vid[kVidStatusWord] & ~(0xF << 5)) | (6 << 5));
  changed.setSerialNumber(4000122);
  // As the connect reads the configuration, the last status-word and serial-number frame the program
  // gets before the connect ends is the changed one. The connect runs inside one tick of the main
  // timer, so a timer of the loop that tick runs watches for it. The change waits until the link has
  // agreed on the ECU's serial number: a connect that reads quickly may begin before two frames gave
  // it, and one agreed on only after the connect is another ECU.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!window || window->StatusPanelText(StatusPanel::StatusComm) != "Obteniendo Configuración" ||
        window->Comm->GetEcuIdentity().serial == 0)
      return;
    serialEcu.garbleNextItem(7, sim::SerialEcu::StreamItem(changed, 7));
    serialEcu.garbleNextItem(8, sim::SerialEcu::StreamItem(changed, 8));
    serialEcu.holdSecondHalf(true);
    watch.stop();
  });
  watch.start(5);
  StartWithoutInterface();
  ASSERT_TRUE(WaitUntil([&] { return Settled(serialEcu); }, kWait));

  const auto status = static_cast<std::uint16_t>(ecu.vid[kVidStatusWord]);
  const std::string named =
      EcuPanelText(EcuModelText(ecu.vid2[kVid2PlatformNumber], status), FirmwareVersionText(0x379), " #123");
  EXPECT_EQ(window->StatusPanelText(StatusPanel::DolvexVersion), named);
  serialEcu.holdSecondHalf(false);
  PumpFor(1s);
  EXPECT_EQ(window->StatusPanelText(StatusPanel::DolvexVersion), named);

  // The panel follows what the frames agree on: the ECU now reports six cylinders.
  serialEcu.withEcu([&](sim::SimEcu& e) { e.vid[kVidStatusWord] = changed.vid[kVidStatusWord]; });
  const std::string sixCylinders = EcuPanelText(
      EcuModelText(ecu.vid2[kVid2PlatformNumber], static_cast<std::uint16_t>(changed.vid[kVidStatusWord])),
      FirmwareVersionText(0x379), " #123");
  EXPECT_TRUE(
      WaitUntil([&] { return window->StatusPanelText(StatusPanel::DolvexVersion) == sixCylinders; }, kWait))
      << window->StatusPanelText(StatusPanel::DolvexVersion);
  Picture("main-window-serial-ecu-named.png");
}
