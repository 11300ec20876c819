/*
 * Tests the TFDiagnosisAutoCalib monitor window on CalibrationFixture. The fixture supplies a fake
 * link (the vid2 word map and linkState), a fake main window that counts calls, and SetStep for
 * the calibration step. Each test sets words and calls RefreshMonitor as one timer tick. It then
 * reads the read-out boxes, the gauges, the SGAssist grid and the status line. The last test opens
 * the wizard beside the monitor to check that configuration re-reads from the two windows never
 * nest.
 */
#include <QPushButton>

#include "CalibrationFixture.h"
#include "components/FittedCaption.h"
#include "components/LinearGauge.h"
#include "components/spSkinGEdit.h"
#include "diagnosis/TFAutocalibracion.h"
#include "diagnosis/TFDiagnosisAutoCalib.h"
#include "platform/qt/QtNumberText.h"
#include "platform/qt/TSortGrid.h"

namespace {

class MonitorTest : public CalibrationFixture {
 protected:
  // Shown and activated before any tick, as opening the window would, so the first RefreshMonitor
  // sees a live window.
  MonitorTest() {
    monitor.show();
    monitor.FormActivate();
  }
  QString Cell(int col, int row) const { return monitor.SGAssist->Cell(col, row); }
  QString Box(std::size_t index) const { return monitor.readOuts[index]->text(); }
  double Gauge(std::size_t index) const { return monitor.gauges[index]->Position(); }

  TFDiagnosisAutoCalib monitor;
};

TEST_F(MonitorTest, ReadOutsAndGridShowTheAssistWordsByTheirScales) {
  // Pairs of {word index, value}.
  link.vid2 = {{0, 800},  {1, 400},   {2, 1234},   {13, -12}, {11, 1500},
               {10, 750}, {43, 1234}, {3, 0x0500}, {12, 5}};
  SetStep(0);
  monitor.RefreshMonitor();

  // Word 0 shows raw, while its gauge runs in thousandths: 800 gives 0.8.
  EXPECT_EQ(Box(0), QStringLiteral("800"));
  EXPECT_DOUBLE_EQ(Gauge(0), 0.8);
  // Word 1 is scaled by 1/1000 and always shows three decimals.
  EXPECT_EQ(Box(1), QStringLiteral("0.400"));
  EXPECT_EQ(Box(2), QStringLiteral("1.234"));
  EXPECT_EQ(Box(3), QString());  // word 20 at 0
  EXPECT_EQ(Gauge(3), 0);
  // Signed words keep their sign in both the box and the gauge.
  EXPECT_EQ(Box(4), QStringLiteral("-12"));
  EXPECT_EQ(Gauge(4), -12);
  EXPECT_EQ(Box(5), QString());

  // Grid cells drop trailing zeros: word 11's 1500 reads "1.5", and word 12's 5 reads "0.005".
  EXPECT_EQ(Cell(0, 1), QStringLiteral("1.5"));
  EXPECT_EQ(Cell(1, 1), QStringLiteral("750"));
  EXPECT_EQ(Cell(2, 1), QStringLiteral("0.005"));
  EXPECT_EQ(Cell(4, 6), QStringLiteral("1.234"));
  EXPECT_EQ(Cell(3, 7), QStringLiteral("1234"));
  // Rows 9 and 10 hold flag cells: word 3's 0x0500 sets "MAP E" and "RPM E", and every other cell
  // reads "X".
  const QString flags[2][4] = {{"MAP E", "RPM E", "X", "X"}, {"X", "X", "X", "X"}};
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 4; ++col) EXPECT_EQ(Cell(col, 9 + row), flags[row][col]) << col << "," << 9 + row;
  EXPECT_EQ(Cell(3, 1), QString());                                      // word 19 at 0
  for (int col = 0; col < 5; ++col) EXPECT_EQ(Cell(col, 0), QString());  // the header row stays empty
  EXPECT_EQ(Cell(1, 12), QString());                                     // never written

  // Typed text is replaced on the next tick, or emptied when its word is 0.
  monitor.SGAssist->SetCell(0, 1, QStringLiteral("typed"));
  monitor.SGAssist->SetCell(3, 1, QStringLiteral("typed"));
  monitor.RefreshMonitor();
  EXPECT_EQ(Cell(0, 1), QStringLiteral("1.5"));
  EXPECT_EQ(Cell(3, 1), QString());
}

TEST_F(MonitorTest, ScaledCellsUseTheLocalesDecimalSeparator) {
  // The format settings are process-wide, so they are saved and put back right after the tick. The
  // cell has already been written with the comma.
  const plat::TFormatSettings saved = plat::FormatSettings();
  plat::FormatSettings().DecimalSeparator = u',';
  link.vid2 = {{11, 1500}};
  monitor.RefreshMonitor();
  plat::FormatSettings() = saved;
  EXPECT_EQ(Cell(0, 1), QStringLiteral("1,5"));
}

TEST_F(MonitorTest, OffLineEmptiesAndDisablesTheReadOutsButKeepsTheGrid) {
  link.vid2 = {{0, 800}, {13, -12}, {11, 1500}};
  monitor.RefreshMonitor();
  // linkState[0] of 1 counts as off line and 2 as on line again. Only the read-outs, gauges and
  // status are blanked, and the grid keeps its last values.
  link.linkState[0] = 1;
  monitor.RefreshMonitor();
  for (std::size_t i = 0; i < TFDiagnosisAutoCalib::kReadOuts; ++i) {
    EXPECT_FALSE(monitor.readOuts[i]->isEnabled()) << i;
    EXPECT_EQ(Box(i), QString()) << i;
    EXPECT_FALSE(monitor.gauges[i]->isEnabled()) << i;
    EXPECT_EQ(Gauge(i), 0) << i;
  }
  EXPECT_EQ(monitor.GEAssistStatus->text(), QString());
  EXPECT_FALSE(monitor.GEAssistStatus->isEnabled());
  EXPECT_EQ(Cell(0, 1), QStringLiteral("1.5"));

  link.linkState[0] = 2;
  monitor.RefreshMonitor();
  EXPECT_TRUE(monitor.readOuts[0]->isEnabled());
  EXPECT_TRUE(monitor.GEAssistStatus->isEnabled());
}

TEST_F(MonitorTest, ClearLogsRunsTheMainWindowsCommandAndIsDisabledWhileACalibrationRuns) {
  // The button only forwards to the main window's clear-logs command.
  monitor.SBClearLogs->click();
  EXPECT_EQ(main.clearLogsCalls, 1);
  // Step 15 is a running calibration: the button is disabled and the status shows that step's
  // instruction.
  SetStep(15);
  monitor.RefreshMonitor();
  EXPECT_FALSE(monitor.SBClearLogs->isEnabled());
  EXPECT_EQ(monitor.GEAssistStatus->text(),
            QStringLiteral("Leave the Engine Idling, and continue to keep the engine "
                           "loaded, with the air conditioning, the lights and the "
                           "rear window heater turned on"));
  // Entering a running step starts one configuration re-read at once; returning to step 0 does
  // another.
  EXPECT_EQ(main.configurationReads, 1);  // its own re-read schedule
  SetStep(0);
  monitor.RefreshMonitor();
  EXPECT_TRUE(monitor.SBClearLogs->isEnabled());
  EXPECT_EQ(main.configurationReads, 2);
}

// The wizard open beside the monitor: a re-read that one window's tick would start inside the other's
// (the read's waits let both timers tick) gives way to it; the window reads again on its schedule.
TEST_F(MonitorTest, NoRereadRunsInsideTheWizards) {
  // Opened and activated like the monitor, so both windows tick against the same fake main window.
  TFAutocalibracion wizard;
  wizard.show();
  wizard.FormActivate();
  SetStep(10);
  int depth = 0;
  int deepest = 0;
  // Runs while a re-read is in progress, standing in for the timers that tick during the read's
  // waits. depth counts how many re-reads are nested.
  main.duringConfigurationRead = [&] {
    deepest = std::max(deepest, ++depth);
    monitor.RefreshMonitor();  // its first running tick: a re-read is due at once
    wizard.RefreshWizard();
    --depth;
  };
  wizard.RefreshWizard();
  // A deepest of 1 means neither window started a re-read while the other's was running.
  EXPECT_EQ(deepest, 1) << "a re-read ran inside another";
  EXPECT_EQ(main.configurationReads, 1);

  // The monitor that gave way waits its full schedule: 15 more ticks read nothing, and the 16th
  // reads.
  for (int tick = 0; tick < 15; ++tick) monitor.RefreshMonitor();
  EXPECT_EQ(main.configurationReads, 1);
  monitor.RefreshMonitor();  // the 16th after the one that gave way
  EXPECT_EQ(main.configurationReads, 2);
  EXPECT_EQ(deepest, 1);
}

}  // namespace
