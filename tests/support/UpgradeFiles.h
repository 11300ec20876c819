#pragma once
// The upgrade tests' private folder (TempFolder), and a platform table with one
// tiny platform (entry 4: four records) for the readers' small cases.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/TempFolder.h"
#include "upgrade/FirmwarePackage.h"

namespace upgradetest {

inline constexpr int kTinyEntry = 4;

// The real table with entry 4 cut down to four records (three words under the check value).
inline std::shared_ptr<PlatformEntries> TinyTable() {
  auto table = std::make_shared<PlatformEntries>(PlatformTable);
  for (FirmwarePlatform& platform : *table) platform.FirmwareImage.reset();
  (*table)[kTinyEntry].AppEnd = (*table)[kTinyEntry].AppStart + 12;
  return table;
}

}  // namespace upgradetest
