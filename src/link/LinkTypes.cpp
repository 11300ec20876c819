#include "link/LinkTypes.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex portMutex;
int portInUse = kPortNobody;

}  // namespace

ConnectionNumber NextConnectionNumber() {
  static std::atomic<ConnectionNumber> last{kNoConnection};
  return ++last;
}

void AgreedIdentity::note(std::int16_t framePlatform, std::uint16_t frameFirmware) {
  if (seen && framePlatform == lastPlatform && frameFirmware == lastFirmware) {
    platform = framePlatform;
    firmware = frameFirmware;
  }
  lastPlatform = framePlatform;
  lastFirmware = frameFirmware;
  seen = true;
}

int GetPortInUse() {
  std::lock_guard lock(portMutex);
  return portInUse;
}

void SetPortInUse(int port) {
  std::lock_guard lock(portMutex);
  portInUse = port;
}

bool CompareAndSetPortInUse(int expected, int desired) {
  std::lock_guard lock(portMutex);
  if (portInUse != expected) return false;
  portInUse = desired;
  return true;
}
