#include "sim/tools/support/StartingConfiguration.h"

#include <algorithm>

#include "session/ConfigurationFile.h"
#include "session/FactoryDefaults.h"
#include "session/NoMainWindow.h"

namespace sim {
namespace {

// A session of the program for the ECU's platform and firmware, holding the ECU's blocks and the map
// pages the program keeps.
struct EcuAsSession {
  explicit EcuAsSession(const SimEcu& ecu) {
    session.PlatformNumber = static_cast<std::uint16_t>(ecu.vid2[kVid2PlatformNumber]) & 0xFF;
    session.FirmwareVersion = ecu.firmwareVersion();
    session.CNF = ecu.cnf;
    session.CNF2 = ecu.cnf2;
    std::copy_n(ecu.maps.begin(), session.MapPages.size(), session.MapPages.begin());
  }
  void storeInto(SimEcu& ecu) const {
    ecu.cnf = session.CNF;
    ecu.cnf2 = session.CNF2;
    std::copy(session.MapPages.begin(), session.MapPages.end(), ecu.maps.begin());
  }

  NoMainWindow mainWindow;
  EcuSession session{mainWindow};
};

}  // namespace

void StartWithFactoryConfiguration(SimEcu& ecu) {
  EcuAsSession started(ecu);
  ApplyFactoryDefaults(started.session);
  started.storeInto(ecu);
}

int StartWithConfigurationFile(SimEcu& ecu, const std::string& path) {
  EcuAsSession started(ecu);
  ApplyFactoryDefaults(started.session);
  const int result = LoadConfigurationFile(started.session, path);
  if (result == kFileOk) started.storeInto(ecu);
  return result;
}

}  // namespace sim
