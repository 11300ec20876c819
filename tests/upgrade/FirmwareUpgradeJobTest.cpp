// The firmware upgrade thread's job against the simulated ECU boot loader, on virtual time.

#include <gtest/gtest.h>

#include "link/LiveWords.h"
#include "upgrade/UpgradeRig.h"

using upgradetest::UpgradeRig;

TEST(FirmwareUpgradeJob, BlockModeProgramsTheWholeImageAndTheEcuStartsIt) {
  UpgradeRig u;
  ASSERT_NO_FATAL_FAILURE(u.OnLine(0x300));
  u.WriteFiles(sim::PackageText({u.section}));
  u.upgrader = std::make_unique<TFirmwareUpgrade>(500, u.rig.comm.get(), u.folder.Path(), "DOLVEX.txt",
                                                  TFirmwareUpgrade::RunOn::Loop, u.table);
  EXPECT_EQ(u.upgrader->GetFileVersion(), 0xFFFF);
  EXPECT_FALSE(u.upgrader->Start(0));  // still in its start delay
  u.rig.loop.advance(plat::Ms(600));
  EXPECT_EQ(u.upgrader->GetStatus().state, kUpgradeIdle);
  EXPECT_EQ(u.upgrader->GetFileVersion(), 0x037A);

  ASSERT_TRUE(u.Run());
  const UpgradeStatus status = u.upgrader->GetStatus();
  EXPECT_EQ(status.result, kUpgradeOk);
  EXPECT_EQ(status.progress, 100);
  EXPECT_EQ(u.upgrader->GetPlatform(), upgradetest::kBootPlatform);
  EXPECT_EQ(u.Flash(), u.PackageData());
  EXPECT_EQ(u.Count(usb::kRequestBlockWriteChannel0), 108u);
  ASSERT_TRUE(u.rig.loop.advanceUntil([&] { return u.comm().GetLinkState(0) == 2; }, plat::Ms(2000)));
  EXPECT_EQ(static_cast<std::uint16_t>(u.comm().GetVidWord(kVidFirmwareVersion)),
            sim::SampleImageData(0) & 0xFFFF);
  EXPECT_TRUE(u.upgrader->Start(0));  // a new job may start after the last one
}
