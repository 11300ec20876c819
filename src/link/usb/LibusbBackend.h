#pragma once
// The program's USB back end on libusb-1.0: finds the interface device by vendor and product id,
// selects configuration 1 (only when the device is in another one, since selecting it again makes
// Linux reset the device or report it busy), detaches a kernel driver if one holds interface 0,
// claims the interface and checks the descriptors. Every failure after the device opened closes it
// again. libusb itself is initialised once per process, on the first open.
//
// Transfers run asynchronously inside libusb and wait for their completion on the calling thread,
// so that abortTransfers() can cancel one in progress from another thread.

#include <memory>

#include "link/usb/UsbTransport.h"

namespace usb {

std::unique_ptr<Backend> MakeLibusbBackend();

}  // namespace usb
