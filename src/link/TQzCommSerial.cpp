// The link's serial branch (LinkKind 3): where the device link hands its commands to the serial link
// thread when that thread, rather than the USB interface, has an ECU. No serial link thread is
// attached to the device link yet, so Connect never takes this branch: it asks first whether the
// serial link has a connected ECU, and with none it goes on to USB.

#include "link/TQzComm.h"

bool TQzComm::SerialLinkConnected() {
  return false;
}

void TQzComm::PollSerial(const Command& command) {
  if (command.code != ThreadCommand::Poll) {
    ExecuteSerialCommand(command);
    return;
  }
  // Without a serial link nothing keeps the branch on line.
  Disconnect();
}

void TQzComm::ExecuteSerialCommand(const Command&) {
  Disconnect();
}
