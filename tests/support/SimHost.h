#pragma once
// The host side of the exchanges, as the link runs them, over any usb::Device: the simulator in
// process or real libusb under umockdev. Each call is one vendor request and its data stage.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/usb/ByteOrder.h"
#include "link/usb/UsbRequests.h"
#include "link/usb/UsbTransfers.h"

namespace simtest {

using usb::Ms;

class SimHost {
 public:
  // `wait`: how long a transfer waits when the call names no time-out. On the virtual clock the short
  // default costs nothing; a host on real time gives a margin that a loaded machine meets.
  explicit SimHost(usb::Device& device, Ms wait = Ms(100)) : device_(device), wait_(wait) {
    endpoints_.takeFrom(device.endpoints());
  }

  usb::Device& device() { return device_; }
  const usb::Endpoints& endpoints() const { return endpoints_; }

  bool request(std::uint8_t code, std::uint32_t argument2 = 0, std::optional<Ms> timeout = {}) {
    return usb::VendorRequest(device_, code, argument2, timeout.value_or(wait_));
  }

  // A request followed by "collect N" in reads of 128.
  std::optional<std::vector<std::uint8_t>> collect(std::uint8_t code, std::size_t size,
                                                   std::optional<Ms> timeout = {}) {
    std::vector<std::uint8_t> block(size);
    if (!request(code) || !usb::CollectRead(device_, endpoints_.in, block, timeout.value_or(wait_)))
      return std::nullopt;
    return block;
  }

  // A request followed by "collect the rest".
  std::optional<std::vector<std::uint8_t>> collectRest(std::uint8_t code, std::size_t size,
                                                       std::optional<Ms> timeout = {}) {
    std::vector<std::uint8_t> block(size);
    if (!request(code) || !usb::CollectRest(device_, endpoints_.in, block, timeout.value_or(wait_)))
      return std::nullopt;
    return block;
  }

  bool singleWrite(std::uint8_t code, std::span<const std::uint8_t> data, std::uint32_t argument2 = 0) {
    return request(code, argument2) && usb::SingleWrite(device_, endpoints_.out, data, wait_);
  }

  bool chunkWrite(std::uint8_t code, std::span<const std::uint8_t> data, std::uint32_t argument2 = 0) {
    return request(code, argument2) && usb::WriteExactChunks(device_, endpoints_.out, data, wait_);
  }

  // One bulk read of `size` bytes, as for the time answer; the byte count or -1.
  int readOnce(std::size_t size, std::optional<Ms> timeout = {}) {
    std::vector<std::uint8_t> buffer(size);
    return device_.bulkRead(endpoints_.in, buffer, timeout.value_or(wait_));
  }

 private:
  usb::Device& device_;
  Ms wait_;
  usb::Endpoints endpoints_;
};

inline std::vector<std::uint8_t> wordsToBytes(std::span<const std::int16_t> words) {
  std::vector<std::uint8_t> bytes;
  for (std::int16_t word : words) {
    bytes.push_back(static_cast<std::uint8_t>(word));
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(word) >> 8));
  }
  return bytes;
}

inline std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return usb::Le32(&bytes.at(at + 3) - 3);
}
inline std::uint16_t le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return usb::Le16(&bytes.at(at + 1) - 1);
}

}  // namespace simtest
