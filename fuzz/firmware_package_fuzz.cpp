// Any file read as a firmware package. Every platform's region is cut to one, two or three records,
// so that whole sections fit an input (and a one-record section, whose check value covers no word,
// is easy to complete). The reader ends only in its documented results; an image comes only for a platform a
// package may program and holds that platform's full record count; a package that fails leaves the table as
// it was, and one that succeeds leaves the table exactly the package's images.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "upgrade/FirmwarePackage.h"

namespace {

// Entry 4 (FUBLOCK), and the entries of the platform keywords but three that no package may program.
bool IsProgrammableEntry(std::size_t entry) {
  const std::size_t keyword = entry + 6;
  return entry == 4 || (keyword >= 7 && keyword <= 72 && keyword != 35 && keyword != 50 && keyword != 59);
}

bool IsDocumentedResult(int result) {
  return result == kFileOk || result == kPackageSectionBad || result == kPackageNotAccepted ||
         result == kPackageLaterNotAccepted || result == kPackageNoFirmware;
}

// The real table with small regions, and an image of its own in every entry that a read may replace.
PlatformEntries SmallTable() {
  PlatformEntries table = PlatformTable;
  for (std::size_t entry = 0; entry < table.size(); ++entry) {
    table[entry].AppEnd = table[entry].AppStart + 4 * static_cast<std::uint32_t>(entry % 3);
    table[entry].FirmwareImage = std::make_shared<const std::vector<std::uint32_t>>(1, entry);
  }
  return table;
}

bool SameWords(const FirmwareWords& a, const FirmwareWords& b) {
  return a == b || (a && b && *a == *b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const PlatformEntries kTable = SmallTable();
  const std::string_view text = fuzz::Text(data, size);
  const PackageContents contents = ReadPackageText(text, kTable);
  fuzz::Require(IsDocumentedResult(contents.result), "the reader ends in a documented result");
  if (contents.result == kFileOk) {
    for (std::size_t entry = 0; entry < contents.images.size(); ++entry) {
      const FirmwareWords& image = contents.images[entry];
      if (!image) continue;
      fuzz::Require(IsProgrammableEntry(entry), "an image comes only for a platform a package may program");
      fuzz::Require(image->size() == std::size_t{4} * kTable[entry].RecordCount(),
                    "an image holds its platform's full record count");
    }
  }

  const std::string path = fuzz::WriteFile("input.upd", text);
  PlatformEntries table = kTable;
  fuzz::Require(LoadFirmwarePackage(path, table) == contents.result,
                "the file gives the result its text gives");
  for (std::size_t entry = 0; entry < kTable.size(); ++entry) {
    if (contents.result != kFileOk) {
      fuzz::Require(table[entry].FirmwareImage == kTable[entry].FirmwareImage,
                    "a package that fails leaves the table as it was");
      continue;
    }
    fuzz::Require(SameWords(table[entry].FirmwareImage, contents.images[entry]),
                  "the table holds exactly the package's images");
  }
  return 0;
}
