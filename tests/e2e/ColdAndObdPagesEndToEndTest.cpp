// The cold settings and OBD-II settings pages in the whole program against the simulated ECU: the
// gates by the ECU's firmware and platform, Cancel after the link was lost and found again or after the
// ECU came on line, the keys, menu entries and OBD-II icons that open them, and their pictures.
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>

#include "components/ImageControl.h"
#include "components/spSkinGEdit.h"
#include "e2e/PageRig.h"
#include "editors/TFAjustesEnFrio.h"
#include "editors/TFOBD2Settings.h"
#include "link/LiveWords.h"
#include "session/ConfigItems.h"

namespace {

constexpr std::int16_t Word(int high, int low) {
  return static_cast<std::int16_t>(((high & 0xFF) << 8) | (low & 0xFF));
}

// Counts the enabled-state changes of the controls it watches.
struct EnabledChanges : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) ++count;
    return false;
  }
};

class ColdAndObdPagesEndToEnd : public PageRig {
 protected:
  ColdAndObdPagesEndToEnd() {
    ecu.setFirmwareVersion(0x400);
    ecu.cnf[kCnfTempredCorrection] = Word(40, 25);
    ecu.cnf[kCnfTempredCorrectionLimits] = Word(60, -10);
    ecu.cnf[kCnfTempredCorrectionAcDes] = Word(80, -35);
    ecu.cnf2[kCnf2ObdOptions] = 0x0001;
  }

  // The ECU on channel 0 replaced by `ecu` with the program running; waits until it is on line with
  // the firmware recorded.
  void Reconnect() {
    device.detachEcu(0);
    ASSERT_TRUE(WaitUntil([&] { return !Session().IsConnected(); }));
    device.attachEcu(0, ecu);
    ASSERT_TRUE(WaitUntil(
        [&] { return Session().IsConnected() && Session().FirmwareVersion() == ecu.firmwareVersion(); }));
    Settle();
  }

  TFAjustesEnFrio* Cold() { return qobject_cast<TFAjustesEnFrio*>(window->Window("FAjustesEnFrio")); }
  TFOBD2Settings* Obd() { return qobject_cast<TFOBD2Settings*>(window->Window("FOBD2Settings")); }
};

// The ECU's firmware and platform in, the enabled boxes and slider out. The cold page reads the firmware
// recorded at connection, the OBD-II page the live one.
TEST_F(ColdAndObdPagesEndToEnd, TheGatesFollowTheEcusFirmwareAndPlatform) {
  struct ColdRow {
    std::uint16_t firmware;
    bool deceleration;
  };
  ecu.setPlatform(0x35);
  for (const ColdRow row : {ColdRow{0x436, false}, ColdRow{0x437, false}, ColdRow{0x438, true}}) {
    SCOPED_TRACE(testing::Message() << std::hex << row.firmware);
    ecu.setFirmwareVersion(row.firmware);
    if (window)
      Reconnect();
    else
      StartOnLine();
    ASSERT_EQ(Session().PlatformNumber(), 0x35);
    window->ShowWindow("FAjustesEnFrio");
    ASSERT_TRUE(Activated(Cold()));
    EXPECT_EQ(Cold()->SS_CNF_TEMPRED_CORRECTION_AC_DES_LO->isEnabled(), row.deceleration);
    EXPECT_EQ(Cold()->GE_CNF_TEMPRED_CORRECTION_AC_DES_LO->isEnabled(), row.deceleration);
    // Ticks with nothing changing set nothing again.
    EnabledChanges changes;
    Cold()->SS_CNF_TEMPRED_CORRECTION_AC_DES_LO->installEventFilter(&changes);
    PumpFor(std::chrono::milliseconds(20 * 50 + 100));
    Cold()->SS_CNF_TEMPRED_CORRECTION_AC_DES_LO->removeEventFilter(&changes);
    EXPECT_EQ(changes.count, 0);
    Cold()->SBAceptar->click();
  }

  struct ObdRow {
    std::uint16_t firmware;
    bool a, b, c;
  };
  const ObdRow obdRows[] = {{0x230, false, false, false}, {0x231, true, false, false},
                            {0x277, true, true, true},    {0x295, true, false, false},
                            {0x296, true, true, false},   {0x373, true, true, false},
                            {0x374, true, true, true}};
  for (const std::int32_t platform : {0x35, 0x16}) {  // without OBD-II, with it
    if (platform != 0x35) {
      ecu.setPlatform(static_cast<std::uint16_t>(platform));
      ecu.setFirmwareVersion(0x400);
      Reconnect();
    }
    for (const ObdRow& row : obdRows) {
      SCOPED_TRACE(testing::Message() << std::hex << row.firmware << " on " << platform);
      SetLiveFirmware(row.firmware);
      window->ShowWindow("FOBD2Settings");
      ASSERT_TRUE(Activated(Obd()));
      const bool obdPlatform = platform == 0x16;
      EXPECT_EQ(Obd()->SBClearDtcsAutomatically->isEnabled(), row.a && obdPlatform);
      EXPECT_EQ(Obd()->SBUseLongTermFuelCorrection->isEnabled(), row.a && obdPlatform);
      EXPECT_EQ(Obd()->SBDisableCAN->isEnabled(), row.b && obdPlatform);
      EXPECT_EQ(Obd()->SBDisableISO->isEnabled(), row.b && obdPlatform);
      EXPECT_EQ(Obd()->SBDelayConnection->isEnabled(), row.c && obdPlatform);
      EXPECT_EQ(Obd()->SBClearDTCsOnMotorOff->isEnabled(), row.c && obdPlatform);
      Obd()->SBCancelar->click();
    }
  }
}

// Cold page: a move, the link lost and found again (a re-read), Esc: the ECU keeps its own words. Esc
// without a change writes nothing.
TEST_F(ColdAndObdPagesEndToEnd, ColdPageCancelNeverWritesOlderWordsThanTheEcus) {
  StartOnLine();
  ASSERT_TRUE(Press(window.get(), Qt::Key_F8));
  TFAjustesEnFrio* cold = Cold();
  ASSERT_TRUE(Activated(cold));
  cold->SS_CNF_TEMPRED_CORRECTION_HI->setValue(-30);
  ASSERT_TRUE(WaitUntil([&] { return EcuHolds({{kCnfTempredCorrection, Word(-30, 25)}}); }));
  Settle();

  device.unplug();
  ASSERT_TRUE(WaitUntil([&] { return !Session().IsConnected(); }));
  PumpFor(300ms);
  // Meanwhile the ECU was set up by other hands.
  Ecu(0, [](sim::SimEcu& e) {
    e.cnf[kCnfTempredCorrection] = Word(5, 6);
    e.cnf[kCnfTempredCorrectionLimits] = Word(7, 8);
  });
  const int readsBefore = device.count(usb::kRequestReadCnf);
  device.replug();
  ASSERT_TRUE(OnLine());
  Settle();
  EXPECT_GT(device.count(usb::kRequestReadCnf), readsBefore);
  EXPECT_EQ(cold->SS_CNF_TEMPRED_CORRECTION_HI->value(), 5);

  device.clearLog();
  Press(cold, Qt::Key_Escape);
  EXPECT_FALSE(cold->isVisible());
  PumpFor(800ms);
  EXPECT_EQ(CnfWrites(), 0);
  EXPECT_TRUE(EcuHolds({{kCnfTempredCorrection, Word(5, 6)}, {kCnfTempredCorrectionLimits, Word(7, 8)}}));
  EXPECT_EQ(Session().WorkingCnf()[kCnfTempredCorrection], Word(5, 6));

  ASSERT_TRUE(Press(window.get(), Qt::Key_F8));
  ASSERT_TRUE(Activated(cold));
  Press(cold, Qt::Key_Escape);
  PumpFor(800ms);
  EXPECT_EQ(CnfWrites(), 0);
}

// OBD-II page: opened off line, the ECU comes on line with its own word 37, Esc keeps it; a click then
// Esc gives the word back as the page found it.
TEST_F(ColdAndObdPagesEndToEnd, ObdPageCancelKeepsTheWordTheEcuBrought) {
  ecu.cnf2[kCnf2ObdOptions] = 0x0041;
  device.attachEcu(0, ecu);
  device.unplug();
  Start();
  Session().WriteWord(ConfigBlock::Cnf2, kCnf2ObdOptions, 0x0008);
  ASSERT_TRUE(Press(window.get(), Qt::Key_F9, Qt::ControlModifier));
  TFOBD2Settings* obd = Obd();
  ASSERT_TRUE(Activated(obd));
  device.replug();
  ASSERT_TRUE(OnLine());
  Settle();
  ASSERT_EQ(Session().WorkingCnf2()[kCnf2ObdOptions], 0x0041);
  device.clearLog();
  Press(obd, Qt::Key_Escape);
  EXPECT_FALSE(obd->isVisible());
  PumpFor(800ms);
  EXPECT_EQ(CnfWrites(), 0);
  EXPECT_EQ(Session().WorkingCnf2()[kCnf2ObdOptions], 0x0041);
  EXPECT_EQ(EcuCnf2()[kCnf2ObdOptions], 0x0041);

  ASSERT_TRUE(Press(window.get(), Qt::Key_F9, Qt::ControlModifier));
  ASSERT_TRUE(Activated(obd));
  obd->SBUseShortTermFuelCorrection->click();
  ASSERT_TRUE(WaitUntil([&] { return EcuCnf2()[kCnf2ObdOptions] == 0x0049; }));
  Press(obd, Qt::Key_Escape);
  EXPECT_EQ(Session().WorkingCnf2()[kCnf2ObdOptions], 0x0041);
  EXPECT_TRUE(WaitUntil([&] { return EcuCnf2()[kCnf2ObdOptions] == 0x0041; }));
}

TEST_F(ColdAndObdPagesEndToEnd, KeysMenuEntriesAndTheObdIconsOpenThePages) {
  StartOnLine();
  const auto closeBoth = [&] {
    Cold()->SBAceptar->click();
    Obd()->SBAceptar->click();
  };
  ASSERT_TRUE(Press(window.get(), Qt::Key_F8));
  EXPECT_TRUE(Activated(Cold()));
  closeBoth();
  ASSERT_TRUE(Press(window.get(), Qt::Key_F9, Qt::ControlModifier));
  EXPECT_TRUE(Activated(Obd()));
  closeBoth();
  for (const char* entry : {"ModifieColdSettings1", "OBDII1"}) {
    SCOPED_TRACE(entry);
    QAction* action = window->Entry(entry);
    ASSERT_TRUE(action);
    EXPECT_TRUE(action->isVisible());
    action->trigger();
    EXPECT_TRUE(Activated(std::string(entry) == "OBDII1" ? static_cast<ConfigPage*>(Obd()) : Cold()));
    closeBoth();
  }

  // Whichever connection icon shows, a click or a double click opens the OBD-II page.
  for (const PanelImage id : {PanelImage::imNoOBD2, PanelImage::imCAN, PanelImage::imISO}) {
    ImageControl* icon = window->Picture(id);
    ASSERT_TRUE(icon);
    SCOPED_TRACE(icon->objectName().toStdString());
    icon->show();
    const QPointF inside(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, inside, icon->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, icon->mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(icon, &press);
    QCoreApplication::sendEvent(icon, &release);
    EXPECT_TRUE(Activated(Obd())) << "click";
    Obd()->SBAceptar->click();

    int opened = 0;
    auto connection = QObject::connect(icon, &ImageControl::doubleClicked, [&] { ++opened; });
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, inside, icon->mapToGlobal(inside), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(icon, &doubleClick);
    QObject::disconnect(connection);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(Activated(Obd())) << "double click";
    Obd()->SBAceptar->click();
  }
}

TEST_F(ColdAndObdPagesEndToEnd, PicturesOfTheColdAndObdPages) {
  ecu.cnf[kCnfTempredCorrection] = Word(15, 50);
  ecu.cnf[kCnfTempredCorrectionLimits] = Word(60, 0);
  ecu.cnf[kCnfTempredCorrectionAcDes] = Word(80, -40);
  ecu.cnf2[kCnf2ObdOptions] = 0x0001 | 0x0002 | 0x0008 | 0x0800;
  StartOnLine();
  window->ShowWindow("FAjustesEnFrio");
  ASSERT_TRUE(Activated(Cold()));
  Picture(Cold(), "config-cold.png");
  Cold()->SBAceptar->click();
  window->ShowWindow("FOBD2Settings");
  ASSERT_TRUE(Activated(Obd()));
  Picture(Obd(), "config-obd2.png");
}

}  // namespace
