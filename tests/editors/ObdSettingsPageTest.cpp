// The OBD-II settings page: which boxes the ECU's live firmware and its platform allow, the two
// interlocks, and a Cancel that gives word 37 back only when the page changed it, from a copy taken
// again when the working configuration is replaced. The firmware comes from a real link to the
// simulated interface, in lockstep with virtual time.
#include <QCheckBox>
#include <QPushButton>

#include "editors/PageFixture.h"
#include "editors/TFOBD2Settings.h"
#include "link/LiveWords.h"
#include "link/TQzComm.h"
#include "platform/ManualEventLoop.h"
#include "session/ConfigItems.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"

namespace {

class ObdSettingsPageTest : public PageFixture {
 protected:
  ObdSettingsPageTest() {
    device.attachEcu(0, sim::SimEcu{});
    comm = std::make_unique<TQzComm>(std::make_unique<sim::SimBackend>(device), &loop);
    comm->SetLockstep(true);
    main.linkInUse = comm.get();
    SetLiveFirmware(0x400);
  }
  ~ObdSettingsPageTest() override {
    obd.reset();
    main.linkInUse = nullptr;
    comm->Stop();
    comm.reset();
  }

  // The ECU reports `firmware` from now on; waits until the link has read it.
  void SetLiveFirmware(std::uint16_t firmware) {
    device.withEcu(0, [&](sim::SimEcu& ecu) { ecu.setFirmwareVersion(firmware); });
    ASSERT_TRUE(loop.advanceUntil(
        [&] { return comm->GetVidWord(kVidFirmwareVersion) == static_cast<std::int16_t>(firmware); },
        plat::Ms(2000), plat::Ms(35)));
  }
  int Word37() const { return static_cast<std::uint16_t>(session.WorkingCnf2()[kCnf2ObdOptions]); }
  std::vector<QCheckBox*> Boxes() const {
    return {obd->SBClearDtcsAutomatically,
            obd->SBUseShortTermFuelCorrection,
            obd->SBUseLongTermFuelCorrection,
            obd->SBDisableISO,
            obd->SBDisableCAN,
            obd->SBClearDTCsOnIgnition,
            obd->SBClearDTCsOnMotorOff,
            obd->SBDelayConnection};
  }

  plat::ManualEventLoop loop;
  sim::SimInterface device{loop.clock()};
  std::unique_ptr<TQzComm> comm;
  std::unique_ptr<TFOBD2Settings> obd = std::make_unique<TFOBD2Settings>();
};

TEST_F(ObdSettingsPageTest, FirmwareAndPlatformDecideTheGroups) {
  // Bits 0, 3, 6 | 1, 2 | 9, 10, 11 all set, except the delay that would disable the ignition box.
  session.WriteWord(ConfigBlock::Cnf2, kCnf2ObdOptions, 0x0200 | 0x0400 | 0x004F);
  struct Row {
    std::uint16_t firmware;
    std::int32_t platform;
    bool a, b, c;
  };
  const Row rows[] = {
      {0x230, kObdPlatform, false, false, false}, {0x231, kObdPlatform, true, false, false},
      {0x277, kObdPlatform, true, true, true},    {0x295, kObdPlatform, true, false, false},
      {0x296, kObdPlatform, true, true, false},   {0x373, kObdPlatform, true, true, false},
      {0x374, kObdPlatform, true, true, true},    {0x400, kPlatformWithoutObd, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.firmware << " on " << row.platform);
    SetLiveFirmware(row.firmware);
    session.IdentifyEcu(row.platform, session.FirmwareVersion());
    Open(*obd);
    const bool groupOf[] = {row.a, row.a, row.a, row.b, row.b, row.c, row.c, row.c};
    const std::vector<QCheckBox*> boxes = Boxes();
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      SCOPED_TRACE(boxes[k]->objectName().toStdString());
      EXPECT_EQ(boxes[k]->isEnabled(), groupOf[k]);
      // Groups A and B show switched off while unavailable; group C always shows its bits.
      const bool groupC = k >= 5;
      const bool bitSet = k != 7;
      EXPECT_EQ(boxes[k]->isChecked(), (groupOf[k] || groupC) && bitSet);
    }
    obd->SBCancelar->click();
  }
  EXPECT_EQ(Word37(), 0x064F) << "the load never changes the word";
  EXPECT_EQ(marks, 0);
}

TEST_F(ObdSettingsPageTest, ThePinPairsAreNeverBothOffAndTheDelayLocksTheIgnitionBox) {
  session.WriteWord(ConfigBlock::Cnf2, kCnf2ObdOptions,
                    static_cast<std::int16_t>(0x8002 | 0x0200));  // ISO off, clear at ignition
  Open(*obd);
  obd->SBDisableCAN->click();
  EXPECT_EQ(Word37(), 0x8004 | 0x0200);
  EXPECT_FALSE(obd->SBDisableISO->isChecked());
  obd->SBDisableISO->click();
  EXPECT_EQ(Word37(), 0x8002 | 0x0200);
  EXPECT_FALSE(obd->SBDisableCAN->isChecked());

  obd->SBDelayConnection->click();
  EXPECT_EQ(Word37(), 0x8002 | 0x0800);
  EXPECT_FALSE(obd->SBClearDTCsOnIgnition->isChecked());
  EXPECT_FALSE(obd->SBClearDTCsOnIgnition->isEnabled());
  obd->SBDelayConnection->click();
  EXPECT_EQ(Word37(), 0x8002);
  EXPECT_TRUE(obd->SBClearDTCsOnIgnition->isEnabled());
  EXPECT_FALSE(obd->SBClearDTCsOnIgnition->isChecked());
  obd->SBClearDTCsOnIgnition->click();
  obd->SBClearDtcsAutomatically->click();
  EXPECT_EQ(Word37(), 0x8002 | 0x0200 | 0x0001);
  EXPECT_EQ(marks, 6);

  // A word with the delay set opens with the ignition box locked.
  obd->SBAceptar->click();
  session.WriteWord(ConfigBlock::Cnf2, kCnf2ObdOptions, 0x0800);
  Open(*obd);
  EXPECT_FALSE(obd->SBClearDTCsOnIgnition->isEnabled());
}

TEST_F(ObdSettingsPageTest, CancelGivesBackWord37OnlyWhenThePageChangedIt) {
  session.WriteWord(ConfigBlock::Cnf2, kCnf2ObdOptions, 0x0001);
  Open(*obd);
  obd->SBCancelar->click();
  EXPECT_EQ(marks, 0);

  Open(*obd);
  obd->SBUseShortTermFuelCorrection->click();
  obd->SBCancelar->click();
  EXPECT_EQ(Word37(), 0x0001);
  EXPECT_EQ(marks, 2);

  // The ECU's configuration replaces the working copy while the page is open: that is what Cancel
  // keeps, and what the boxes show.
  Open(*obd);
  obd->SBUseShortTermFuelCorrection->click();
  {
    EcuSession::ConfigOperation read(session);
    session.WriteWord(ConfigBlock::Cnf2, kCnf2ObdOptions, 0x0040);
    session.NoteReplaced({ConfigBlock::Cnf, ConfigBlock::Cnf2});
  }
  EXPECT_TRUE(obd->SBUseLongTermFuelCorrection->isChecked());
  EXPECT_FALSE(obd->SBUseShortTermFuelCorrection->isChecked());
  Press(obd.get(), Qt::Key_Escape);
  EXPECT_FALSE(obd->isVisible());
  EXPECT_EQ(Word37(), 0x0040);
}

}  // namespace
