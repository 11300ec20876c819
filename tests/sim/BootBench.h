#pragma once
// A simulated interface device with one ECU on channel 0 on a virtual clock, and the host side of
// the exchanges the boot operations use: command frames, live reads and frame blocks.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "link/usb/UsbRequests.h"
#include "platform/Clock.h"
#include "sim/BootImage.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"
#include "support/SimHost.h"

namespace simtest {

struct BootBench {
  explicit BootBench(int bootPlatform = 7) {
    sim::SimEcu ecu;
    ecu.bootPlatform = bootPlatform;
    device.attachEcu(0, ecu);
    EXPECT_TRUE(connect());
  }

  // False while the device is off the bus.
  bool connect() {
    host.reset();
    auto opened = backend.open();
    handle = std::move(opened.device);
    if (opened.result != usb::OpenResult::Ok) return false;
    host.emplace(*handle);
    return true;
  }

  void send(const sim::BootFrame& frame, std::uint8_t request = usb::kRequestEcuFrame) {
    ASSERT_TRUE(host->singleWrite(request, frame));
  }

  // The first 16 bytes of the next live frame; nothing when the read is refused.
  std::optional<std::vector<std::uint8_t>> live() {
    auto frame = host->collect(usb::kRequestLiveFrame, usb::kLiveFrameSize);
    if (!frame) return std::nullopt;
    frame->resize(16);
    return frame;
  }
  static bool isIdentity(const std::vector<std::uint8_t>& head) {
    std::array<std::uint8_t, usb::kLiveFrameSize> frame{};
    std::copy(head.begin(), head.end(), frame.begin());
    return usb::IsIdentityFrame(frame);
  }
  // Bytes 0-7 of the next live frame, which must be an identity frame.
  sim::BootAnswer answer() {
    const auto head = live();
    EXPECT_TRUE(head && isIdentity(*head));
    sim::BootAnswer bytes{};
    if (head) std::copy_n(head->begin(), 8, bytes.begin());
    return bytes;
  }

  // One frame block to `target` (a channel or usb::kInterfaceTarget); its answer, 8 bytes a frame.
  std::vector<std::uint8_t> block(const std::vector<sim::BootRecord>& records, int target = 0) {
    std::vector<std::uint8_t> frames;
    for (const auto& record : records) frames.insert(frames.end(), record.frame.begin(), record.frame.end());
    const auto size = static_cast<std::uint32_t>(frames.size());
    std::vector<std::uint8_t> answer(frames.size());
    const auto requests = *usb::FrameBlockRequestsFor(target);
    EXPECT_TRUE(host->chunkWrite(requests.write, frames, size));
    EXPECT_EQ(usb::UsbReady(*handle), usb::ReadyStatus::Ready);
    EXPECT_TRUE(host->request(requests.read, size));
    EXPECT_TRUE(usb::ReadExactChunks(*handle, host->endpoints().in, answer, Ms(100)));
    return answer;
  }

  static std::vector<std::uint8_t> answers(const std::vector<sim::BootRecord>& records) {
    std::vector<std::uint8_t> bytes;
    for (const auto& record : records) bytes.insert(bytes.end(), record.answer.begin(), record.answer.end());
    return bytes;
  }

  plat::VirtualClock clock;
  sim::SimInterface device{clock};
  sim::SimBackend backend{device};
  std::unique_ptr<usb::Device> handle;
  std::optional<SimHost> host;
};

}  // namespace simtest
