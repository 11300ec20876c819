#pragma once
// The configuration a simulated ECU of the by-hand tools starts with: the program's own factory
// defaults for the ECU's platform, so that every page shows a value and the connect finds nothing
// to repair, or a configuration file read by the program's own reader on top of them.

#include <string>

#include "sim/SimEcu.h"

namespace sim {

// CNF and CNF2 from the factory tables of the ECU's platform; the map pages the factory defaults
// clear are cleared.
void StartWithFactoryConfiguration(SimEcu& ecu);

// The factory configuration, then what the configuration file at `path` holds (CNF sanitised for the
// ECU's platform and firmware, as the program does on loading). Returns the reader's result: kFileOk,
// or its failure code, in which case the ECU is left unchanged.
int StartWithConfigurationFile(SimEcu& ecu, const std::string& path);

}  // namespace sim
