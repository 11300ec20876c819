#pragma once
// A private folder for the upgrade tests' packages and descriptors, and a platform table with one
// tiny platform (entry 4: four records) for the readers' small cases.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "upgrade/FirmwarePackage.h"

namespace upgradetest {

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mervane-upgrade-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temporary folder";
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::string Path() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    return File(name);
  }

 private:
  std::filesystem::path path_;
};

inline constexpr int kTinyEntry = 4;

// The real table with entry 4 cut down to four records (three words under the check value).
inline std::shared_ptr<PlatformEntries> TinyTable() {
  auto table = std::make_shared<PlatformEntries>(PlatformTable);
  for (FirmwarePlatform& platform : *table) platform.FirmwareImage.reset();
  (*table)[kTinyEntry].AppEnd = (*table)[kTinyEntry].AppStart + 12;
  return table;
}

}  // namespace upgradetest
