// The interface device's own boot loader: entered through request 58, programmed through frame
// blocks 60/61, left through request 62 or a power cycle.
#include <gtest/gtest.h>

#include "link/BootLoaderConstants.h"
#include "sim/BootBench.h"

using namespace simtest;

namespace {

struct InterfaceBench : BootBench {
  InterfaceBench() {
    device.setVersion(0x118);
    device.setPlatform(0x2B);
    sim::SimInterface::Latencies latencies;
    latencies.reenumerate = Ms(1500);
    device.setLatencies(latencies);
  }
  // Waits out a trip off the bus and opens the device again; the version it runs.
  std::uint32_t reconnect(Ms away = Ms(1500)) {
    clock.advance(away);
    if (!connect()) return 0;
    const auto status = host->collect(usb::kRequestInterfaceStatus, usb::kInterfaceStatusSize);
    return status ? le32(*status, 0) : 0;
  }
  void enterBootLoader() {
    const auto info = host->collect(usb::kRequestInterfaceInfo, usb::kInterfaceInfoSize);
    ASSERT_TRUE(info);
    ASSERT_TRUE(host->singleWrite(usb::kRequestEnterInterfaceBoot, *info));
    ASSERT_EQ(reconnect(), usb::kVersionBootLoader);
  }
  std::uint32_t leaveBootLoader() {
    EXPECT_TRUE(host->request(usb::kRequestLeaveInterfaceBoot));
    return reconnect();
  }
  const std::vector<sim::BootRecord> image = sim::BootImageRecords(0x2B, sim::SampleImageData);
};

}  // namespace

TEST(SimInterfaceBootLoader, BlocksProgramItsFlashAndOnlyAnIntactImageRunsAgain) {
  InterfaceBench bench;
  bench.enterBootLoader();
  EXPECT_TRUE(bench.device.interfaceFlash().intact()) << "entering alone erases nothing";

  const std::vector<sim::BootRecord> first(bench.image.begin(), bench.image.begin() + 128);
  EXPECT_EQ(bench.block(first, usb::kInterfaceTarget), BootBench::answers(first));
  sim::SimFlash flash = bench.device.interfaceFlash();
  EXPECT_FALSE(flash.intact()) << "the first block ended the old image";
  EXPECT_EQ(flash.programmedCount(), 128u);
  for (const auto& record : first) ASSERT_EQ(flash.word(record.address), record.data);
  const std::vector<std::uint8_t> refused(boot::kRefusedAnswer.begin(), boot::kRefusedAnswer.end());
  EXPECT_EQ(bench.block({bench.image[1]}, usb::kInterfaceTarget), refused) << "a word takes one program";
  // The first word starts the image over, as a second run after a cut-short one does.
  EXPECT_EQ(bench.block({bench.image[0]}, usb::kInterfaceTarget), BootBench::answers({bench.image[0]}));
  flash = bench.device.interfaceFlash();
  EXPECT_EQ(flash.eraseCount(), 2);
  EXPECT_EQ(flash.programmedCount(), 1u);

  EXPECT_EQ(bench.leaveBootLoader(), usb::kVersionBootLoader) << "an incomplete image: the boot loader again";
  bench.device.setInterfaceStartsIncompleteImage(true);
  // The application that starts is the programmed one, with its image's version.
  EXPECT_EQ(bench.leaveBootLoader(), sim::SampleImageData(0)) << "told to start it all the same";
  bench.device.setInterfaceStartsIncompleteImage(false);

  bench.enterBootLoader();
  for (std::size_t at = 0; at < bench.image.size(); at += 256) {
    const std::vector<sim::BootRecord> part(
        bench.image.begin() + static_cast<std::ptrdiff_t>(at),
        bench.image.begin() + static_cast<std::ptrdiff_t>(std::min(at + 256, bench.image.size())));
    ASSERT_EQ(bench.block(part, usb::kInterfaceTarget), BootBench::answers(part)) << at;
  }
  EXPECT_TRUE(bench.device.interfaceFlash().intact()) << "a new session starts from an erase";
  EXPECT_EQ(bench.leaveBootLoader(), sim::SampleImageData(0));
  EXPECT_TRUE(bench.device.violations().empty());
}

TEST(SimInterfaceBootLoader, APowerCycleBringsBackWhatTheImageAllows) {
  InterfaceBench bench;
  bench.device.powerCycle(Ms(700));
  EXPECT_FALSE(bench.host->request(usb::kRequestInterfaceStatus)) << "off the bus";
  EXPECT_EQ(bench.reconnect(Ms(700)), 0x118u);

  bench.enterBootLoader();
  bench.block({bench.image[0]}, usb::kInterfaceTarget);
  bench.device.powerCycle(Ms(700));
  EXPECT_EQ(bench.reconnect(Ms(699)), 0u) << "still away";
  EXPECT_EQ(bench.reconnect(Ms(1)), usb::kVersionBootLoader);
}

// Unplugged and plugged in again, the device has been off power: a half-written image keeps it in
// its boot loader, which takes a whole image from its first word on, and then its application runs.
TEST(SimInterfaceBootLoader, AReplugIsAPowerCycle) {
  InterfaceBench bench;
  bench.enterBootLoader();
  const std::vector<sim::BootRecord> first(bench.image.begin(), bench.image.begin() + 128);
  ASSERT_EQ(bench.block(first, usb::kInterfaceTarget), BootBench::answers(first));
  bench.device.unplug();
  bench.device.replug();
  EXPECT_EQ(bench.reconnect(Ms(0)), usb::kVersionBootLoader);
  for (std::size_t at = 0; at < bench.image.size(); at += 256) {
    const std::vector<sim::BootRecord> part(
        bench.image.begin() + static_cast<std::ptrdiff_t>(at),
        bench.image.begin() + static_cast<std::ptrdiff_t>(std::min(at + 256, bench.image.size())));
    ASSERT_EQ(bench.block(part, usb::kInterfaceTarget), BootBench::answers(part)) << at;
  }
  EXPECT_TRUE(bench.device.interfaceFlash().intact());
  bench.device.unplug();
  bench.device.replug();
  EXPECT_EQ(bench.reconnect(Ms(0)), sim::SampleImageData(0)) << "an intact image runs at power-up";
}
