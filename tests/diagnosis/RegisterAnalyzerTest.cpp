#include <gtest/gtest.h>
#include <sys/stat.h>

#include <numeric>

#include "diagnosis/RegisterAnalyzer.h"
#include "diagnosis/RegisterFiles.h"
#include "session/MapAxes.h"
#include "sim/SimRegisterFile.h"

namespace {

class RegisterAnalyzer : public testing::Test {
 protected:
  void SetUp() override {
    SelectMapAxes(0);
    ResetRegisterAnalysis();
  }
  void TearDown() override { SelectMapAxes(0); }

  TempFolder folder;
};

TEST(AxisShare, SplitsAValueBetweenItsTwoPointsAndKeepsItInsideTheAxis) {
  const LoadAxis& load = LoadAxisOf(0);  // 200, 250, ... 2000, 2500
  struct Case {
    double value;
    AxisShare expected;
  };
  const Case cases[] = {
      {150, {0, 0, 1, 0}},         // below the axis
      {200, {0, 1, 1, 0}},         // on the first point
      {225, {0, 1, 0.5, 0.5}},     // halfway
      {260, {1, 2, 0.8, 0.2}},     // nearer the lower point, which takes more
      {400, {4, 5, 1, 0}},         // on an interior point
      {2250, {14, 15, 0.5, 0.5}},  // between the last two points
      {2500, {15, 15, 1, 0}},      // on the last point
      {9000, {15, 15, 1, 0}},      // far above
  };
  for (const Case& c : cases) {
    const AxisShare share = ShareOnAxis(c.value, load);
    EXPECT_EQ(share.lower, c.expected.lower) << c.value;
    EXPECT_EQ(share.upper, c.expected.upper) << c.value;
    EXPECT_DOUBLE_EQ(share.lowerWeight, c.expected.lowerWeight) << c.value;
    EXPECT_DOUBLE_EQ(share.upperWeight, c.expected.upperWeight) << c.value;
  }
}

TEST_F(RegisterAnalyzer, ExampleDrivePutsEveryRecordIntoItsCells) {
  ASSERT_TRUE(AnalyzeRegisterFile(ExampleRegisterPath()));

  // Three petrol records at RPM 2000 and MAP 400: point 2, point 4. Line 4's open loop keeps its
  // trims out.
  EXPECT_EQ(CellRecord(2, 4, kRegisterPetrolTin), (MinMedMax{3500, 4000, 4500, 3, 12000}));
  EXPECT_EQ(CellRecord(2, 4, kRegisterPetrolLambda), (MinMedMax{850, 900, 950, 3, 2700}));
  EXPECT_EQ(CellRecord(2, 4, kRegisterPetrolShortTrim), (MinMedMax{-5, -4, -3, 2, -8}));
  EXPECT_EQ(CellRecord(2, 4, kRegisterPetrolLongTrim), (MinMedMax{2, 3, 4, 2, 6}));

  // One gas record at RPM 3000 and MAP 600.
  EXPECT_EQ(CellRecord(4, 7, kRegisterGasTig), (MinMedMax{5200, 5200, 5200, 1, 5200}));
  EXPECT_EQ(CellRecord(4, 7, kRegisterGasTin), (MinMedMax{4000, 4000, 4000, 1, 4000}));
  EXPECT_EQ(CellRecord(4, 7, kRegisterGasLambda), (MinMedMax{1000, 1000, 1000, 1, 1000}));
  EXPECT_EQ(CellRecord(4, 7, kRegisterGasShortTrim), (MinMedMax{1, 1, 1, 1, 1}));
  EXPECT_EQ(CellRecord(4, 7, kRegisterGasLongTrim), (MinMedMax{3, 3, 3, 1, 3}));

  // RPM 9000 is beyond the last point: the last column takes it whole.
  EXPECT_EQ(CellRecord(15, 4, kRegisterPetrolTin), (MinMedMax{3000, 3000, 3000, 1, 3000}));
  EXPECT_EQ(CellRecord(15, 4, kRegisterPetrolLambda), (MinMedMax{870, 870, 870, 1, 870}));

  // RPM 5250 halfway between points 8 and 9, MAP 1000 at 0.8 from point 9 to 10: four shares, each
  // cell with the sample's own value as its mean.
  const struct {
    int rpm, load;
    double weight;
  } shares[] = {{8, 9, 0.1}, {8, 10, 0.4}, {9, 9, 0.1}, {9, 10, 0.4}};
  for (const auto& share : shares) {
    const RegisterStatistic& tin =
        RegisterGrid[std::size_t(share.rpm)][std::size_t(share.load)][kRegisterPetrolTin];
    EXPECT_NEAR(tin.weightSum, share.weight, 1e-12) << share.rpm << "," << share.load;
    EXPECT_EQ(tin.AsMinMedMax().mean, 6000) << share.rpm << "," << share.load;
    EXPECT_EQ(tin.AsMinMedMax().count, 1);
    EXPECT_EQ(CellRecord(share.rpm, share.load, kRegisterPetrolLambda).mean, 880)
        << share.rpm << "," << share.load;
  }

  // Nothing else anywhere: the RPM 0 line and the short one are not records.
  EXPECT_EQ(FilledStatistics(), 4 + 5 + 2 + 4 * 2);
}

TEST_F(RegisterAnalyzer, LineEndsDecideWhatIsARecord) {
  const std::string lf = ExampleRegisterText();
  ASSERT_TRUE(AnalyzeRegisterFile(ExampleRegisterPath()));
  const RegisterCells withLf = RegisterGrid;
  const auto sameAsLf = [&] {
    for (int r = 0; r < kMapAxisPoints; ++r)
      for (int m = 0; m < kMapAxisPoints; ++m)
        for (int record = 0; record < kRegisterRecordsPerCell; ++record) {
          const RegisterStatistic& now = RegisterGrid[std::size_t(r)][std::size_t(m)][std::size_t(record)];
          const RegisterStatistic& then = withLf[std::size_t(r)][std::size_t(m)][std::size_t(record)];
          if (now.AsMinMedMax() != then.AsMinMedMax() || now.weightSum != then.weightSum) return false;
        }
    return true;
  };

  ResetRegisterAnalysis();
  ASSERT_TRUE(AnalyzeRegisterFile(folder.Write("crlf.csv", WithCrLf(lf))));
  EXPECT_TRUE(sameAsLf()) << "CRLF line ends";

  // Without its final line end the last record (RPM 5250) was not written whole.
  ResetRegisterAnalysis();
  ASSERT_TRUE(AnalyzeRegisterFile(folder.Write("cut.csv", lf.substr(0, lf.size() - 1))));
  EXPECT_EQ(CellRecord(8, 9, kRegisterPetrolTin), MinMedMax{});
  EXPECT_EQ(CellRecord(9, 10, kRegisterPetrolTin), MinMedMax{});
  EXPECT_EQ(FilledStatistics(), 4 + 5 + 2);
}

TEST_F(RegisterAnalyzer, FieldsAreReadAsCNumbersClampedToSixteenBits) {
  const std::string record = TemplateRecord();  // petrol at cell (2, 4), TIN 3500, LAM 850, trims -3 / 2
  struct Case {
    const char* what;
    std::string line;
    int record;
    MinMedMax expected;
  };
  const Case cases[] = {
      {"TIN above the range",
       WithField(record, 7, "40000"),
       kRegisterPetrolTin,
       {32767, 32767, 32767, 1, 32767}},
      {"TIN below the range",
       WithField(record, 7, "-40000"),
       kRegisterPetrolTin,
       {-32768, -32768, -32768, 1, -32768}},
      {"TIN with decimals", WithField(record, 7, "3500.9"), kRegisterPetrolTin, {3500, 3500, 3500, 1, 3500}},
      {"TIN with a plus sign",
       WithField(record, 7, "+3500"),
       kRegisterPetrolTin,
       {3500, 3500, 3500, 1, 3500}},
      {"TIN no number", WithField(record, 7, "abc"), kRegisterPetrolTin, {}},
      {"trim toward zero", WithField(record, 17, "-3.7"), kRegisterPetrolShortTrim, {-3, -3, -3, 1, -3}},
      {"lambda with text after it", WithField(record, 9, "9x"), kRegisterPetrolLambda, {9, 9, 9, 1, 9}},
  };
  for (const Case& c : cases) {
    ResetRegisterAnalysis();
    AnalyzeRegisterLine(c.line + "\n");
    EXPECT_EQ(CellRecord(2, 4, c.record), c.expected) << c.what;
  }
}

TEST_F(RegisterAnalyzer, TheLambdaLoopMarkGatesTheTrimsAndZerosAreLeftOut) {
  const std::string record = TemplateRecord();
  struct Case {
    const char* what;
    std::string line;
    std::vector<int> filled;  // the records of cell (2, 4) that take a sample
  };
  const Case cases[] = {
      {"closed loop",
       record,
       {kRegisterPetrolTin, kRegisterPetrolLambda, kRegisterPetrolShortTrim, kRegisterPetrolLongTrim}},
      {"open loop", WithField(record, 24, "N"), {kRegisterPetrolTin, kRegisterPetrolLambda}},
      // The mark before the lambda loop's is not the gate.
      {"other mark open",
       WithField(record, 23, "N"),
       {kRegisterPetrolTin, kRegisterPetrolLambda, kRegisterPetrolShortTrim, kRegisterPetrolLongTrim}},
      {"TIN 0",
       WithField(record, 7, "0"),
       {kRegisterPetrolLambda, kRegisterPetrolShortTrim, kRegisterPetrolLongTrim}},
      {"trims 0",
       WithField(WithField(record, 17, "0"), 18, "0"),
       {kRegisterPetrolTin, kRegisterPetrolLambda}},
      {"on gas",
       WithField(record, 8, "4100"),
       {kRegisterGasTig, kRegisterGasTin, kRegisterGasLambda, kRegisterGasShortTrim, kRegisterGasLongTrim}},
      {"MAP 0", WithField(record, 6, "0"), {}},
      {"RPM 0", WithField(record, 5, "0"), {}},
      {"the column header",
       "TYPE      ,DATE      ,TIME    ,OBDII-BRAND         ,RPM   ,MAP   ,TIN   ,TIG   ,"
       "LAM1,LAM2,TENG,TPS ,TECU,OPAC,PGAS  ,TGAS  ,STF ,LTF ,ELV ,IMAP,TADV,D,M,L,DTC1 ,"
       "DTC2 ,DTC3 ,",
       {}},
  };
  for (const Case& c : cases) {
    ResetRegisterAnalysis();
    AnalyzeRegisterLine(c.line + "\n");
    std::vector<int> filled;
    for (int r = 0; r < kRegisterRecordsPerCell; ++r)
      if (RegisterGrid[2][4][std::size_t(r)].samples > 0) filled.push_back(r);
    EXPECT_EQ(filled, c.filled) << c.what;
    EXPECT_EQ(FilledStatistics(), int(c.filled.size())) << c.what;
  }
}

TEST_F(RegisterAnalyzer, OnlyWholeLinesOfTheRecordLengthCount) {
  const std::string record = TemplateRecord();
  ASSERT_EQ(record.size(), kRegisterLineLength);
  const std::string cases[] = {
      record,                                 // no line end
      record + " \n",                         // one character long
      record.substr(1) + "\n",                // one character short
      record + "\r\r\n",                      // only one CR belongs to the line end
      std::string(499, 'x') + record + "\n",  // a long line ending in a record
  };
  for (const std::string& line : cases) {
    AnalyzeRegisterLine(line);
    EXPECT_EQ(FilledStatistics(), 0) << line;
  }
  // Read from a file, a line far longer than the reader's buffer is dropped whole, and the record
  // after it still counts.
  const std::string path =
      folder.Write("long.csv", std::string(200000, 'y') + record + "\n" + record + "\n" + record);
  ASSERT_TRUE(AnalyzeRegisterFile(path));
  EXPECT_EQ(RegisterGrid[2][4][kRegisterPetrolTin].samples, 1);
}

TEST_F(RegisterAnalyzer, OnlyRegularFilesAreRead) {
  const std::string fifo = folder.File("pipe.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // No writer ever opens the pipe: a reader that waited on it would hang here.
  for (const std::string& path : {folder.File("missing.csv"), folder.File(""), fifo, std::string()})
    EXPECT_FALSE(AnalyzeRegisterFile(path)) << path;
  EXPECT_EQ(FilledStatistics(), 0);
}

// What a long drive from the simulator's writer puts into the grid: every value of every record
// shared out whole, none lost, none counted twice, whatever the line ends and wherever the reader's
// buffer splits a line.
TEST_F(RegisterAnalyzer, LongDriveSharesOutEveryValueWhole) {
  constexpr int kRecords = 100000;
  std::array<int, kRegisterRecordsPerCell> expected{};
  for (int i = 0; i < kRecords; ++i) {
    const sim::RegisterSample s = sim::DriveSample(i);
    if (s.rpm == 0 || s.map == 0) continue;
    const bool gas = s.tig != 0;
    const auto take = [&](int petrolRecord, int gasRecord, int value, bool gated) {
      if (value != 0 && (!gated || s.closedLoop)) ++expected[std::size_t(gas ? gasRecord : petrolRecord)];
    };
    if (gas) ++expected[kRegisterGasTig];
    take(kRegisterPetrolTin, kRegisterGasTin, s.tin, false);
    take(kRegisterPetrolLambda, kRegisterGasLambda, s.lambda, false);
    take(kRegisterPetrolShortTrim, kRegisterGasShortTrim, s.shortTrim, true);
    take(kRegisterPetrolLongTrim, kRegisterGasLongTrim, s.longTrim, true);
  }
  for (int record = 0; record < kRegisterRecordsPerCell; ++record)
    ASSERT_GT(expected[std::size_t(record)], 1000) << "the drive fills record " << record;

  for (const sim::LineEnd lineEnd : {sim::LineEnd::Lf, sim::LineEnd::CrLf}) {
    const std::string path = folder.File("drive.csv");
    ASSERT_TRUE(sim::WriteRegisterFile(path, kRecords, lineEnd));
    ResetRegisterAnalysis();
    ASSERT_TRUE(AnalyzeRegisterFile(path));
    for (int record = 0; record < kRegisterRecordsPerCell; ++record) {
      double weights = 0;
      for (const auto& column : RegisterGrid)
        for (const RegisterCell& cell : column) weights += cell[std::size_t(record)].weightSum;
      EXPECT_NEAR(weights, expected[std::size_t(record)], 1e-6) << "record " << record;
    }
  }
}

TEST(RegisterStatistic, KeepsSharesAndReadsAsARecord) {
  RegisterStatistic statistic;
  EXPECT_EQ(statistic.AsMinMedMax(), MinMedMax{});
  statistic.Add(500, 0.25);
  statistic.Add(300, 0.75);
  statistic.Add(900, 0);  // no share: not a sample
  EXPECT_EQ(statistic.AsMinMedMax(), (MinMedMax{300, 350, 500, 2, 350}));
  statistic.Add(-7, 0.5);  // the mean toward zero: (350 - 3.5) / 1.5 = 231.0
  EXPECT_EQ(statistic.AsMinMedMax().mean, 231);
  EXPECT_EQ(statistic.AsMinMedMax().sum, 346);

  // More samples than the record counts: the count stays at its largest.
  for (int i = 0; i < 40000; ++i) statistic.Add(100, 1);
  EXPECT_EQ(statistic.AsMinMedMax().count, 32767);
  EXPECT_EQ(statistic.AsMinMedMax().min, -7);
}

}  // namespace
