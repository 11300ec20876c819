#pragma once
// The USB transport the link thread talks through: one opened interface device (`usb::Device`) and
// the way to find and open it (`usb::Backend`). The program uses the libusb back end
// (LibusbBackend.h); tests use the simulated device of sim/ (sim/SimBackend.h) behind the same
// interface, in process or through real libusb under umockdev.
//
// Everything here runs on the link's worker thread. A back end reports results only; what the link
// does about a failure (close, disconnect, reconnect) is the link's business.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace usb {

using Ms = std::chrono::milliseconds;

// The interface device's identifiers. Product ids are tried in this order.
inline constexpr std::uint16_t kVendorId = 0xFFFF;
inline constexpr std::uint16_t kProductIds[] = {0x0033, 0x0010};
inline constexpr std::uint8_t kConfigurationValue = 1;
inline constexpr std::uint8_t kInterfaceNumber = 0;
inline constexpr std::uint8_t kAlternateSetting = 0;

// The bulk endpoints the link uses until a device has told it others.
inline constexpr std::uint8_t kDefaultInEndpoint = 0x85;
inline constexpr std::uint8_t kDefaultOutEndpoint = 0x02;

inline constexpr std::uint8_t kEndpointDirectionIn = 0x80;  // bit 7 of an endpoint address
inline constexpr std::uint8_t kTransferTypeMask = 0x03;     // of bmAttributes
inline constexpr std::uint8_t kTransferTypeBulk = 0x02;

// What the configuration descriptor says about one endpoint.
struct EndpointLayout {
  std::uint8_t address = 0;
  std::uint8_t attributes = kTransferTypeBulk;
};

// What configuration descriptor 0 says: per interface, per alternate setting, its endpoints.
struct ConfigurationLayout {
  std::vector<std::vector<std::vector<EndpointLayout>>> interfaces;
};

// The bulk endpoints a device reported. A direction the device lacks stays empty, and the link
// keeps using the address it had (a device with two IN endpoints leaves OUT at its default).
struct FoundEndpoints {
  std::optional<std::uint8_t> in;
  std::optional<std::uint8_t> out;
};

// The device's descriptor check: exactly one interface with exactly one alternate setting with
// exactly two endpoints. The bulk endpoints are told apart by bit 7 of their address; endpoints of
// other types are ignored. Empty when the layout is not usable.
std::optional<FoundEndpoints> CheckConfigurationLayout(const ConfigurationLayout& layout);

// The link's current endpoint addresses: reset to the defaults, then updated from an opened device.
struct Endpoints {
  std::uint8_t in = kDefaultInEndpoint;
  std::uint8_t out = kDefaultOutEndpoint;

  void reset() { *this = Endpoints{}; }
  void takeFrom(const FoundEndpoints& found) {
    if (found.in) in = *found.in;
    if (found.out) out = *found.out;
  }
};

// The setup fields of a control transfer; wLength is the size of the data span.
struct ControlSetup {
  std::uint8_t requestType = 0;
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
};

// One opened and claimed interface device. Destroying it releases the interface and closes the
// device. Transfers return the number of bytes moved (0 or more), or -1 on any failure (time-out,
// stall, device gone, overflow). A failed transfer is never partly counted.
class Device {
 public:
  virtual ~Device() = default;

  // Host-to-device requests send `data`; device-to-host requests fill it from the front.
  virtual int control(const ControlSetup& setup, std::span<std::uint8_t> data, Ms timeout) = 0;
  virtual int bulkRead(std::uint8_t endpoint, std::span<std::uint8_t> buffer, Ms timeout) = 0;
  virtual int bulkWrite(std::uint8_t endpoint, std::span<const std::uint8_t> data, Ms timeout) = 0;

  // The bulk endpoints that the descriptor check found.
  virtual FoundEndpoints endpoints() const = 0;

  // Why the last transfer failed, as the back end names it (libusb: the error's name and number, for
  // example "LIBUSB_ERROR_TIMEOUT (-7)"); empty when it did not fail. For the link's log.
  virtual std::string lastError() const { return {}; }

  // Callable from any thread (the link calls it when it shuts down): a transfer in progress ends
  // soon with a failure, and every later transfer fails at once.
  virtual void abortTransfers() {}
};

enum class OpenResult {
  Ok,        // opened, configured, claimed and checked
  NoDevice,  // no device with the vendor id and one of the product ids could be opened
  Unusable,  // a device opened but could not be configured or claimed, or failed the check; closed
};

struct OpenOutcome {
  OpenResult result = OpenResult::NoDevice;
  std::unique_ptr<Device> device;  // set only with Ok
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Finds the interface device (kVendorId with kProductIds in order), selects configuration 1,
  // claims interface 0, checks the descriptors. Never leaves a device open on failure.
  virtual OpenOutcome open() = 0;
};

}  // namespace usb
