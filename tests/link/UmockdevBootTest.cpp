// The interface's own boot loader driven by the link's boot-loader operations through the real
// libusb back end, against the simulated interface served by umockdev: the device leaves the bus
// and comes back as its boot loader, takes a frame block into its flash, and comes back as its
// application.
#include <gtest/gtest.h>

#ifdef MERVANE_HAVE_UMOCKDEV

#include <atomic>
#include <chrono>
#include <thread>

#include "link/TQzComm.h"
#include "link/usb/LibusbBackend.h"
#include "platform/ManualEventLoop.h"
#include "sim/BootImage.h"
#include "sim/SimInterface.h"
#include "sim/UmockdevDevice.h"
#include "support/UnderUmockdev.h"

using plat::Ms;

TEST(UmockdevBoot, TheInterfacesBootLoaderIsEnteredProgrammedAndLeft) {
  if (!simtest::EnterUmockdev()) return;
  plat::ManualEventLoop loop;
  sim::SimInterface device;
  device.setInterfaceStartsIncompleteImage(true);  // one block is not a whole image
  sim::UmockdevDevice attachment{device};
  ASSERT_TRUE(attachment.ok());
  ASSERT_TRUE(attachment.settle());
  TQzComm comm(usb::MakeLibusbBackend(), &loop);
  comm.SetLockstep(true);
  ASSERT_TRUE(loop.advanceUntil([&] { return comm.GetLinkState(kInterfaceChannel) == 2; }, Ms(10000),
                                TQzComm::kPollPeriod));

  const int platform = device.interfaceInfo()[2] | device.interfaceInfo()[3] << 8;
  const std::vector<sim::BootRecord> records = sim::BootImageRecords(platform, sim::SampleImageData);
  ASSERT_GE(records.size(), 128u);
  std::vector<std::uint8_t> frames;
  std::vector<std::uint8_t> expected;
  for (std::size_t i = 0; i < 128; ++i) {
    frames.insert(frames.end(), records[i].frame.begin(), records[i].frame.end());
    expected.insert(expected.end(), records[i].answer.begin(), records[i].answer.end());
  }

  // The operations run on an upgrade thread; this thread runs the poll timer, its virtual time
  // some 35 times faster than real time, so that the device's real trips off the bus keep up.
  struct Outcome {
    std::uint32_t challenge = 0;
    bool entered = false;
    Ms enterTook{0};
    bool sent = false;
    std::vector<std::uint8_t> answers = std::vector<std::uint8_t>(128 * 8);
    bool left = false;
  } outcome;
  std::atomic<bool> done{false};
  std::thread upgrade([&] {
    TQzComm::BootSession session = comm.TakeBootSession();
    outcome.challenge = session.GetBootChallenge(kInterfaceChannel);
    const Ms start = loop.clock().now();
    outcome.entered = session.EnterBootMode(kInterfaceChannel);
    outcome.enterTook = loop.clock().now() - start;
    if (outcome.entered) {
      outcome.sent = session.SendFrames(kInterfaceChannel, frames, outcome.answers, 128);
      outcome.left = session.LeaveBootMode(kInterfaceChannel);
    }
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    loop.advance(TQzComm::kPollPeriod);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  upgrade.join();

  EXPECT_EQ(outcome.challenge, 4000123u) << "the interface's serial number";
  ASSERT_TRUE(outcome.entered);
  EXPECT_LE(outcome.enterTook, Ms(30000));
  EXPECT_EQ(device.count(usb::kRequestEnterInterfaceBoot), 1);
  ASSERT_TRUE(outcome.sent);
  EXPECT_EQ(outcome.answers, expected);
  EXPECT_EQ(device.count(60), 1);
  const sim::SimFlash flash = device.interfaceFlash();
  EXPECT_EQ(flash.word(records[0].address), records[0].data);
  EXPECT_EQ(flash.word(records[127].address), records[127].data);
  EXPECT_EQ(flash.word(records[128].address), sim::kErasedWord);
  EXPECT_TRUE(outcome.left);
  EXPECT_EQ(comm.GetLinkState(kInterfaceChannel), 2);
  EXPECT_FALSE(device.inBootLoader());
  EXPECT_EQ(device.count(usb::kRequestLeaveInterfaceBoot), 1);
  comm.Stop();  // every libusb handle closed before the device goes
}

#else

TEST(UmockdevBoot, NeedsUmockdev) {
  GTEST_SKIP() << "umockdev is not installed (scripts/deps installs it)";
}

#endif
