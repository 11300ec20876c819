#pragma once
// The configuration, map and command-frame requests a simulated interface device received, as lines
// for a person following a by-hand run (mervane-usb-sim --verbose): one line per request, with the
// time on the device's log clock, and after each configuration or map write the words it changed
// against what the ECU on the channel held (a locked ECU keeps its configuration whatever is written).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sim/EcuBlockWatch.h"
#include "sim/SimInterface.h"

namespace sim {

class UsbRequestTrace {
 public:
  // Follows the log from now on; the ECU's blocks as they are now count as unchanged.
  explicit UsbRequestTrace(SimInterface& device, int channel = 0);

  // The lines of the requests logged since the last call; whether the ECU is locked is read once per
  // call. A write whose data is still arriving waits for the next call.
  std::vector<std::string> take();

 private:
  SimInterface& device_;
  int channel_;
  std::size_t next_;
  std::optional<EcuBlockWatch> watch_;  // none without an ECU on the channel
  int mapPage_ = 0;                     // the page a map write goes to, as the frames selected it
};

}  // namespace sim
