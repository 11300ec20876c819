#pragma once
// The simulated interface device served to real libusb: a umockdev testbed in this process holds
// the device's sysfs entry, device node and descriptors, and answers the device node's usbfs
// requests (claim, configuration, URB submit, reap and discard) from a SimInterface. The program's
// libusb back end then runs unchanged against the simulator.
//
// The process must run under umockdev's preload library (RunningUnderUmockdev(); the tests start
// themselves again under it, scripts/run-simulated starts the program that way). Create the
// UmockdevDevice before libusb is first used, and close every libusb handle before destroying it.
//
// The attachment follows the model's bus state: when the device leaves the bus (unplug, or the
// switch into or out of its boot loader) its sysfs entry is removed with a "remove" event, and when
// it comes back it is added again under a new device number with an "add" event.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/SimInterface.h"

namespace sim {

class UmockdevDevice {
 public:
  explicit UmockdevDevice(SimInterface& device);
  ~UmockdevDevice();
  UmockdevDevice(const UmockdevDevice&) = delete;
  UmockdevDevice& operator=(const UmockdevDevice&) = delete;

  // False when the testbed could not be built (then no device appears).
  bool ok() const;
  // The device node of the device as it is on the bus now ("" while off the bus).
  std::string deviceNode() const;
  // Device nodes opened and not yet closed by the client.
  int openClients() const;
  // Waits until every client's device node is closed and let go (a client process that ended closes
  // its own), or `limit` has passed; true when none is left. Destroying the attachment while a client
  // is still held makes umockdev complain about its open stream.
  bool awaitClientsGone(Ms limit) const;
  // Brings the testbed in line with the model at once (the attachment otherwise follows within a
  // few milliseconds); tests call it after unplugging, replugging or changing the descriptors.
  bool settle();

  static bool RunningUnderUmockdev();
  // The LD_PRELOAD value that puts a process of this build under umockdev: the sanitizer runtime
  // first when this process has one, then umockdev's library, then what LD_PRELOAD held.
  static std::string PreloadValue();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sim
