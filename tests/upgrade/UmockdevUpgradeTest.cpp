// A whole ECU upgrade through the program's libusb back end against the simulated interface served by
// umockdev, in real time: the upgrader on its worker thread, the link on the Qt loop, every frame
// block through libusb and the kernel's usbfs requests.
#include <gtest/gtest.h>

#ifdef MERVANE_HAVE_UMOCKDEV

#include <chrono>

#include "link/usb/LibusbBackend.h"
#include "platform/qt/QtEventLoop.h"
#include "support/UnderUmockdev.h"
#include "support/WaitUntil.h"
#include "upgrade/UpgradeRig.h"

namespace {

// Margins for a loaded machine under the sanitizers; each wait ends as soon as its condition holds.
constexpr std::chrono::seconds kOnLineWait{60};
constexpr std::chrono::seconds kUpgradeWait{180};

}  // namespace

TEST(UmockdevUpgrade, EcuIsProgrammedThroughLibusb) {
  if (!simtest::EnterUmockdev(std::chrono::seconds(280))) return;
  plat::QtEventLoop loop;
  TempFolder folder;
  auto table = std::make_shared<PlatformEntries>(PlatformTable);
  for (FirmwarePlatform& platform : *table) platform.FirmwareImage.reset();
  const sim::PackageSection section = sim::MakeSection(upgradetest::kBootPlatform, sim::SampleImageData);
  folder.Write("dolvex_v4_105.upd", sim::PackageText({section}));
  folder.Write("DOLVEX.txt", sim::DescriptorText("3.7A", "dolvex_v4_105.upd"));

  sim::SimInterface device;
  sim::SimEcu ecu;
  ecu.bootPlatform = upgradetest::kBootPlatform;
  device.attachEcu(0, ecu);
  sim::UmockdevDevice attachment{device};
  ASSERT_TRUE(attachment.ok());
  ASSERT_TRUE(attachment.settle());
  TQzComm comm(usb::MakeLibusbBackend(), &loop);
  ASSERT_TRUE(WaitUntil([&] { return comm.GetLinkState(0) == 2; }, kOnLineWait));

  {
    TFirmwareUpgrade upgrader(500, &comm, folder.Path(), "DOLVEX.txt", TFirmwareUpgrade::RunOn::Worker,
                              table);
    ASSERT_TRUE(WaitUntil([&] { return upgrader.GetStatus().state == kUpgradeIdle; }, kOnLineWait));
    ASSERT_EQ(upgrader.GetFileVersion(), 0x037A);
    ASSERT_TRUE(upgrader.Start(0));
    ASSERT_TRUE(WaitUntil([&] { return !upgrader.Running(); }, kUpgradeWait));
    EXPECT_EQ(upgrader.GetStatus().result, kUpgradeOk);
    EXPECT_EQ(upgrader.GetStatus().progress, 100);
  }

  std::vector<std::uint32_t> flash, expected;
  device.withEcu(0, [&](sim::SimEcu& e) {
    for (std::uint32_t a = e.flash().firstWordAddress(); a <= e.flash().lastWordAddress(); a += 4)
      flash.push_back(e.flash().word(a).value_or(0xFFFFFFFF));
  });
  for (std::size_t i = 1; i < section.words.size(); i += 4) expected.push_back(section.words[i]);
  EXPECT_EQ(flash, expected);
  EXPECT_TRUE(WaitUntil([&] { return comm.GetLinkState(0) == 2; }, kOnLineWait));
  EXPECT_GT(device.count(usb::kRequestBlockWriteChannel0), 0);
  comm.Stop();  // every libusb handle closed before the device goes
}

#else

TEST(UmockdevUpgrade, NeedsUmockdev) {
  GTEST_SKIP() << "umockdev is not installed (scripts/deps installs it)";
}

#endif
