/*
 * Tests TFOsciloscopio, the two-chart oscilloscope window, and its channel table. The fake main
 * window has no link, so every word reads 0 and Timer1Timer sees the link as off line. Tests
 * choose channels through the drop-downs and call SamplePlot1 and SamplePlot2 as the sample timer
 * would. They then read StripChart axes and held samples, PlotTime and the value boxes.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPushButton>

#include "components/SkinColours.h"
#include "components/spSkinGEdit.h"
#include "diagnosis/StripChart.h"
#include "diagnosis/TFOsciloscopio.h"
#include "support/FakeMainWindow.h"

namespace {

// Table rows used below: RPM, with an 8000 top, and the correction, from -150 to 150.
constexpr int kRpmRow = 1;
constexpr int kCorrectionRow = 8;

class OscilloscopeTest : public ::testing::Test {
 protected:
  // The user picks a channel, as a click in the drop-down does.
  static void Choose(QComboBox* list, int row) {
    // setCurrentIndex alone does not emit activated, so the signal is emitted here to run the
    // window's handler as a click would.
    list->setCurrentIndex(row);
    emit list->activated(row);
  }

  // Declared before the window, so it is built first and destroyed last, and exists for the
  // window's whole life.
  FakeProgramWindow main;  // no link: every word reads 0
  TFOsciloscopio window;
};

}  // namespace

TEST(OscilloscopeChannelsTest, DivisionsAreSpanOverIncrementWithinOneToTwenty) {
  EXPECT_EQ(scope::ChannelTable.size(), 26u);
  EXPECT_EQ(scope::YDivisions(scope::ChannelTable[kRpmRow]), 8);
  EXPECT_EQ(scope::YDivisions(scope::ChannelTable[kCorrectionRow]), 6);
  // Span over increment, capped at 20 and at least 1: 3000 / 100 is 20, and 1 / 0.2 is 5.
  EXPECT_EQ(scope::YDivisions(scope::ChannelTable[4]), 20);  // 3000 / 100
  EXPECT_EQ(scope::YDivisions(scope::ChannelTable[9]), 1);   // 10 / 10
  EXPECT_EQ(scope::YDivisions(scope::ChannelTable[15]), 2);  // 15 / 10, rounded
  EXPECT_EQ(scope::YDivisions(scope::ChannelTable[2]), 5);   // 1 / 0.2
}

TEST_F(OscilloscopeTest, StartsWithEveryChannelListedNoneChosenAndTheDesignAxes) {
  for (QComboBox* list : {window.CBGrafico1, window.CBGrafico2}) {
    ASSERT_EQ(list->count(), 26);
    EXPECT_EQ(list->itemText(8), QString::fromUtf8("Corrección [%]"));
    // -1 means no channel is chosen yet, although all 26 are listed.
    EXPECT_EQ(list->currentIndex(), -1);
  }
  EXPECT_EQ(window.CBGrafico2->placeholderText(), "No Graph");
  for (StripChart* plot : {window.Plot1, window.Plot2}) {
    // Design-time axes: 0 to 30 in 3 divisions, with petrol injection time 1 as the trace.
    EXPECT_EQ(plot->EjeYOrigen(), 0);
    EXPECT_EQ(plot->EjeYFin(), 30);
    EXPECT_EQ(plot->EjeYDivisiones(), 3);
    EXPECT_EQ(plot->EjeYTitulo(), "Injection T. 1 [ms]");
    EXPECT_EQ(plot->Trace().Titulo(), "Petrol Injection Time 1");
    EXPECT_EQ(plot->EjeXTitulo(), "Time [s]");
  }
  EXPECT_TRUE(window.SBPausa->isEnabled());
  EXPECT_FALSE(window.SBPlay->isEnabled());
  // Row 0 on both charts: nothing is appended.
  window.SamplePlot1();
  window.SamplePlot2();
  EXPECT_EQ(window.Plot1->Trace().HeldSamples(), 0);
  EXPECT_EQ(window.PlotTime[0], 0);
}

TEST_F(OscilloscopeTest, AChannelChoiceRestartsBothChartsAndSetsItsAxes) {
  Choose(window.CBGrafico1, kRpmRow);
  // Each sample advances time by 0.05 s, so five samples reach 0.25.
  for (int i = 0; i < 5; ++i) window.SamplePlot1();
  EXPECT_EQ(window.Plot1->Trace().HeldSamples(), 5);
  EXPECT_NEAR(window.PlotTime[0], 0.25, 1e-9);

  // A choice on chart 2 clears chart 1's trace, time and value box too.
  Choose(window.CBGrafico2, kCorrectionRow);
  EXPECT_EQ(window.Plot1->Trace().HeldSamples(), 0);
  EXPECT_EQ(window.PlotTime[0], 0);
  EXPECT_EQ(window.PlotTime[1], 0);
  EXPECT_TRUE(window.GEPlot1->Text().isEmpty());
  // The correction channel spans 300 with 6 divisions, so 50 per division.
  EXPECT_EQ(window.Plot2->EjeYOrigen(), -150);
  EXPECT_EQ(window.Plot2->EjeYFin(), 150);
  EXPECT_EQ(window.Plot2->EjeYDivisiones(), 6);
  EXPECT_EQ(window.Plot2->EjeYTitulo(), QString::fromUtf8("Corrección [%]"));
  EXPECT_EQ(window.Plot2->Trace().Titulo(), QString::fromUtf8("Corrección [%]"));
  // Chart 1 keeps its channel.
  EXPECT_EQ(window.ChannelRow[0], kRpmRow);
  EXPECT_EQ(window.Plot1->EjeYFin(), 8000);
}

TEST_F(OscilloscopeTest, PauseKeepsTracesAndContinueLeavesNoGap) {
  Choose(window.CBGrafico1, kRpmRow);
  window.SamplePlot1();
  window.SamplePlot1();
  window.SBPausa->click();
  EXPECT_FALSE(window.Running);
  EXPECT_FALSE(window.SBPausa->isEnabled());
  EXPECT_TRUE(window.SBPlay->isEnabled());
  const QString shown = window.GEPlot1->Text();
  // While paused a sample neither appends nor updates the value box.
  window.SamplePlot1();
  EXPECT_EQ(window.Plot1->Trace().HeldSamples(), 2);
  EXPECT_EQ(window.GEPlot1->Text(), shown);
  window.SBPlay->click();
  window.SamplePlot1();
  ASSERT_EQ(window.Plot1->Trace().HeldSamples(), 3);
  // Time does not run while paused, so the third sample follows at 0.15 with no gap.
  EXPECT_NEAR(window.Plot1->Trace().HeldSample(2).x, 0.15, 1e-9);

  // Reset empties the traces but keeps each chart's channel and the running state.
  window.SBPlotReset->click();
  EXPECT_EQ(window.Plot1->Trace().HeldSamples(), 0);
  EXPECT_EQ(window.ChannelRow[0], kRpmRow);
  EXPECT_TRUE(window.Running);
}

TEST_F(OscilloscopeTest, ALongRecordingKeepsTheLastTwelveThousandSamples) {
  Choose(window.CBGrafico1, kRpmRow);
  Choose(window.CBGrafico2, kCorrectionRow);
  // 13,000 samples at 0.05 s end at 650 s; each chart keeps only the newest 12,000.
  for (int i = 0; i < 13000; ++i) {
    window.SamplePlot1();
    window.SamplePlot2();
  }
  for (StripChart* plot : {window.Plot1, window.Plot2}) {
    EXPECT_EQ(plot->Trace().HeldSamples(), 12000);
    EXPECT_NEAR(plot->EjeXFin(), 650.0, 1e-6);
  }
}

TEST_F(OscilloscopeTest, OffLineEmptiesTheValueBoxesOnceAndKeepsTheTraces) {
  Choose(window.CBGrafico1, kRpmRow);
  window.SamplePlot1();
  // Set so the test sees the off-line tick clear it.
  window.ChartsLive = true;
  window.Timer1Timer();  // no link: off line
  EXPECT_TRUE(window.GEPlot1->Text().isEmpty());
  EXPECT_FALSE(window.ChartsLive);
  EXPECT_EQ(window.Plot1->Trace().HeldSamples(), 1);
  // Text set after the first off-line tick survives the next one, so the boxes are emptied only
  // once. Time stays at the single sample's 0.05.
  window.GEPlot1->SetVariable(5.0);
  window.Timer1Timer();
  EXPECT_EQ(window.GEPlot1->Text(), "5.00");
  EXPECT_EQ(window.PlotTime[0], 0.05);
}

TEST_F(OscilloscopeTest, EnterAndEscDoNothingOtherKeysGoToTheMainWindow) {
  // Enter, line feed and Escape are consumed: the key is set to kNone and nothing reaches the main
  // window.
  for (int key : {keys::kEnter, keys::kLineFeed, keys::kEscape}) {
    int pressed = key;
    window.FormKeyDown(pressed, 0);
    EXPECT_EQ(pressed, keys::kNone);
  }
  EXPECT_TRUE(main.passedKeys.empty());
  int f9 = keys::kF1 + 8;
  // Any other key goes to the main window with its shift state, here Ctrl+F9.
  window.FormKeyDown(f9, kCtrlHeld);
  ASSERT_EQ(main.passedKeys.size(), 1u);
  EXPECT_EQ(main.passedKeys[0], std::make_pair(keys::kF1 + 8, KeyShift(kCtrlHeld)));
}

TEST_F(OscilloscopeTest, EachSampleShowsOnScreenInTheSkinsTextColour) {
  Choose(window.CBGrafico1, kRpmRow);
  window.show();
  const QColor text = CurrentSkinColours().btnText;
  auto textPixels = [&] {
    // What the window system would show now, not the chart's own off-screen image.
    const QImage image = window.Plot1->grab().toImage();
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
      for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == text) ++count;
    return count;
  };
  const int before = textPixels();
  // 100 samples 0.05 s apart at 4000, half of the RPM axis, draw a level line across five seconds.
  for (int k = 1; k <= 100; ++k) window.Plot1->Append(0.05 * k, 4000);
  // Five seconds of a level trace across half the plot's width.
  EXPECT_GT(textPixels() - before, window.Plot1->width() / 4);
}
