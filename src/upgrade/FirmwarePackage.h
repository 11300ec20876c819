#pragma once
// Firmware packages (".upd"): sections of decimal numbers, one per platform, each a keyword, the
// platform's RecordCount() records of four words and a check value. The check value is WordCrc32 of
// the first RecordCount() - 1 words only, as the maker's files have it; the rest of a section is
// guarded by the boot loader's answer to every record while programming.
//
// A package is read whole and checked before anything changes: its images are published into the
// table, under the image lock, only when every section was good. A failed read leaves the table as
// it was, so a damaged package never reaches a flash.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "session/PlatformTable.h"
#include "session/Tokenizer.h"

using PlatformEntries = std::array<FirmwarePlatform, kPlatformCount>;
using FirmwareWords = std::shared_ptr<const std::vector<std::uint32_t>>;

// Results of LoadFirmwarePackage besides kFileOk (200) and kFileCannotOpen (-1).
constexpr int kPackageSectionBad = -10;        // a number missing or the check value wrong
constexpr int kPackageNotAccepted = -7;        // the first section's keyword names no upgradable platform
constexpr int kPackageLaterNotAccepted = 102;  // a later one does (the last token was the check number)
constexpr int kPackageNoFirmware = -11;        // no section at all: an empty or plain text file

// A package holding every platform comes to about 150 MB.
constexpr std::size_t kMaxPackageBytes = 256u << 20;

// The entry a package keyword selects, or -1 when the keyword is not accepted.
int PackageKeywordEntry(std::string_view keyword);

struct PackageContents {
  int result = kFileOk;
  std::array<FirmwareWords, kPlatformCount> images{};  // the sections read, by entry
};
// Reads a package's text; the layouts come from `table`, whose images are not touched.
PackageContents ReadPackageText(std::string_view text, const PlatformEntries& table);

// The lock under which images are published into a table and taken from it.
std::mutex& FirmwareImageMutex();
// A copy of the table, taken under the image lock: a package read may be publishing into it.
std::shared_ptr<PlatformEntries> CopyPlatformEntries(const PlatformEntries& table);
// The entry's image, taken under the image lock: the caller's reference stays valid whatever a later
// package read does to the table.
FirmwareWords TakeFirmwareImage(const PlatformEntries& table, int entry);

// Reads a package into `table`: on success the table holds exactly the package's images, so that an
// upgrade never finds an image of an earlier package. 200, -1, -10, -7, -11 or 102 (see above).
int LoadFirmwarePackage(const std::string& path, PlatformEntries& table = PlatformTable);
