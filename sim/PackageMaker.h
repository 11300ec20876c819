#pragma once
// Firmware packages and upgrade descriptors for tests and by-hand runs, in the simulator's record
// encoding (sim/BootImage.h), so that a package made here programs a simulated boot loader. Damaged
// variants show what the package readers refuse and what slips past their check value.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

enum class PackageDamage {
  None,
  WrongCheckValue,      // the check number one higher
  NumberMissing,        // the last data number left out
  CheckedWordChanged,   // the first data word changed: covered by the check value
  UncheckedWordChanged  // the last data word changed: not covered, so the reader accepts it
};

struct PackageSection {
  std::string keyword;               // the platform's code keyword, or any other word
  std::vector<std::uint32_t> words;  // four per record
  std::uint32_t checkValue = 0;
  PackageDamage damage = PackageDamage::None;
};

// The section of `platform` with record i programming data(i), and its right check value.
PackageSection MakeSection(int platform, const std::function<std::uint32_t(std::uint32_t)>& data);
// A section of arbitrary words under `keyword`, with the check value over the first
// `recordCount` - 1 words.
PackageSection MakeSection(std::string keyword, std::vector<std::uint32_t> words, std::uint32_t recordCount);
// The check value of a section: WordCrc32 of its first recordCount - 1 words.
std::uint32_t SectionCheckValue(const std::vector<std::uint32_t>& words, std::uint32_t recordCount);

// The package's text: a comment line, then each section as "{ KEYWORD", the numbers eight to a line,
// the check number and "}", damaged as the section says. Ends with a line feed.
std::string PackageText(const std::vector<PackageSection>& sections);
// The words a section holds as the reader should see them (damage applied where it shows).
std::vector<std::uint32_t> SectionWords(const PackageSection& section);

// A descriptor naming `packageName` with version text like "3.7A".
std::string DescriptorText(const std::string& versionText, const std::string& packageName);

}  // namespace sim
