/*
 * Checks the analysis file's save and load against a fixture file and against each other. Blocks
 * are loaded into a copy pre-filled by Pattern(), so a failed load shows as a changed block, and a
 * successful one must write every byte. Saves use the session's map type word, which the fixture
 * sets to 2 before each test; one test changes it per round. Random blocks show the first
 * kAnalysisHeaderBytes are not kept. Damaged, missing and folder paths give their error codes and
 * leave the block as it was. A path with line breaks still gives a loadable file, and a failed
 * save leaves the selected axes alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "TextFileTestSupport.h"
#include "session/AnalysisFile.h"
#include "session/ConfigItems.h"
#include "session/KeywordTable.h"
#include "session/MapAxes.h"
#include "session/Tokenizer.h"
#include "support/FakeMainWindow.h"

using texttest::FixturePath;
using texttest::ReadBytes;
using texttest::WriteBytes;

namespace {

// The path the fixture file has written into it; tests swap it for the real save path before
// comparing bytes.
constexpr const char* kExamplePath = "/home/installer/example.qza";

// The block the example file holds: cell (r, c) numbered n = 16 r + c.
AnalysisBlock ExampleBlock() {
  // Cell (0, 0) alone gets -12 and 1234567 in its Tig record, so one negative and one seven-digit
  // number go through the format.
  AnalysisBlock block;
  block.SetSampleCount(0, 1234);
  block.SetSampleCount(1, 567);
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      const int n = 16 * r + c;
      auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
      // For cell (0, 0) the Tig record is {-12, 200, 300, 0, 1234567}, as checked below.
      block.SetRecord(
          r, c, kRecordTig,
          {i16(n == 0 ? -12 : 100 + r), i16(200 + c), i16(300 + r + c), i16(n), n == 0 ? 1234567 : 1000 * n});
      // At r = 1, c = 0 we get n = 16, so the Tinn record is {1, 0, 1, 1, -112}, as checked below.
      block.SetRecord(r, c, kRecordTinn, {i16(r), i16(-c), i16(r + c), 1, -7 * n});
    }
  }
  return block;
}

// Only the first occurrence is replaced; if `from` is absent, the text comes back unchanged.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A non-zero fill, so any byte a load writes or leaves differs visibly from the expected values.
AnalysisBlock Pattern() {
  AnalysisBlock block;
  block.bytes.fill(0xAB);
  return block;
}

class AnalysisFileTest : public ::testing::Test {
 protected:
  AnalysisFileTest() { session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 2); }

  TempFolder folder;
  FakeMainWindow mainWindow;
  EcuSession session{mainWindow};
};

}  // namespace

TEST_F(AnalysisFileTest, SavingTheExampleBlockReproducesTheExampleFile) {
  const std::string path = folder.File("example.qza");
  ASSERT_EQ(SaveAnalysisFile(session, path, ExampleBlock()), kFileOk);
  // Line 2 holds the file's own path; everything else is byte for byte the example.
  EXPECT_EQ(ReadBytes(path), Replace(ReadBytes(FixturePath("example.qza")), kExamplePath, path));

  // Loading over Pattern() and still matching ExampleBlock() shows the load sets every byte.
  AnalysisBlock loaded = Pattern();
  ASSERT_EQ(LoadAnalysisFile(FixturePath("example.qza"), loaded), kFileOk);
  EXPECT_EQ(loaded, ExampleBlock());
  EXPECT_EQ(loaded.Record(0, 0, kRecordTig), (MinMedMax{-12, 200, 300, 0, 1234567}));
  EXPECT_EQ(loaded.Record(1, 0, kRecordTinn), (MinMedMax{1, 0, 1, 1, -112}));
}

TEST_F(AnalysisFileTest, RandomBlocksRoundTripWithoutTheirFirstTwentyBytes) {
  std::mt19937 random(99);
  for (int mapType : {0, 3, 4, 5, 6}) {
    session.WriteWord(ConfigBlock::Cnf, kCnfMapType, static_cast<std::int16_t>(mapType));
    AnalysisBlock saved;
    // Every byte gets a random value, including the header bytes, which the load must then return
    // as zero.
    for (auto& byte : saved.bytes) byte = static_cast<std::uint8_t>(random());
    const std::string path = folder.File("random.qza");
    ASSERT_EQ(SaveAnalysisFile(session, path, saved), kFileOk);
    EXPECT_EQ(&CurrentRpmAxis(), &RpmAxisOf(mapType));  // saving selects the axes for the program

    AnalysisBlock loaded = Pattern();
    ASSERT_EQ(LoadAnalysisFile(path, loaded), kFileOk);
    for (std::size_t i = 0; i < kAnalysisHeaderBytes; ++i) EXPECT_EQ(loaded.bytes[i], 0) << i;
    EXPECT_TRUE(std::equal(saved.bytes.begin() + kAnalysisHeaderBytes, saved.bytes.end(),
                           loaded.bytes.begin() + kAnalysisHeaderBytes))
        << mapType;
  }
}

TEST_F(AnalysisFileTest, DamagedFilesAreRejectedAndTheBlockStaysUntouched) {
  const std::string example = ReadBytes(FixturePath("example.qza"));
  // The text of cell (0, 0)'s Tig record; cutting 20 characters into it ends the file after "00300
  // ", inside the record.
  const std::string tig = "\t-00012 00200 00300 00000 00001234567\t; tig";
  const struct {
    std::string content;
    int code;
  } cases[] = {
      {"{ STANDARTCONF 1 2 }\n" + example, kKeywordStandartConf},
      {"{ foo }\n" + example, kHeaderUnknownKeyword},
      {"{ 12 }\n" + example, kHeaderNotIdentifier},
      {example + "{ MAPINGCONF }\n", 2},
      {example.substr(0, example.find("1234 567") + 4), kTokenEnd},  // cut right after a number
      {example.substr(0, example.find(tig) + 20), kTokenEnd},
      {example.substr(0, example.rfind("00000000000") + 11), kTokenEnd},
      {Replace(example, tig, "\t-00012 00200 x 00000 00001234567"), kTokenIdentifier},
      {Replace(example, tig, "\t-00012 00200 } 00000 00001234567"), kTokenCloseBrace},
      {Replace(example, tig, "\t-00012 00200 \"0\" 00000 00001234567"), kTokenString},
      {Replace(example, tig, "\t-00012 00200 - 00000 00001234567"), kTokenUnusable},
  };
  // Each case writes over the same file, so no case sees what an earlier one wrote.
  for (const auto& c : cases) {
    const std::string path = folder.File("damaged.qza");
    WriteBytes(path, c.content);
    AnalysisBlock block = Pattern();
    EXPECT_EQ(LoadAnalysisFile(path, block), c.code) << c.content.substr(0, 30);
    EXPECT_EQ(block, Pattern());
  }
  AnalysisBlock block = Pattern();
  EXPECT_EQ(LoadAnalysisFile(folder.File("missing.qza"), block), kFileCannotOpen);
  // A folder path fails to open just as a missing file does.
  EXPECT_EQ(LoadAnalysisFile(folder.Path(), block), kFileCannotOpen);
  EXPECT_EQ(block, Pattern());

  // A file without any section loads as an all-zero block.
  const std::string empty = folder.File("empty.qza");
  // The file holds only a comment line, so no section is read; this load must zero the Pattern()
  // block.
  WriteBytes(empty, "; nothing here\n");
  EXPECT_EQ(LoadAnalysisFile(empty, block), kFileOk);
  EXPECT_EQ(block, AnalysisBlock{});
}

TEST_F(AnalysisFileTest, APathWithLineBreaksStillGivesALoadableFile) {
  // A folder name with a newline, a brace and a carriage return lands in the path the save writes
  // into the file.
  const std::string strangeFolder = folder.File("a\n{ x\r");
  std::filesystem::create_directory(strangeFolder);
  const std::string path = strangeFolder + "/stats.qza";
  ASSERT_EQ(SaveAnalysisFile(session, path, ExampleBlock()), kFileOk);
  AnalysisBlock loaded;
  EXPECT_EQ(LoadAnalysisFile(path, loaded), kFileOk);
  EXPECT_EQ(loaded, ExampleBlock());
}

TEST_F(AnalysisFileTest, AFailedSaveSelectsNoAxes) {
  // Axes are set to map type 0 first, so the check below can tell whether the failed save with map
  // type 4 selected anything.
  SelectMapAxes(0);
  session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 4);
  EXPECT_EQ(SaveAnalysisFile(session, folder.File("no/such/folder.qza"), ExampleBlock()), kFileCannotOpen);
  EXPECT_EQ(&CurrentRpmAxis(), &RpmAxisOf(0));
}
