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
    session.IdentifyEcu(static_cast<std::uint16_t>(ecu.vid2[kVid2PlatformNumber]) & 0xFF,
                        ecu.firmwareVersion());
    session.WriteCnf(ecu.cnf);
    session.WriteCnf2(ecu.cnf2);
    // The ECU holds more pages than the program keeps: only the program's go through the session.
    for (int page = 0; page < ::kMapPages; ++page)
      session.WriteMapPage(page, ecu.maps[static_cast<std::size_t>(page)]);
  }
  void storeInto(SimEcu& ecu) const {
    ecu.cnf = session.WorkingCnf();
    ecu.cnf2 = session.WorkingCnf2();
    for (int page = 0; page < ::kMapPages; ++page)
      ecu.maps[static_cast<std::size_t>(page)] = session.WorkingMapPage(page);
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
