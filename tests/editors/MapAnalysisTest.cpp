/*
 * Checks the map analysis in two layers. The first is the free functions that turn a block of
 * per-cell petrol and gas statistics into an error percentage, a weighted summary and a single
 * cell value. The second is the view that shows those values in a grid inside a configuration
 * page. The view tests use the fake main window for scripted file dialogs and message boxes, and
 * the session for the map type and the four analysis words edited by sliders. ExampleBlock
 * supplies the numbers every expectation is traced from.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include "components/spSkinGEdit.h"
#include "editors/ConfigPage.h"
#include "editors/MapAnalysis.h"
#include "editors/MapAnalysisView.h"
#include "platform/MessageText.h"
#include "platform/qt/QtNumberText.h"
#include "platform/qt/TSortGrid.h"
#include "session/AnalysisFile.h"
#include "session/ConfigItems.h"
#include "session/MapAxes.h"
#include "support/FakeMainWindow.h"

namespace {

// The sum is mean times count in 32 bits, since 10000 x 50 = 500000 does not fit a 16-bit word.
MinMedMax Times(std::int16_t min, std::int16_t mean, std::int16_t max, std::int16_t count) {
  return {min, mean, max, count, std::int32_t(mean) * count};
}

// The Part's example cell at (3, 4), a cell seen once on the gas side at (5, 6), and a cell in the
// last row and column at (15, 15).
AnalysisBlock ExampleBlock() {
  AnalysisBlock block;
  // Times are stored in thousandths: the cell values read 9000 as 9.0.
  block.SetRecord(3, 4, kPetrolRecord, Times(9000, 10000, 11000, 50));
  block.SetRecord(3, 4, kGasRecord, Times(0, 12000, 13000, 40));
  block.SetRecord(5, 6, kPetrolRecord, Times(4000, 5000, 6000, 30));
  block.SetRecord(5, 6, kGasRecord, Times(4000, 4000, 4000, 1));
  block.SetRecord(15, 15, kPetrolRecord, Times(2000, 2000, 2000, 20));
  block.SetRecord(15, 15, kGasRecord, Times(2500, 2500, 2500, 20));
  return block;
}

}  // namespace

// The error is (gas - petrol) / gas x 100 with petrol passed first. So 10000 against 12000 gives
// 2000 / 12000 = 16.67 %, and the swap gives -2000 / 10000 = -20 %.
TEST(MapAnalysis, ErrorPercentIsGasAgainstPetrolAndZeroWithoutEither) {
  EXPECT_NEAR(AnalysisErrorPercent(10000, 12000), 16.6667, 1e-3);
  EXPECT_NEAR(AnalysisErrorPercent(12000, 10000), -20.0, 1e-9);
  EXPECT_EQ(AnalysisErrorPercent(0, 12000), 0.0);
  EXPECT_EQ(AnalysisErrorPercent(10000, 0), 0.0);
}

TEST(MapAnalysis, SummaryWeighsBySmallerCountOverEveryCellAndOnlyForInjectionTimes) {
  const AnalysisBlock block = ExampleBlock();
  // (3, 4) weighs 40 x 16.67, (15, 15) weighs 20 x 20; (5, 6) has one gas sample and stays out.
  const double expected = (40 * (2000.0 / 12000 * 100) + 20 * 20.0) / 60;
  // A cell counts only when its counts are above the threshold. At 19 the single gas sample of (5,
  // 6) drops out, at 0 all three cells count, and at 40 even (3, 4), with 40 gas samples, is left
  // out. The expected error works out to (666.7 + 400) / 60 = 17.78.
  const AnalysisSummary tin = SummarizeAnalysis(block, AnalysisItem::Tin, 19);
  EXPECT_NEAR(tin.error, expected, 1e-9);
  EXPECT_EQ(tin.cellsWithInfo, 2);  // (15, 15) counts; (5, 6) is not above 19 on the gas side
  EXPECT_EQ(SummarizeAnalysis(block, AnalysisItem::Tin, 0).cellsWithInfo, 3);
  EXPECT_EQ(SummarizeAnalysis(block, AnalysisItem::Tin, 40).cellsWithInfo, 0);
  // Only injection times are summarized; the other items give zero error and no cells.
  for (AnalysisItem other : {AnalysisItem::Lam, AnalysisItem::Stf, AnalysisItem::Ltf}) {
    const AnalysisSummary none = SummarizeAnalysis(block, other, 0);
    EXPECT_EQ(none.error, 0.0);
    EXPECT_EQ(none.cellsWithInfo, 0);
  }
  EXPECT_EQ(SummarizeAnalysis(AnalysisBlock{}, AnalysisItem::Tin, 0).error, 0.0);
}

TEST(MapAnalysis, CellValuesByFuelAndStatistic) {
  const AnalysisBlock block = ExampleBlock();
  const struct {
    AnalysisItem item;
    AnalysisFuel fuel;
    AnalysisStatistic statistic;
    double value;
  } cases[] = {
      {AnalysisItem::Tin, AnalysisFuel::Petrol, AnalysisStatistic::Minimum, 9.0},
      {AnalysisItem::Tin, AnalysisFuel::Petrol, AnalysisStatistic::Mean, 10.0},
      {AnalysisItem::Tin, AnalysisFuel::Gas, AnalysisStatistic::Maximum, 13.0},
      {AnalysisItem::Tin, AnalysisFuel::Gas, AnalysisStatistic::Count, 40},
      {AnalysisItem::Tin, AnalysisFuel::Error, AnalysisStatistic::Mean, 2000.0 / 12000 * 100},
      {AnalysisItem::Tin, AnalysisFuel::Error, AnalysisStatistic::Minimum, 0.0},  // a gas minimum of 0
      {AnalysisItem::Tin, AnalysisFuel::Error, AnalysisStatistic::Count, 10},
      {AnalysisItem::Lam, AnalysisFuel::Petrol, AnalysisStatistic::Mean, 0.0},
      {AnalysisItem::Ltf, AnalysisFuel::Gas, AnalysisStatistic::Count, 0.0},
  };
  // Every case reads cell (3, 4). Under Error the mean is the error of the two means, and a gas
  // minimum of 0 yields 0. The count reads 10 for counts of 50 and 40. Lam and Ltf read 0 here.
  for (const auto& c : cases)
    EXPECT_NEAR(AnalysisCellValue(block, 3, 4, c.item, c.fuel, c.statistic), c.value, 1e-9)
        << int(c.item) << " " << int(c.fuel) << " " << int(c.statistic);
}

namespace {

class MapAnalysisViewTest : public ::testing::Test {
 protected:
  // The map type is written before the grid is built, so the headers come from type 3's axes.
  MapAnalysisViewTest() {
    session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 3);
    view.BuildAnalysisGrid();
  }

  // Clicking the button goes through the group's click signals, as a user's click would.
  void Pick(QButtonGroup* group, int id) { group->button(id)->click(); }
  // The path ends in a slash, the form PathEntrada is compared with.
  std::string Folder() const { return dir.path().toStdString() + "/"; }

  FakeProgramWindow main;
  EcuSession& session = main.Session;
  // restoresCnf2 lets the page's Cancel give back the Cnf2 words the sliders change.
  ConfigPage editor{"FMapeo", "Maps Configuration", PageSettings{.restoresCnf2 = true}};
  // Both panel widgets are parented to the editor, which deletes them.
  MapAnalysisView view{editor, new QWidget(&editor), new QWidget(&editor)};
  QTemporaryDir dir;
};

}  // namespace

TEST_F(MapAnalysisViewTest, CellsShowTheChosenValueAndZeroAsEmpty) {
  view.Block = ExampleBlock();
  Pick(view.RGPetrolGas, 2);  // "Error"; "Med" is the default
  // Grid cell (4, 5) is map cell (3, 4), one past the headers. The error 16.67 shows with one
  // decimal.
  EXPECT_EQ(view.SGAnalizerMap->Cell(4, 5), plat::FloatToStrF(16.7, plat::ffFixed, 3, 1));
  EXPECT_EQ(view.SGAnalizerMap->Cell(6, 7),
            plat::FloatToStrF(-25.0, plat::ffFixed, 3, 1));  // seen once, shown
  // A value of 0 shows as an empty cell.
  EXPECT_EQ(view.SGAnalizerMap->Cell(1, 1), QString());
  const double error = (40 * (2000.0 / 12000 * 100) + 20 * 20.0) / 60;
  EXPECT_EQ(view.GEError->text(), plat::FloatToStrF(error, plat::ffFixed, 4, 2));
  EXPECT_EQ(view.GECellsWithInfo->text(), "3");  // no link: a threshold of 0
  Pick(view.RGWhat, 0);                          // "min": the gas minimum of 0 gives no error
  EXPECT_EQ(view.SGAnalizerMap->Cell(4, 5), QString());
  Pick(view.RGWhat, 3);  // "Qty"
  // Qty under Error shows 10, the same figure the cell-value case gives.
  EXPECT_EQ(view.SGAnalizerMap->Cell(4, 5), "10");
  Pick(view.RGItem, 1);  // "LAM"
  // No cell has a LAM value, so every cell is empty and no cell counts.
  for (int c = 1; c < 17; ++c)
    for (int r = 1; r < 17; ++r) ASSERT_EQ(view.SGAnalizerMap->Cell(c, r), QString()) << c << "," << r;
  EXPECT_EQ(view.GECellsWithInfo->text(), "0");
}

TEST_F(MapAnalysisViewTest, HeadersAreTheLoadAxisInBarAndTheEngineSpeedAxis) {
  EXPECT_EQ(view.SGAnalizerMap->Cell(0, 1), plat::FloatToStr(LoadAxisOf(3)[0] * 0.001));
  EXPECT_EQ(view.SGAnalizerMap->Cell(0, 16), plat::FloatToStr(LoadAxisOf(3)[15] * 0.001));
  EXPECT_EQ(view.SGAnalizerMap->Cell(16, 0), QString::number(RpmAxisOf(3)[15]));
}

TEST_F(MapAnalysisViewTest, SaveThenLoadShowsTheBlockAndFollowsTheFolder) {
  view.Block = ExampleBlock();
  const std::string path = Folder() + "block.qza";
  main.scriptedSavePaths.push_back(path);
  view.SBSave->click();
  ASSERT_EQ(main.saveDialogs.size(), 1u);
  // The save dialog's filter must match this string exactly. The save also makes the file's folder
  // the input path.
  EXPECT_EQ(main.saveDialogs[0].filter, "Dolvex Analisys Data Files (*.qza) |*.qza");
  EXPECT_EQ(main.Options.PathEntrada(), Folder());
  EXPECT_TRUE(main.messages.empty());

  view.Block = AnalysisBlock{};
  main.scriptedOpenPaths.push_back(path);
  view.SBLoad->click();
  EXPECT_EQ(main.openDialogs.at(0).initialFolder, Folder());
  AnalysisBlock expected = ExampleBlock();  // the file keeps no header bytes
  EXPECT_EQ(view.Block, expected);
  // After the load the grid shows the petrol mean, 10000 thousandths as 10.0.
  EXPECT_EQ(view.SGAnalizerMap->Cell(4, 5), plat::FloatToStrF(10.0, plat::ffFixed, 3, 1));
  EXPECT_TRUE(view.SBLoad->isEnabled());
}

TEST_F(MapAnalysisViewTest, ADamagedFileEmptiesTheViewAndAFailedSaveSaysSo) {
  view.Block = ExampleBlock();
  // The grid is filled first so the test can see the failed load empty it.
  view.ShowAnalysisMap();
  const std::string damaged = Folder() + "damaged.qza";
  QFile file(QString::fromStdString(damaged));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // One byte past kMaxAnalysisFileBytes makes the file too long to load. The load empties the
  // block and reports message 1035.
  file.write(QByteArray(kMaxAnalysisFileBytes + 1, 'x'));
  file.close();
  main.scriptedOpenPaths.push_back(damaged);
  view.SBLoad->click();
  EXPECT_EQ(view.Block, AnalysisBlock{});
  EXPECT_EQ(view.SGAnalizerMap->Cell(4, 5), QString());
  ASSERT_EQ(main.messages.size(), 1u);
  EXPECT_EQ(main.messages[0].text, LoadMessageText(1035));

  // A folder that does not exist makes the write fail, reported as message 1036.
  main.scriptedSavePaths.push_back(Folder() + "no/such/folder/block.qza");
  view.SBSave->click();
  ASSERT_EQ(main.messages.size(), 2u);
  EXPECT_EQ(main.messages[1].text, LoadMessageText(1036));
}

TEST_F(MapAnalysisViewTest, SlidersEditTheirWordsAndTheEditorsCancelRestoresThem) {
  session.WriteWord(ConfigBlock::Cnf2, kCnf2SamplesToAnalize, 50);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2CorrectionCellMax, 25);
  editor.show();
  editor.FormActivate();
  view.LoadAnalysisSettings();
  EXPECT_EQ(view.Sliders[0].slider->value(), 50);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2SamplesToAnalize], 50) << "the load writes nothing";

  // Sliders write their Cnf2 words as they move and mark the configuration unsaved. Slider 1's
  // read-out shows its word in tenths, 40 as 4.0.
  view.Sliders[0].slider->setValue(120);
  view.Sliders[1].slider->setValue(40);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2SamplesToAnalize], 120);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2CorrectionCellMax], 40);
  EXPECT_TRUE(session.ConfigUnsaved());
  EXPECT_EQ(view.Sliders[1].readOut->text(), plat::FloatToStrF(4.0, plat::ffFixed, 4, 1));

  // Cancel through the page restores both words to the loaded 50 and 25.
  editor.Close(CloseReason::Cancel);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2SamplesToAnalize], 50);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2CorrectionCellMax], 25);
}

TEST_F(MapAnalysisViewTest, SlidersLandOnTheirIncrement) {
  editor.show();
  editor.FormActivate();
  view.LoadAnalysisSettings();
  const struct {
    int slider, moveTo, word, landed;
  } cases[] = {
      {0, 37, kCnf2SamplesToAnalize, 30},   {0, 200, kCnf2SamplesToAnalize, 200},
      {1, 43, kCnf2CorrectionCellMax, 40},  {1, 5, kCnf2CorrectionCellMax, 5},
      {2, 99, kCnf2CellsToAnalize, 98},     {2, 1, kCnf2CellsToAnalize, 0},
      {3, 7, kCnf2MaxGeneralCorrection, 5}, {3, 100, kCnf2MaxGeneralCorrection, 100},
  };
  // A value between increments lands on one below it, and the word stores where the slider landed:
  // 37 becomes 30, 99 becomes 98, 7 becomes 5.
  for (const auto& c : cases) {
    QSlider* slider = view.Sliders[std::size_t(c.slider)].slider;
    slider->setValue(c.moveTo);
    EXPECT_EQ(slider->value(), c.landed) << c.slider << " moved to " << c.moveTo;
    EXPECT_EQ(session.WorkingCnf2()[std::size_t(c.word)], c.landed) << c.slider << " moved to " << c.moveTo;
  }
}

TEST_F(MapAnalysisViewTest, WithoutALinkAReadEmptiesTheBlock) {
  view.Block = ExampleBlock();
  // With no link the request cannot read, and the old block is cleared rather than kept on show.
  view.RequestAnalysisBlock();
  EXPECT_EQ(view.Block, AnalysisBlock{});
}
