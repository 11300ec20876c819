#pragma once
// The simulated interface device in process, behind the link's USB transport:
//
//   sim::SimInterface device;                 // one interface device, version 0x300
//   device.attachEcu(0);                      // an ECU on channel 0 (see SimEcu for its defaults)
//   sim::SimBackend backend(device);          // a usb::Backend, for the link thread
//   auto opened = backend.open();             // what the link's Connect does
//   ... the link runs its requests on *opened.device ...
//   device.count(usb::kRequestReadCnf);       // what reached the device (device.log())
//
// open() behaves as the libusb back end does against a real device: NoDevice while the device is
// unplugged or enumerates with an unknown product id; Unusable (and nothing left open) when
// claiming fails or the descriptors fail the check (usb::CheckConfigurationLayout); else Ok with a
// usb::Device whose endpoints come from the descriptors. Configuration 1 is selected only when the
// device reports another one.
//
// Transfers on an opened device go to the SimInterface. A device that answers late makes the call
// wait that long; one that never answers makes it wait for the caller's time-out and fail. The wait
// runs on the SimInterface's clock: real time on the system clock, or at once on a VirtualClock
// (which it then advances). abortTransfers() ends such a wait at once, and so does the device
// leaving the bus. A handle stays dead once the
// device has left the bus (unplug, or the switch into or out of its boot loader): the link has to
// open the device again, as with real hardware.

#include "link/usb/UsbTransport.h"
#include "sim/SimInterface.h"

namespace sim {

class SimBackend : public usb::Backend {
 public:
  explicit SimBackend(SimInterface& device) : device_(device) {}
  usb::OpenOutcome open() override;

 private:
  SimInterface& device_;
};

}  // namespace sim
