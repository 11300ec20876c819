/*
 * Builds firmware package sections from the records that the boot-image code makes, and writes
 * them out as package text, plus a matching upgrade descriptor. MakeSection computes the check
 * value from the undamaged words. SectionWords and PackageText apply the section's damage only
 * when rendering, so one section can be printed either intact or broken.
 */
#include "sim/PackageMaker.h"

#include <algorithm>

#include "link/WordCrc32.h"
#include "sim/BootImage.h"
#include "sim/SimPlatforms.h"

namespace sim {

std::uint32_t SectionCheckValue(const std::vector<std::uint32_t>& words, std::uint32_t recordCount) {
  // The check covers recordCount - 1 words, clipped to the words present, and none when
  // recordCount is 0. For example, 12 words with recordCount 3 cover the first 2; 4 words with
  // recordCount 9 cover all 4.
  const std::size_t covered = recordCount == 0 ? 0 : recordCount - 1;
  return WordCrc32(words.data(), std::min(covered, words.size()));
}

PackageSection MakeSection(std::string keyword, std::vector<std::uint32_t> words, std::uint32_t recordCount) {
  PackageSection section;
  section.keyword = std::move(keyword);
  // The check value is computed before words is moved into the section.
  section.checkValue = SectionCheckValue(words, recordCount);
  section.words = std::move(words);
  return section;
}

PackageSection MakeSection(int platform, const std::function<std::uint32_t(std::uint32_t)>& data) {
  const SimPlatform& layout = SimPlatformOf(platform);
  return MakeSection(layout.code, FirmwareWords(BootImageRecords(platform, data)), layout.recordCount());
}

std::vector<std::uint32_t> SectionWords(const PackageSection& section) {
  std::vector<std::uint32_t> words = section.words;
  // An empty section has nothing to damage, so it comes back unchanged whatever its damage.
  if (words.empty()) return words;
  switch (section.damage) {
    case PackageDamage::CheckedWordChanged:
      // Flips the lowest bit of the first word, which lies inside the checked range whenever
      // recordCount is 2 or more.
      words.front() ^= 1;
      break;
    case PackageDamage::UncheckedWordChanged:
      words.back() ^= 1;
      break;
    case PackageDamage::NumberMissing:
      words.pop_back();
      break;
    default:
      break;
  }
  return words;
}

std::string PackageText(const std::vector<PackageSection>& sections) {
  std::string text = "; firmware package made by the simulator's package maker\n";
  for (const PackageSection& section : sections) {
    const std::vector<std::uint32_t> words = SectionWords(section);
    text += "{ ";
    text += section.keyword;
    text += '\n';
    for (std::size_t i = 0; i < words.size(); ++i) {
      text += std::to_string(words[i]);
      // A line feed follows every eighth number and a space follows the others. The line feed
      // after the loop ends the last line, so a count that is a multiple of eight leaves an empty
      // line before the check number.
      text += (i % 8 == 7) ? '\n' : ' ';
    }
    const std::uint32_t check =
        section.checkValue + (section.damage == PackageDamage::WrongCheckValue ? 1u : 0u);
    text += '\n';
    text += std::to_string(check);
    text += "\n}\n";
  }
  return text;
}

std::string DescriptorText(const std::string& versionText, const std::string& packageName) {
  std::string text = "MERVANE_UPGRADE_INFO made by the simulator's package maker\r\n";
  // The version text and then the package name, each on its own CRLF-ended line.
  for (const std::string* part : {&versionText, &packageName}) {
    text += *part;
    text += "\r\n";
  }
  text += "1F\r\nFirmware ";
  text += versionText;
  text += " for the simulator\r\n";
  return text;
}

}  // namespace sim
