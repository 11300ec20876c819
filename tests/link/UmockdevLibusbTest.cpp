// The program's libusb back end, end to end against the simulated interface device served
// through umockdev: every transfer goes through libusb and the kernel's usbfs requests.
#include <gtest/gtest.h>

#ifdef MERVANE_HAVE_UMOCKDEV

#include <atomic>
#include <chrono>
#include <thread>

#include "link/usb/LibusbBackend.h"
#include "link/usb/UsbRequests.h"
#include "link/usb/UsbTransfers.h"
#include "sim/BootImage.h"
#include "sim/SimInterface.h"
#include "sim/UmockdevDevice.h"
#include "support/SimHost.h"
#include "support/UnderUmockdev.h"

using namespace simtest;
using sim::SimEcu;
using sim::SimInterface;

namespace {

// What a transfer that is answered may take: real time on a machine that may be loaded.
constexpr Ms kAnswerWait{10000};
// A time-out no wait of these tests reaches unless what should end it early fails to.
constexpr Ms kUnreachedTimeout{60000};

// One simulated device on the umockdev bus and the program's libusb back end. Built only in the
// process that runs under umockdev.
struct Bench {
  Bench() { device.attachEcu(0); }

  // On a loaded machine the testbed's new device node can show a moment after it settled: while the
  // device is on the bus, look again until it shows, as the program does on its next connect attempt.
  usb::OpenOutcome open() {
    return openWhile([this](const usb::OpenOutcome& outcome) {
      return outcome.result == usb::OpenResult::NoDevice && device.plugged();
    });
  }

  // After the device leaves the bus, or comes back as a new one (a replug, new descriptors), libusb
  // learns of it from its hotplug events a moment later: until then an open may still find the old
  // device. Opens until one ends in `wanted` (or the wait runs out) and returns the last outcome.
  usb::OpenOutcome openOnceShownAs(usb::OpenResult wanted) {
    return openWhile([wanted](const usb::OpenOutcome& outcome) { return outcome.result != wanted; });
  }

  // Opens, and opens again every 20 ms while `again` holds for the outcome, for at most kAnswerWait.
  template <typename Again>
  usb::OpenOutcome openWhile(Again again) {
    EXPECT_TRUE(attachment.settle());
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    usb::OpenOutcome outcome = backend->open();
    while (again(outcome) && std::chrono::steady_clock::now() < deadline) {
      outcome = {};  // a device opened is closed before the next look
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      outcome = backend->open();
    }
    return outcome;
  }

  // The testbed learns of a closed device node a moment after the close.
  int openClientsAfterClosing() {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    while (attachment.openClients() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return attachment.openClients();
  }

  SimInterface device;
  sim::UmockdevDevice attachment{device};
  std::unique_ptr<usb::Backend> backend = usb::MakeLibusbBackend();
};

}  // namespace

TEST(UmockdevLibusb, VendorRequestLayoutAndBlocksReachTheDevice) {
  if (!EnterUmockdev()) return;
  Bench bench;
  ASSERT_TRUE(bench.attachment.ok());
  bench.device.setEndpoints(0x81, 0x03);  // new descriptors: libusb may still list the old device
  auto opened = bench.openWhile([](const usb::OpenOutcome& outcome) {
    return outcome.result != usb::OpenResult::Ok || outcome.device->endpoints().in != 0x81;
  });
  ASSERT_EQ(opened.result, usb::OpenResult::Ok);
  EXPECT_EQ(opened.device->endpoints().in, 0x81);
  EXPECT_EQ(opened.device->endpoints().out, 0x03);
  SimHost host(*opened.device, kAnswerWait);

  ASSERT_TRUE(host.request(usb::kRequestWriteCnf));
  const auto entry = bench.device.log().back();
  EXPECT_EQ(entry.setupPacket, (std::array<std::uint8_t, 8>{0x40, 0x0D, 0, 0, 0, 0, 0x0C, 0}));
  EXPECT_EQ(entry.requestData, (std::vector<std::uint8_t>{0x0D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  std::array<std::int16_t, usb::kCnfWords> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::int16_t>(-300 + 11 * i);
  const auto bytes = wordsToBytes(words);
  ASSERT_TRUE(usb::SingleWrite(*opened.device, host.endpoints().out, bytes, kAnswerWait));
  EXPECT_EQ(host.collect(usb::kRequestReadCnf, usb::kCnfSize), bytes);
  bench.device.withEcu(0, [&](SimEcu& ecu) { EXPECT_EQ(ecu.cnf, words); });

  // A frame block: write in chunks, status request until ready, read the answer in chunks.
  std::vector<std::uint8_t> block, expected;
  bench.device.withEcu(0, [&](SimEcu& ecu) {
    ecu.enterBootLoader();
    ecu.flash().erase();
    for (std::uint32_t i = 0; i < 17; ++i) {
      const auto record = sim::MakeBootRecord(ecu.flash().firstWordAddress() + 4 * i, 3 * i);
      block.insert(block.end(), record.frame.begin(), record.frame.end());
      expected.insert(expected.end(), record.answer.begin(), record.answer.end());
    }
  });
  ASSERT_TRUE(host.chunkWrite(usb::kRequestBlockWriteChannel0, block, 136));
  EXPECT_EQ(usb::UsbReady(*opened.device), usb::ReadyStatus::Ready);
  ASSERT_TRUE(host.request(usb::kRequestBlockReadChannel0, 136));
  std::vector<std::uint8_t> answer(136);
  ASSERT_TRUE(usb::ReadExactChunks(*opened.device, host.endpoints().in, answer, kAnswerWait));
  EXPECT_EQ(answer, expected);
  EXPECT_TRUE(bench.device.violations().empty());
}

TEST(UmockdevLibusb, BulkReadsCollectToTheAskedLengthAcrossShortPackets) {
  if (!EnterUmockdev()) return;
  Bench bench;
  bench.device.withEcu(0, [](SimEcu& ecu) { ecu.setEngineSpeed(3210); });
  bench.device.setReplyPacketLimit(20);
  auto opened = bench.open();
  ASSERT_EQ(opened.result, usb::OpenResult::Ok);
  SimHost host(*opened.device, kAnswerWait);

  // One read ends at the first short packet.
  ASSERT_TRUE(host.request(usb::kRequestLiveFrame));
  EXPECT_EQ(host.readOnce(128), 20);
  std::vector<std::uint8_t> rest(124);
  ASSERT_TRUE(usb::CollectRead(*opened.device, host.endpoints().in, rest, kAnswerWait));

  const auto frame = host.collect(usb::kRequestLiveFrame, usb::kLiveFrameSize);
  ASSERT_TRUE(frame);
  EXPECT_EQ(le16(*frame, 2 * kVidEngineSpeed), 3210);
  EXPECT_EQ(host.collect(usb::kRequestReadCnf, usb::kCnfSize), wordsToBytes(bench.device.cnfCopy()));
  bench.device.withEcu(0, [](SimEcu& ecu) { ecu.analysisBlock.assign(usb::kAnalysisBlockSize, 0x5A); });
  EXPECT_EQ(host.collectRest(usb::kRequestReadAnalysis, usb::kAnalysisBlockSize),
            std::vector<std::uint8_t>(usb::kAnalysisBlockSize, 0x5A));

  // Full-size packets: 144 bytes come as 128 + 16, and the 64-byte record ends with a
  // zero-length packet.
  bench.device.setReplyPacketLimit(64);
  ASSERT_TRUE(host.request(usb::kRequestLiveFrame));
  EXPECT_EQ(host.readOnce(128), 128);
  EXPECT_EQ(host.readOnce(128), 16);
  ASSERT_TRUE(host.request(usb::kRequestInterfaceInfo));
  EXPECT_EQ(host.readOnce(128), 64);
}

TEST(UmockdevLibusb, ADeviceWithTheWrongDescriptorLayoutIsClosedAndNotUsed) {
  if (!EnterUmockdev()) return;
  Bench bench;
  const usb::EndpointLayout in{0x85, usb::kTransferTypeBulk}, out{0x02, usb::kTransferTypeBulk};
  const usb::EndpointLayout extra{0x86, usb::kTransferTypeBulk};
  const usb::ConfigurationLayout layouts[] = {
      {{{{in, out, extra}}}},        // three endpoints
      {{{{in, out}}, {{in, out}}}},  // two interfaces
      {{{{in, out}, {in, out}}}},    // two alternate settings
  };
  for (const auto& layout : layouts) {
    bench.device.setConfigurationLayout(layout);
    ASSERT_EQ(bench.openOnceShownAs(usb::OpenResult::Unusable).result, usb::OpenResult::Unusable);
    for (int attempt = 0; attempt < 35; ++attempt) ASSERT_EQ(bench.open().result, usb::OpenResult::Unusable);
    EXPECT_EQ(bench.openClientsAfterClosing(), 0) << "the device node was closed again";
  }
  bench.device.setConfigurationLayout({{{{in, out}}}});
  ASSERT_EQ(bench.openOnceShownAs(usb::OpenResult::Ok).result, usb::OpenResult::Ok);
  ASSERT_EQ(bench.openClientsAfterClosing(), 0);
  bench.device.clearLog();
  bench.device.setClaimFails(true);
  EXPECT_EQ(bench.open().result, usb::OpenResult::Unusable);
  EXPECT_EQ(bench.openClientsAfterClosing(), 0);
  EXPECT_TRUE(bench.device.log().empty()) << "no request reached a refused device";

  bench.device.setClaimFails(false);
  auto opened = bench.open();
  ASSERT_EQ(opened.result, usb::OpenResult::Ok);
  EXPECT_EQ(bench.attachment.openClients(), 1);
}

TEST(UmockdevLibusb, AStalledRequestComesBackAsAFailure) {
  if (!EnterUmockdev()) return;
  Bench bench;
  auto opened = bench.open();
  ASSERT_EQ(opened.result, usb::OpenResult::Ok);
  SimHost host(*opened.device, kAnswerWait);
  bench.device.injectFault(usb::kRequestInterfaceStatus, SimInterface::Fault::Stall);
  EXPECT_FALSE(host.request(usb::kRequestInterfaceStatus));
  EXPECT_TRUE(host.collect(usb::kRequestInterfaceStatus, usb::kInterfaceStatusSize));

  // A request that is never answered fails at the host's time-out, and the link goes on.
  bench.device.injectFault(usb::kRequestReadTime, SimInterface::Fault::Timeout);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(host.request(usb::kRequestReadTime, 0, Ms(200)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
  bench.device.injectFault(usb::kRequestReadCnf, SimInterface::Fault::NoReply);
  EXPECT_FALSE(host.collect(usb::kRequestReadCnf, usb::kCnfSize, Ms(100)));
  EXPECT_TRUE(host.collect(usb::kRequestReadCnf, usb::kCnfSize));
  EXPECT_EQ(bench.device.count(usb::kRequestReadCnf), 2);

  // Aborting from another thread (the link does it when the program closes) ends the wait.
  bench.device.injectFault(usb::kRequestReadCnf, SimInterface::Fault::NoReply);
  ASSERT_TRUE(host.request(usb::kRequestReadCnf));
  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    opened.device->abortTransfers();
  });
  const auto waited = std::chrono::steady_clock::now();
  EXPECT_EQ(host.readOnce(128, kUnreachedTimeout), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - waited, kUnreachedTimeout) << "ended by the abort";
  aborter.join();
  EXPECT_FALSE(host.request(usb::kRequestInterfaceStatus)) << "nothing goes out after the abort";
}

// The device's side is held up as the request goes out (on a loaded machine the simulator, or the
// host's own thread, is not scheduled for a while): its answer is there as soon as it goes on, and the
// host counts only the time it spent waiting for it against the time-out.
TEST(UmockdevLibusb, AnAnswerThatWasThereWhenTheHostLookedIsNoTimeOut) {
  if (!EnterUmockdev()) return;
  Bench bench;
  auto opened = bench.open();
  ASSERT_EQ(opened.result, usb::OpenResult::Ok);
  SimHost host(*opened.device, kAnswerWait);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::atomic<bool> holding{false};
    std::thread holder([&] {
      bench.device.withEcu(0, [&](SimEcu&) {
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
      });
    });
    while (!holding) std::this_thread::yield();
    EXPECT_TRUE(usb::VendorRequest(*opened.device, usb::kRequestLiveFrame, 0, Ms(100)))
        << opened.device->lastError();
    holder.join();
    std::array<std::uint8_t, usb::kLiveFrameSize> frame{};
    EXPECT_TRUE(usb::CollectRead(*opened.device, host.endpoints().in, frame, Ms(100)))
        << opened.device->lastError();
  }
  // What is never answered still ends at the time-out, and says so.
  bench.device.injectFault(usb::kRequestReadCnf, SimInterface::Fault::NoReply);
  ASSERT_TRUE(host.request(usb::kRequestReadCnf));
  EXPECT_EQ(host.readOnce(128, Ms(100)), -1);
  EXPECT_EQ(opened.device->lastError(), "LIBUSB_ERROR_TIMEOUT (-7)");
}

TEST(UmockdevLibusb, NothingOnTheBusIsNoDeviceEveryTime) {
  if (!EnterUmockdev()) return;
  Bench bench;
  bench.device.unplug();
  ASSERT_EQ(bench.openOnceShownAs(usb::OpenResult::NoDevice).result, usb::OpenResult::NoDevice);
  for (int attempt = 0; attempt < 100; ++attempt) ASSERT_EQ(bench.open().result, usb::OpenResult::NoDevice);
}

TEST(UmockdevLibusb, AfterUnplugEveryRequestFailsAndAfterReplugTheDeviceEnumeratesAgain) {
  if (!EnterUmockdev()) return;
  Bench bench;
  auto opened = bench.open();
  ASSERT_EQ(opened.result, usb::OpenResult::Ok);
  SimHost host(*opened.device, kAnswerWait);
  ASSERT_TRUE(host.collect(usb::kRequestInterfaceStatus, usb::kInterfaceStatusSize));

  // Pulled out while the host waits for an answer: the read fails at once, not at its time-out.
  bench.device.injectFault(usb::kRequestReadCnf, SimInterface::Fault::NoReply);
  ASSERT_TRUE(host.request(usb::kRequestReadCnf));
  std::thread unplugger([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bench.device.unplug();
    bench.attachment.settle();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(host.readOnce(128, kUnreachedTimeout), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kUnreachedTimeout) << "ended by the unplug";
  unplugger.join();

  EXPECT_FALSE(host.request(usb::kRequestInterfaceStatus));
  EXPECT_EQ(host.readOnce(128), -1);
  EXPECT_EQ(usb::UsbReady(*opened.device), usb::ReadyStatus::Failed);
  EXPECT_EQ(bench.openOnceShownAs(usb::OpenResult::NoDevice).result, usb::OpenResult::NoDevice);
  opened.device.reset();

  bench.device.replug();
  auto again = bench.openOnceShownAs(usb::OpenResult::Ok);
  ASSERT_EQ(again.result, usb::OpenResult::Ok);
  SimHost newHost(*again.device, kAnswerWait);
  EXPECT_TRUE(newHost.collect(usb::kRequestInterfaceStatus, usb::kInterfaceStatusSize));
}

TEST(UmockdevLibusb, TheInterfaceComesBackRunningItsBootLoader) {
  if (!EnterUmockdev()) return;
  Bench bench;
  bench.device.setVersion(0x300);
  bench.device.setPlatform(0x11);
  bench.device.setBootLoaderProductId(0x0010);
  auto opened = bench.open();
  ASSERT_EQ(opened.result, usb::OpenResult::Ok);
  SimHost host(*opened.device, kAnswerWait);
  auto info = host.collect(usb::kRequestInterfaceInfo, usb::kInterfaceInfoSize);
  ASSERT_TRUE(info);
  ASSERT_TRUE(host.singleWrite(usb::kRequestEnterInterfaceBoot, *info));
  opened.device.reset();

  auto boot = bench.openOnceShownAs(usb::OpenResult::Ok);  // now enumerating with product id 0x0010
  ASSERT_EQ(boot.result, usb::OpenResult::Ok);
  SimHost bootHost(*boot.device, kAnswerWait);
  auto status = bootHost.collect(usb::kRequestInterfaceStatus, usb::kInterfaceStatusSize);
  ASSERT_TRUE(status);
  EXPECT_EQ(le32(*status, 0), usb::kVersionBootLoader);
}

#else

TEST(UmockdevLibusb, NeedsUmockdev) {
  GTEST_SKIP() << "umockdev is not installed (scripts/deps installs it)";
}

#endif
