/*
 * Turns a firmware package's text into per-platform word images and installs them in a platform
 * table. ReadPackageText walks the sections one at a time, mapping each keyword to an entry
 * through PackageKeywordEntry and checking the words against the trailing WordCrc32 value.
 * LoadFirmwarePackage parses into a local PackageContents and only then, under FirmwareImageMutex,
 * moves every slot into the table. CopyPlatformEntries and TakeFirmwareImage read the table under
 * that same mutex.
 */
#include "upgrade/FirmwarePackage.h"

#include <chrono>

#include "link/WordCrc32.h"
#include "platform/RegularFile.h"
#include "session/KeywordTable.h"
#include "session/TextFileAccess.h"
#include "session/Tokenizer.h"

namespace {

// Keywords that name a platform no package may program.
constexpr int kRefusedKeywords[] = {35, 50, 59};

// Reads the file under the text-file lock; kFileOk or kFileCannotOpen.
int ReadPackageFile(const std::string& path, std::chrono::milliseconds slice, std::string& text) {
  TextFileReadLock lock(slice);
  // A lock not obtained within the slice is reported as a file that cannot be opened.
  if (!lock.owns()) return kFileCannotOpen;
  return plat::ReadRegularFile(path, kMaxPackageBytes, text) ? kFileOk : kFileCannotOpen;
}

}  // namespace

int PackageKeywordEntry(std::string_view keyword) {
  const int index = FindKeyword(keyword);
  if (index == kKeywordFuBlock) return 4;
  // From the first platform keyword on, kFirstPlatformKeyword selects entry 1 and the keyword
  // after it entry 2.
  if (index < kFirstPlatformKeyword) return -1;
  for (int refused : kRefusedKeywords)
    if (index == refused) return -1;
  return index - (kFirstPlatformKeyword - 1);
}

PackageContents ReadPackageText(std::string_view text, const PlatformEntries& table) {
  PackageContents contents;
  TextTokenizer tokens(text);
  bool sectionRead = false;
  for (;;) {
    const int header = tokens.ReadBlockHeader();
    if (header == kTokenEnd) {
      // An empty or plain text file is no package: refused as a damaged one, so nothing is sent.
      if (!sectionRead) contents.result = kPackageNoFirmware;
      return contents;
    }
    // A negative header is not a keyword and is refused like an unaccepted one.
    const int entry = header >= 0 ? PackageKeywordEntry(KeywordTable[static_cast<std::size_t>(header)]) : -1;
    if (entry < 0) {
      contents.result = sectionRead ? kPackageLaterNotAccepted : kPackageNotAccepted;
      return contents;
    }
    const FirmwarePlatform& platform = table[static_cast<std::size_t>(entry)];
    // With RecordCount() 1000, 4000 words are read, but the check value covers words 0 to 998
    // only.
    const std::size_t covered = platform.RecordCount() - 1;
    auto words = std::make_shared<std::vector<std::uint32_t>>(std::size_t{4} * platform.RecordCount());
    std::int64_t value = 0;
    for (std::uint32_t& word : *words) {
      if (tokens.NextInteger(value) != kTokenNumber) {
        contents.result = kPackageSectionBad;
        return contents;
      }
      // Only the low 32 bits of each number are kept.
      word = static_cast<std::uint32_t>(value);
    }
    if (tokens.NextInteger(value) != kTokenNumber ||
        static_cast<std::uint32_t>(value) != WordCrc32(words->data(), covered)) {
      contents.result = kPackageSectionBad;
      return contents;
    }
    // A second section for the same entry replaces the first.
    contents.images[static_cast<std::size_t>(entry)] = std::move(words);
    sectionRead = true;
  }
}

std::mutex& FirmwareImageMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<PlatformEntries> CopyPlatformEntries(const PlatformEntries& table) {
  std::lock_guard lock(FirmwareImageMutex());
  return std::make_shared<PlatformEntries>(table);
}

FirmwareWords TakeFirmwareImage(const PlatformEntries& table, int entry) {
  if (entry < 0 || entry >= kPlatformCount) return nullptr;
  std::lock_guard lock(FirmwareImageMutex());
  // The returned pointer keeps the image alive after its slot is replaced.
  return table[static_cast<std::size_t>(entry)].FirmwareImage;
}

int LoadFirmwarePackage(const std::string& path, PlatformEntries& table) {
  std::string text;
  if (ReadPackageFile(path, std::chrono::milliseconds(100), text) != kFileOk) return kFileCannotOpen;
  PackageContents contents = ReadPackageText(text, table);
  if (contents.result != kFileOk) return contents.result;
  std::lock_guard lock(FirmwareImageMutex());
  // Every slot is assigned, so an entry the package has no section for becomes null.
  for (std::size_t entry = 0; entry < table.size(); ++entry)
    table[entry].FirmwareImage = std::move(contents.images[entry]);
  return kFileOk;
}
