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

namespace {

// `agreed` takes `frame` when the frame before gave the same non-zero value. True when that
// replaced another agreed value, or any value once `settled`.
template <typename T>
bool Agree(T& agreed, T& last, bool& seen, T frame, bool settled) {
  const bool agrees = seen && frame == last && frame != 0;
  last = frame;
  seen = true;
  if (!agrees || frame == agreed) return false;
  const bool replaced = agreed != 0 || settled;
  agreed = frame;
  return replaced;
}

}  // namespace

bool AgreedIdentity::note(std::int16_t framePlatform, std::uint16_t frameFirmware) {
  bool platformSeen = seen;  // both come in the same frame
  const bool platformChanged = Agree(platform, lastPlatform, platformSeen, framePlatform, settled);
  const bool firmwareChanged = Agree(firmware, lastFirmware, seen, frameFirmware, settled);
  return platformChanged || firmwareChanged;
}

bool AgreedIdentity::noteSerial(std::uint32_t frameSerial) {
  return Agree(serial, lastSerial, seenSerial, frameSerial, settled);
}

void AgreedIdentity::noteStatusWord(std::uint16_t frameStatusWord) {
  Agree(statusWord, lastStatusWord, seenStatusWord, frameStatusWord, false);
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
