#include "link/LinkTypes.h"

#include <mutex>

namespace {

std::mutex portMutex;
int portInUse = kPortNobody;

}  // namespace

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
