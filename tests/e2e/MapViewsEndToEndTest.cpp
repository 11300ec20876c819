// The views behind hidden entries, shown directly, against the simulated ECU: the map editor's
// analysis tabs, the closed-loop learning page and the substitution-curve editor.

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "components/TGGraficoXYBMP.h"
#include "components/ThermometerBar.h"
#include "components/spSkinGEdit.h"
#include "e2e/PageRig.h"
#include "editors/CurveSpinEdit.h"
#include "editors/CurveUpDown.h"
#include "editors/MapAnalysisView.h"
#include "editors/TFConfiguracionAFRLearning.h"
#include "editors/TFMapeo.h"
#include "editors/TFMapeoCurva.h"
#include "platform/MessageText.h"
#include "platform/qt/QtNumberText.h"
#include "platform/qt/TSortGrid.h"
#include "session/AnalysisFile.h"
#include "session/ConfigItems.h"
#include "support/FileDialogAnswer.h"

namespace {

MinMedMax Times(std::int16_t mean, std::int16_t count) {
  return {std::int16_t(mean - 500), mean, std::int16_t(mean + 500), count, std::int32_t(mean) * count};
}

// The example cell at (3, 4), a cell seen once on the gas side, and one in the last row and column.
AnalysisBlock ExampleBlock() {
  AnalysisBlock block;
  block.SetRecord(3, 4, kPetrolRecord, Times(10000, 50));
  block.SetRecord(3, 4, kGasRecord, Times(12000, 40));
  block.SetRecord(5, 6, kPetrolRecord, Times(5000, 30));
  block.SetRecord(5, 6, kGasRecord, Times(4000, 1));
  block.SetRecord(15, 15, kPetrolRecord, Times(2000, 40));
  block.SetRecord(15, 15, kGasRecord, Times(2500, 35));
  return block;
}

std::vector<std::uint8_t> BytesOf(const AnalysisBlock& block) {
  return {block.bytes.begin(), block.bytes.end()};
}

class MapViewsEndToEnd : public PageRig {
 protected:
  // Answers every modal dialog that comes up: a file dialog with `path`, a message box with
  // `button`, keeping the message box texts.
  void AnswerDialogs() {
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, poll, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages.push_back(box->text().toStdString());
        box->done(messageAnswer);
      } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        testsupport::AnswerFileDialog(*files, filePath);
      }
    });
    poll->start(20);
  }

  TFMapeo* OpenMapEditor() {
    auto* editor = PageNamed<TFMapeo>("FMapeo");
    editor->ShowPage();
    EXPECT_TRUE(Activated(editor));
    return editor;
  }
  // What the program keeps hidden, shown for the test.
  static void ShowAnalysisTab(TFMapeo* editor, QWidget* tab) {
    const int index = editor->PCMaps->indexOf(tab);
    editor->PCMaps->setTabVisible(index, true);
    editor->PCMaps->setTabEnabled(index, true);
    editor->PCMaps->setCurrentIndex(index);
  }
  int AnalysisReads() { return device.count(usb::kRequestReadAnalysis); }
  int AnalysisWrites() { return device.count(usb::kRequestWriteAnalysis); }
  std::vector<std::uint8_t> EcuAnalysisBlock() {
    std::vector<std::uint8_t> bytes;
    device.withEcu(0, [&](sim::SimEcu& e) { bytes = e.analysisBlock; });
    return bytes;
  }

  std::string filePath;
  int messageAnswer = QMessageBox::Ok;
  std::vector<std::string> messages;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(MapViewsEndToEnd, TheAnalysisViewFollowsTheEcusBlock) {
  ecu.analysisBlock = BytesOf(ExampleBlock());
  ecu.cnf2[kCnf2SamplesToAnalize] = 30;
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  const int readsBefore = AnalysisReads();
  TFMapeo* editor = OpenMapEditor();
  MapAnalysisView& view = *editor->Analysis;
  ASSERT_TRUE(WaitUntil([&] { return view.Block == ExampleBlock(); }));
  EXPECT_GE(AnalysisReads(), readsBefore + 1);

  ShowAnalysisTab(editor, editor->TSAnalizerMap);
  view.RGPetrolGas->button(2)->click();  // "Error" with "Med"
  EXPECT_EQ(view.SGAnalizerMap->Cell(4, 5), plat::FloatToStrF(16.7, plat::ffFixed, 3, 1));
  // Weighed by 40 and by 35; the cell seen once stays out.
  const double error = (40 * (2000.0 / 12000 * 100) + 35 * (500.0 / 2500 * 100)) / 75;
  EXPECT_EQ(view.GEError->text(), plat::FloatToStrF(error, plat::ffFixed, 4, 2));
  // Above the ECU's 30 samples on both sides: (3, 4) and (15, 15).
  EXPECT_EQ(view.GECellsWithInfo->text(), "2");
  view.RGItem->button(3)->click();  // "LTF"
  EXPECT_EQ(view.SGAnalizerMap->Cell(4, 5), QString());
  EXPECT_EQ(view.GECellsWithInfo->text(), "0");
  view.RGItem->button(0)->click();
  Picture(editor, "map-analysis.png");

  // About one read a second while the editor is shown on line.
  const int readsThen = AnalysisReads();
  PumpFor(3s);
  const int readsInThreeSeconds = AnalysisReads() - readsThen;
  EXPECT_GE(readsInThreeSeconds, 1);
  EXPECT_LE(readsInThreeSeconds, 6);

  // Slow answers: the editor's ticks run inside a waiting read, and none of them may start another
  // read or empty the block.
  sim::SimInterface::Latencies slow = device.latencies();
  slow.answer = plat::Ms(100);
  device.setLatencies(slow);
  bool emptied = false;
  WaitUntil(
      [&] {
        emptied = emptied || view.Block != ExampleBlock();
        return false;
      },
      2500ms);
  EXPECT_FALSE(emptied);
  device.setLatencies({});

  // A read that fails empties the view.
  device.injectFault(usb::kRequestReadAnalysis, sim::SimInterface::Fault::Stall, true);
  EXPECT_TRUE(WaitUntil([&] { return view.Block == AnalysisBlock{}; }));
  EXPECT_EQ(view.SGAnalizerMap->Cell(4, 5), QString());
  device.clearFaults();
  editor->SBCancelar->click();
}

TEST_F(MapViewsEndToEnd, AnalysisFilesAndSettingsReachTheEcu) {
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  TFMapeo* editor = OpenMapEditor();
  MapAnalysisView& view = *editor->Analysis;
  ShowAnalysisTab(editor, editor->TSAnalizerConf);
  AnswerDialogs();
  const std::string folder = dir.path().toStdString() + "/";

  // What the view holds (the ECU's block, read by the editor's timer) saved, then loaded back into
  // an ECU that has lost it: the ECU receives it once.
  filePath = folder + "cells.qza";
  view.SBSave->click();
  AnalysisBlock saved;
  ASSERT_EQ(LoadAnalysisFile(filePath, saved), kFileOk);
  EXPECT_EQ(window->Options.PathEntrada(), folder);
  Ecu(0, [](sim::SimEcu& e) { std::fill(e.analysisBlock.begin(), e.analysisBlock.end(), 0); });
  const int writesBefore = AnalysisWrites();
  view.SBLoad->click();
  EXPECT_TRUE(WaitUntil([&] { return EcuAnalysisBlock() == BytesOf(saved); }));
  EXPECT_TRUE(WaitUntil([&] { return view.Block == saved; }));
  EXPECT_EQ(AnalysisWrites(), writesBefore + 1);

  // A damaged file empties the view, sends nothing and says so.
  filePath = folder + "damaged.qza";
  QFile damaged(QString::fromStdString(filePath));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(QByteArray(kMaxAnalysisFileBytes + 1, 'x'));
  damaged.close();
  view.SBLoad->click();
  EXPECT_EQ(view.Block, AnalysisBlock{});
  EXPECT_EQ(view.SGAnalizerMap->Cell(4, 5), QString());
  EXPECT_EQ(AnalysisWrites(), writesBefore + 1);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), LoadMessageText(1035));

  // The sliders reach the ECU after the debounce, and the editor's Cancel takes them back.
  const int samplesBefore = EcuCnf2()[kCnf2SamplesToAnalize];
  view.Sliders[0].slider->setValue(150);
  EXPECT_TRUE(WaitUntil([&] { return EcuCnf2Holds({{kCnf2SamplesToAnalize, 150}}); }));
  editor->SBCancelar->click();
  EXPECT_TRUE(WaitUntil([&] { return EcuCnf2Holds({{kCnf2SamplesToAnalize, samplesBefore}}); }));
}

TEST_F(MapViewsEndToEnd, TheLearningPagesResetReachesTheEcuAndTheLinkReloadsIt) {
  ecu.maps[0].fill(7);
  ASSERT_NO_FATAL_FAILURE(Start());  // the interface alone, no ECU yet
  ASSERT_TRUE(WaitUntil([this] { return Session().LinkState(0) == 1; }));
  auto* page = qobject_cast<TFConfiguracionAFRLearning*>(window->Window("FConfiguracionAFRLearning"));
  ASSERT_NE(page, nullptr);
  WriteAfrLearningSettings(Session(), {0x04, 40, 12, 3, 50, 5});
  page->show();
  page->FormActivate();
  EXPECT_EQ(page->SE_afr_learning_iterations_per_cell->value(), 40);
  Picture(page, "learning-settings.png");

  // On line, the connect sequence's read clears map pages 1 and 2: the page reloads the defaults.
  device.attachEcu(0, ecu);
  ASSERT_TRUE(OnLine());
  Settle();
  EXPECT_TRUE(WaitUntil([&] { return page->SE_afr_learning_iterations_per_cell->value() == 25; }));
  EXPECT_EQ(Session().WorkingMapPage(0)[0], 7);

  Session().WriteMapByte(2, 0, 12);
  Session().WriteMapByte(2, 17, 25);
  page->TC_Main->setCurrentIndex(1);
  Picture(page, "learning-map.png");

  AnswerDialogs();
  messageAnswer = QMessageBox::No;
  page->SB_RESET_1->click();
  EXPECT_EQ(Session().WorkingMapPage(0)[0], 7);
  messageAnswer = QMessageBox::Yes;
  page->SB_RESET_1->click();
  EXPECT_EQ(Session().WorkingMapPage(0), MapPage{});
  EXPECT_EQ(Session().WorkingMapPage(2), MapPage{});
  EXPECT_TRUE(WaitUntil([&] {
    MapPage held{};
    device.withEcu(0, [&](sim::SimEcu& e) { held = e.maps[0]; });
    return held == MapPage{};
  }));
  page->SBAceptar->click();
}

TEST_F(MapViewsEndToEnd, TheCurveEditorFollowsTheEngine) {
  ecu.vid[kVidEngineSpeed] = 0;
  ecu.vid[kVidManifoldPressure] = 1000;
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  SubstitutionCurves record{};
  for (int i = 0; i < 16; ++i) {
    record[std::size_t(i)] = 60;
    record[std::size_t(16 + i)] = 20 + i;
  }
  WriteSubstitutionCurves(Session(), record);
  auto* editor = qobject_cast<TFMapeoCurva*>(window->Window("FMapeoCurva"));
  ASSERT_NE(editor, nullptr);
  editor->show();
  editor->FormActivate();
  // Below the first engine-speed point: point 0's value, the smaller of the two.
  EXPECT_TRUE(WaitUntil([&] { return editor->SG_TOTAL->Position() == 20 && editor->BallsShown; }));
  EXPECT_TRUE(editor->Rpm.chart->BallEnabled());
  EXPECT_DOUBLE_EQ(editor->Map.chart->BallPosition().y, 60);

  Ecu(0, [](sim::SimEcu& e) { e.vid[kVidEngineSpeed] = 30000; });
  EXPECT_TRUE(WaitUntil([&] { return editor->SG_TOTAL->Position() == 35; }));
  EXPECT_DOUBLE_EQ(editor->Rpm.chart->BallPosition().y, 35);

  editor->Rpm.upDown->SetPosition(4);
  editor->Rpm.curve.selected[8] = true;
  editor->HighlightRpmSelection();
  for (int i = 0; i < 10; ++i) editor->Rpm.spinEdit->stepBy(1);
  EXPECT_EQ(ReadSubstitutionCurves(Session())[16 + 6], 36);
  Ecu(0, [](sim::SimEcu& e) { e.vid[kVidEngineSpeed] = 4000; });
  EXPECT_TRUE(WaitUntil([&] { return editor->Rpm.chart->BallPosition().x == 4.0; }));
  Picture(editor, "curve-editor.png");

  device.detachEcu(0);
  EXPECT_TRUE(WaitUntil([&] { return editor->GE_TOTAL->text().isEmpty() && !editor->BallsShown; }));
  EXPECT_FALSE(editor->Rpm.chart->BallEnabled());
  EXPECT_FALSE(editor->Map.chart->BallEnabled());
  editor->SBAceptar->click();
}
