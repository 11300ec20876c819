// The package readers on packages made here: what they load, what they refuse, and that a failed
// read changes nothing in the table.

#include <gtest/gtest.h>

#include <random>

#include "session/PlatformTable.h"
#include "session/TextFileAccess.h"
#include "sim/BootImage.h"
#include "sim/PackageMaker.h"
#include "support/UpgradeFiles.h"
#include "upgrade/FirmwarePackage.h"

using upgradetest::kTinyEntry;
using upgradetest::TinyTable;

namespace {

// The tiny package: junk before the first brace, one section of 16 words and its check value
// (WordCrc32 of 100, 200, 300), junk after it.
std::string TinyPackage(const std::string& keyword = "DOLVEX_V4",
                        const std::string& words =
                            "100 200 300 400\n500 600 700 800\n"
                            "900 1000 1100 1200\n1300 1400 1500 1600") {
  // The junk before the first brace includes a stray closing brace and a quoted string, so the
  // reader has to find the section by its opening brace.
  return "; test package\nstray words 123 } \"a string\"\n{ " + keyword + "\n" + words +
         "\n2831314194\n}\ntrailing junk ignored\n";
}

// The image the default tiny package should load: 100, 200, … 1600, its 16 words in order.
std::vector<std::uint32_t> TinyWords() {
  std::vector<std::uint32_t> words;
  for (std::uint32_t i = 1; i <= 16; ++i) words.push_back(100 * i);
  return words;
}

bool TextFileLockIsFree() {
  // Both bounds are 1 ms, so owning the lock shows that no earlier read left it held, not even one
  // that failed.
  TextFileReadLock lock(std::chrono::milliseconds(1), std::chrono::milliseconds(1));
  return lock.owns();
}

}  // namespace

TEST(FirmwarePackage, TinyPackageCasesGiveTheirResults) {
  // Worked edits: full.substr(15) starts right after "400", so case three changes only the fourth
  // word; "101" + substr(3) changes the first; dropping the last 5 characters removes " 1600",
  // leaving 15 numbers; and "100 200 x" + substr(7) puts x before 300.
  const std::string full = "100 200 300 400\n500 600 700 800\n900 1000 1100 1200\n1300 1400 1500 1600";
  const struct {
    const char* name;
    std::string text;
    int result;
  } cases[] = {
      {"whole", TinyPackage(), kFileOk},
      {"fublock", TinyPackage("FUBLOCK"), kFileOk},
      {"unchecked word changed", TinyPackage("DOLVEX_V4", "100 200 300 401" + full.substr(15)), kFileOk},
      {"checked word changed", TinyPackage("DOLVEX_V4", "101" + full.substr(3)), kPackageSectionBad},
      {"number missing", TinyPackage("DOLVEX_V4", full.substr(0, full.size() - 5)), kPackageSectionBad},
      {"word not a number", TinyPackage("DOLVEX_V4", "100 200 x" + full.substr(7)), kPackageSectionBad},
      {"ends inside the section", "{ DOLVEX_V4 100 200\n", kPackageSectionBad},
      {"etc platform", TinyPackage("VARNEL_ETC_V1"), kPackageNotAccepted},
      {"ch48 platform", TinyPackage("DOLVEX_CH48_V28"), kPackageNotAccepted},
      {"platform without entry", TinyPackage("QZFIXCAN_V5_KEA"), kPackageNotAccepted},
      {"wrong case", TinyPackage("dolvex_v4"), kPackageNotAccepted},
      {"file section", TinyPackage("STANDARTCONF"), kPackageNotAccepted},
      {"later section refused", TinyPackage() + TinyPackage("VARNEL_ETC_V1"), kPackageLaterNotAccepted},
      {"empty", "", kPackageNoFirmware},
      {"no brace", "just some words 1 2 3\n", kPackageNoFirmware},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    const std::string path = folder.Write("p.upd", c.text);
    auto table = TinyTable();
    EXPECT_EQ(LoadFirmwarePackage(path, *table), c.result) << c.name;
    // Every kFileOk case here has a brace, so an image is expected exactly when the read
    // succeeded.
    const bool loaded = c.result == kFileOk && c.text.find('{') != std::string::npos;
    // Asserted, not expected, because the next check dereferences the image.
    ASSERT_EQ((*table)[kTinyEntry].FirmwareImage != nullptr, loaded) << c.name;
    if (std::string(c.name) == "whole" || std::string(c.name) == "fublock") {
      EXPECT_EQ(*(*table)[kTinyEntry].FirmwareImage, TinyWords()) << c.name;
    }
    EXPECT_TRUE(TextFileLockIsFree()) << c.name;
  }
  auto table = TinyTable();
  EXPECT_EQ(LoadFirmwarePackage(folder.File("missing.upd"), *table), kFileCannotOpen);
  // A missing file and a folder both give kFileCannotOpen, with the lock released afterwards.
  EXPECT_EQ(LoadFirmwarePackage(folder.Path(), *table), kFileCannotOpen);  // a folder is no package
  EXPECT_TRUE(TextFileLockIsFree());
}

TEST(FirmwarePackage, RealSizePackagesLoadTheGeneratorsWords) {
  TempFolder folder;
  // Platform 7 with word j = j: the check value of the first 13,823 words is known.
  std::vector<std::uint32_t> counting(4 * 13824);
  for (std::uint32_t j = 0; j < counting.size(); ++j) counting[j] = j;
  const sim::PackageSection plain = sim::MakeSection("DOLVEX_V4_105", counting, 13824);
  EXPECT_EQ(plain.checkValue, 4235326643u);
  // A copy of PlatformTable, so these loads leave the shared table untouched.
  auto table = std::make_shared<PlatformEntries>(PlatformTable);
  ASSERT_EQ(LoadFirmwarePackage(folder.Write("seven.upd", sim::PackageText({plain})), *table), kFileOk);
  EXPECT_EQ(*(*table)[7].FirmwareImage, counting);

  // Two platforms in the simulator's record encoding; a later read keeps only its own package.
  const sim::PackageSection ecu = sim::MakeSection(7, sim::SampleImageData);
  const sim::PackageSection panel = sim::MakeSection(43, sim::SampleImageData);
  const std::string both = folder.Write("both.upd", sim::PackageText({ecu, panel}));
  ASSERT_EQ(LoadFirmwarePackage(both, *table), kFileOk);
  EXPECT_EQ(*(*table)[7].FirmwareImage, ecu.words);
  EXPECT_EQ(*(*table)[43].FirmwareImage, panel.words);

  ASSERT_EQ(LoadFirmwarePackage(folder.Write("ecu.upd", sim::PackageText({ecu})), *table), kFileOk);
  // Entry 43 goes back to null, so a load replaces the whole set of images rather than adding to
  // them.
  EXPECT_EQ((*table)[43].FirmwareImage, nullptr);
}

TEST(FirmwarePackage, DamagedPackagesChangeNothingAndAJobsImageOutlivesAReload) {
  TempFolder folder;
  const sim::PackageSection ecu = sim::MakeSection(7, sim::SampleImageData);
  auto table = std::make_shared<PlatformEntries>(PlatformTable);
  ASSERT_EQ(LoadFirmwarePackage(folder.Write("good.upd", sim::PackageText({ecu})), *table), kFileOk);
  // The job's reference; the checks below compare pointers, so only an untouched entry still
  // equals it.
  const FirmwareWords taken = TakeFirmwareImage(*table, 7);

  const struct {
    sim::PackageDamage damage;
    bool accepted;
  } cases[] = {
      {sim::PackageDamage::WrongCheckValue, false},
      {sim::PackageDamage::NumberMissing, false},
      {sim::PackageDamage::CheckedWordChanged, false},
      {sim::PackageDamage::UncheckedWordChanged, true},  // the check value does not cover it
  };
  for (const auto& c : cases) {
    sim::PackageSection damaged = ecu;
    damaged.damage = c.damage;
    // A good section first: a failure must not publish it either.
    sim::PackageSection other = sim::MakeSection(8, sim::SampleImageData);
    const std::string path = folder.Write("damaged.upd", sim::PackageText({other, damaged}));
    // A copy shares the table's image pointers; loading into the copy and into the table itself
    // must give the same answer.
    auto copy = std::make_shared<PlatformEntries>(*table);
    EXPECT_EQ(LoadFirmwarePackage(path, *copy), c.accepted ? kFileOk : kPackageSectionBad);
    EXPECT_EQ(LoadFirmwarePackage(path, *table) == kFileOk, c.accepted);
    if (!c.accepted) {
      // On refusal, entry 7 keeps the very image the job took, and entry 8 stays empty in spite of
      // its good section.
      EXPECT_EQ((*table)[7].FirmwareImage, taken);
      EXPECT_EQ((*table)[8].FirmwareImage, nullptr);
      EXPECT_EQ((*copy)[7].FirmwareImage, taken);
    }
  }
  // The last, accepted read replaced the table's image; the job's own reference still reads the old
  // words.
  EXPECT_NE((*table)[7].FirmwareImage, taken);
  EXPECT_EQ(*taken, ecu.words);
}

TEST(FirmwarePackage, SurvivesRandomDamageUnderTheSanitizers) {
  const std::string base = TinyPackage() + TinyPackage("FUBLOCK");
  // A fixed seed makes every one of the 3000 rounds repeat exactly, so a failure can be
  // reproduced.
  std::mt19937 random(12345);
  // Braces, semicolon, space, newline, quote, sign, dot, digits, letters and underscore are the
  // characters the package text is built from; \xff adds a high byte.
  const std::string alphabet = "{}; \n\"-.0123456789AZ_az\xff";
  for (int round = 0; round < 3000; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      // at may equal the size, so an insertion can go at the very end, while an erase or overwrite
      // there is skipped.
      const std::size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        case 1:
          // Erases from 1 to 20 characters; string::erase stops at the end of the text.
          if (at < text.size()) text.erase(at, 1 + random() % 20);
          break;
        default:
          if (at < text.size()) text[at] = static_cast<char>(random() % 256);
      }
    }
    auto table = TinyTable();
    // Read straight from memory, so kFileCannotOpen cannot arise and is left out of the allowed
    // results.
    const PackageContents contents = ReadPackageText(text, *table);
    const int r = contents.result;
    ASSERT_TRUE(r == kFileOk || r == kPackageSectionBad || r == kPackageNotAccepted ||
                r == kPackageLaterNotAccepted || r == kPackageNoFirmware)
        << r;
    for (const FirmwareWords& image : contents.images) {
      if (image) {
        // Whatever the damage, every image that is returned holds exactly 4 words per record of
        // its entry, never a partial section.
        EXPECT_EQ(image->size(), 4u * (*table)[kTinyEntry].RecordCount());
      }
    }
  }
}
