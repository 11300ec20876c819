/*
 * Builds the auto-calibration monitor at a fixed geometry and refreshes it on each 50 ms tick. The
 * constructor creates the status caption, the Clear Logs button, six read-out rows from
 * kReadOutRows (each a box with its gauge) and the assist grid. It then gives the status and the
 * boxes one 8-point font and translates the window. On each tick, RefreshMonitor greys everything
 * out when link 0 is not on-line. Otherwise it takes the status from the calibration step in unit
 * 1's status word, or from the outcome in the calibration status word, drives reread_, and
 * rewrites the boxes, gauges and grid from VID2 words. The timer starts on activation and stops on
 * close.
 */
#include "diagnosis/TFDiagnosisAutoCalib.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "components/ControlNames.h"
#include "components/FittedCaption.h"
#include "components/LinearGauge.h"
#include "components/SkinColours.h"
#include "components/spSkinGEdit.h"
#include "diagnosis/CalibrationTables.h"
#include "link/LiveWords.h"
#include "platform/qt/QtMessageText.h"
#include "platform/qt/QtNumberText.h"
#include "platform/qt/TSortGrid.h"
#include "platform/qt/Translation.h"
#include "session/MainWindowAccess.h"

namespace {

constexpr int kTickMs = 50;
constexpr int kGridCols = 5;
constexpr int kGridRows = 14;
// The grid's x position; the window is 372 + 341 + 10 = 723 pixels wide.
constexpr int kGridLeft = 372;
// The status holds three lines of the boxes' font: room for the longest instruction in the shipped
// languages. A longer one is drawn smaller.
constexpr int kStatusHeight = 52;
// Clear Logs sits at 10 + 52 + 6 = 68, and the read-outs start 40 below it at 108. With six rows
// 38 apart, the last row starts at 298 and its 34-pixel gauge ends at 332, inside the window's
// height of 108 + 240 = 348.
constexpr int kClearLogsTop = 10 + kStatusHeight + 6;
constexpr int kReadOutsTop = kClearLogsTop + 40;

// One row of the read-out column: its caption, the names of its box and gauge, the VID2 word it
// shows, and how that word is displayed and gauged.
struct ReadOutRow {
  const char* caption;  // empty: none
  const char* boxName;
  const char* gaugeName;
  int word;
  bool scaled;  // word x 0.001 with 3 decimals; else the word as an integer
  // The gauge position is the word times gaugeScale, whatever scaled says. The RPM row is unscaled
  // but has a gauge scale of 0.001, so a word of 2500 shows 2500 in the box and puts the pointer
  // at 2.5 on its 0 to 8 gauge.
  double gaugeScale;
  double minimum;
  double maximum;
  double majorStep;  // 0: a round step
  std::vector<GaugeSection> sections;
  GaugePointerStyle pointer;
};

// This band set is shared by the TIN and TIG rows.
const std::vector<GaugeSection> kPressureAndTimeBands = {
    {0.2, plat::clRed}, {0.4, plat::clLime}, {15, plat::clRed}};
const std::vector<GaugeSection> kShortTermBands = {
    {-25, plat::clRed}, {-10, plat::clYellow}, {10, plat::clLime}, {25, plat::clYellow}, {50, plat::clRed}};

// The rows run top to bottom. The sixth has an empty caption, so no label is made for it, and its
// box gets an accessible name instead.
const ReadOutRow kReadOutRows[TFDiagnosisAutoCalib::kReadOuts] = {
    {N_("[RPM]"),
     "GEAssistRPMStable",
     "LGAssistRPMStable",
     kVid2AssistRpmStable,
     false,
     0.001,
     0,
     8,
     0,
     {{0.6, plat::clRed}, {1.0, plat::clLime}, {8, plat::clRed}},
     GaugePointerStyle::Triangle},
    {N_("MAP [BAR]"),
     "GEAssistMAPStable",
     "LGAssistMAPStable",
     kVid2AssistMapStable,
     true,
     0.001,
     0,
     1,
     0.2,
     {{0.2, plat::clRed}, {0.4, plat::clLime}, {1, plat::clRed}},
     GaugePointerStyle::Triangle},
    {N_("TIN [mS]"), "GEAssistTINStable", "LGAssistTINStable", kVid2AssistTinStable, true, 0.001, 0, 15, 3,
     kPressureAndTimeBands, GaugePointerStyle::Triangle},
    {N_("TIG [mS]"), "GEAssistTIGStable", "LGAssistTIGStable", kVid2AssistTigStable, true, 0.001, 0, 15, 3,
     kPressureAndTimeBands, GaugePointerStyle::Triangle},
    {N_("Short Term Fuel [%]"), "GEAssistShortTerm", "LGAssistShortTerm", kVid2AssistShortTermFuel, false, 1,
     -50, 50, 20, kShortTermBands, GaugePointerStyle::Line},
    {"", "GEAssistShortTermAcc", "LGAssistShortTermAcc", kVid2AssistShortTermFuelAcc, false, 1, -50, 50, 20,
     kShortTermBands, GaugePointerStyle::Line},
};

// A cell of the assist grid: a word scaled by 0.001 ("f"), a word as an integer ("i"), a flag of the
// condition byte, or nothing (never written).
struct AssistCell {
  enum Kind { None, Scaled, Integer, Flag } kind = None;
  int word = 0;  // or the flag's bit of word 3
  const char* label = nullptr;
};

constexpr AssistCell F(int word) {
  return {AssistCell::Scaled, word, nullptr};
}
constexpr AssistCell I(int word) {
  return {AssistCell::Integer, word, nullptr};
}
constexpr AssistCell Flag(int bit, const char* label) {
  return {AssistCell::Flag, bit, label};
}
// ShowGrid skips kNone cells, so the grid never writes them.
constexpr AssistCell kNone{};

// Rows 1 to 13.
constexpr AssistCell kAssistGrid[kGridRows - 1][kGridCols] = {
    {F(11), I(10), F(12), F(19), kNone},
    {F(5), I(4), F(6), F(17), kNone},
    {F(8), I(7), F(9), F(18), kNone},
    {F(23), I(25), F(21), F(36), F(41)},
    {F(30), I(32), F(28), F(42), I(38)},
    {F(24), I(26), F(22), F(37), F(43)},
    {F(31), I(33), F(29), I(43), F(48)},
    {F(14), F(15), F(16), F(39), kNone},
    {Flag(8, "MAP E"), Flag(10, "RPM E"), Flag(9, "TIN E"), Flag(11, "TIG E"), kNone},
    {Flag(12, "MAP R"), Flag(14, "RPM R"), Flag(13, "TIN R"), Flag(15, "TIG R"), kNone},
    {F(46), F(44), F(45), F(47), F(49)},
    {F(50), kNone, F(54), kNone, F(52)},
    {F(51), kNone, F(55), kNone, F(53)},
};

// For a flag cell, the condition word is read as unsigned and bit cell.word is tested. A set bit
// shows the label (bit 8 set gives "MAP E") and a clear bit shows "X". For a number cell, a word
// of 0 gives an empty cell. A scaled word of 1234 gives FloatToStr(1.234), and an integer cell
// gives "1234".
QString AssistCellText(const AssistCell& cell, const LinkView& link) {
  if (cell.kind == AssistCell::Flag) {
    const auto flags = static_cast<std::uint16_t>(link.GetVid2Word(kVid2AssistConditionFlags));
    return (flags >> cell.word) & 1 ? QString::fromLatin1(cell.label) : QStringLiteral("X");
  }
  const std::int16_t word = link.GetVid2Word(cell.word);
  if (word == 0) return {};
  return cell.kind == AssistCell::Scaled ? plat::FloatToStr(word * 0.001) : QString::number(word);
}

}  // namespace

TFDiagnosisAutoCalib::TFDiagnosisAutoCalib()
    : CalibrationWindowFrame("FDiagnosisAutoCalib", N_("Diagnosis for Auto Calibration"),
                             QSize(kGridLeft + 341 + 10, kReadOutsTop + 240)) {
  // The window owns the timer, which runs every 50 ms once started; it is not started here.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTickMs);
  connect(Timer1, &QTimer::timeout, this, &TFDiagnosisAutoCalib::Timer1Timer);

  GEAssistStatus = new FittedCaption(QString(), this);
  GEAssistStatus->setObjectName("GEAssistStatus");
  GEAssistStatus->setGeometry(10, 10, 352, kStatusHeight);
  GEAssistStatus->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  GEAssistStatus->setBackgroundRole(QPalette::Base);  // a box, as the read-outs are
  GEAssistStatus->setAutoFillBackground(true);
  GEAssistStatus->setMargin(2);
  plat::ExcludeFromTranslation(GEAssistStatus);   // its texts come from the string table
  NameCaptionless(GEAssistStatus, N_("Status"));  // the status has no caption
  SBClearLogs = new QPushButton(N_("Clear Logs"), this);
  SBClearLogs->setObjectName("SBClearLogs");
  SBClearLogs->setGeometry(10, kClearLogsTop, 120, 28);
  SBClearLogs->setAutoDefault(false);
  // The lambda captures nothing; without a main window the click does nothing.
  connect(SBClearLogs, &QPushButton::clicked, this, [] {
    if (FMain) FMain->SBClearLogsClick();
  });
  // The read-outs must exist before the font step below, because readOuts[0] supplies the font.
  BuildReadOuts();
  BuildGrid();

  // The skin's colours and the boxes' own font, once: the skin never changes while the program runs.
  QFont boxFont = readOuts[0]->font();
  // The status and the six boxes share this 8-point font; the gauges and the grid keep their own.
  boxFont.setPointSize(8);
  GEAssistStatus->setFont(boxFont);
  for (TspSkinGEdit* box : readOuts) box->setFont(boxFont);

  // FormCreate
  plat::TranslateComponent(this);
}

TFDiagnosisAutoCalib::~TFDiagnosisAutoCalib() = default;

void TFDiagnosisAutoCalib::BuildReadOuts() {
  // The skin colours are read once, when the rows are built.
  const SkinColours skin = CurrentSkinColours();
  const plat::TColor face = plat::ColorFromQColor(skin.btnFace);
  int top = kReadOutsTop;
  for (std::size_t i = 0; i < kReadOuts; ++i) {
    const ReadOutRow& row = kReadOutRows[i];
    if (*row.caption) {
      auto* caption = new QLabel(QString::fromUtf8(row.caption), this);
      // Within a row, the caption sits at x 10, the box at 134 and the gauge at 210, and each row
      // is 38 pixels below the last.
      caption->setGeometry(10, top, 122, 34);
      caption->setWordWrap(true);  // room for two lines: a translation may need them
    }
    auto* box = new TspSkinGEdit(this);
    box->setObjectName(row.boxName);
    box->setGeometry(134, top + 5, 70, 24);
    box->setReadOnly(true);
    // Scaled boxes get fixed format with precision 5 and 3 digits; unscaled boxes keep the
    // defaults.
    if (row.scaled) {
      box->SetFormato(plat::ffFixed);
      box->SetPrecision(5);
      box->SetDigitos(3);
    }
    if (!*row.caption) NameCaptionless(box, N_("Accumulated Short Term Fuel [%]"));
    readOuts[i] = box;

    auto* gauge = new LinearGauge(this);
    gauge->setObjectName(row.gaugeName);
    gauge->setGeometry(210, top, 152, 34);
    gauge->SetRange(row.minimum, row.maximum);
    gauge->SetMajorTickStep(row.majorStep);
    gauge->SetPointerStyle(row.pointer);
    gauge->SetPointerColor(plat::clBlue);
    // On the skin's face only the middle band keeps a colour of its own.
    std::vector<GaugeSection> sections = row.sections;
    for (GaugeSection& section : sections)
      if (section.color != plat::clLime) section.color = face;
    gauge->SetSections(sections);
    gauge->SetColor(face);
    gauge->SetTickColor(plat::ColorFromQColor(skin.btnText));
    gauges[i] = gauge;
    top += 38;
  }
}

void TFDiagnosisAutoCalib::BuildGrid() {
  // The grid has 5 columns and 14 rows. Row 0 is fixed as the header, and there are no fixed
  // columns. Cells are editable, but ShowGrid overwrites every non-None cell on each on-line tick.
  SGAssist = new plat::TSortGrid(this);
  SGAssist->setObjectName("SGAssist");
  SGAssist->SetFixedCols(0);
  SGAssist->SetFixedRows(1);
  SGAssist->SetDimensions(kGridCols, kGridRows);
  SGAssist->SetDefaultColWidth(67);
  SGAssist->SetDefaultRowHeight(20);
  SGAssist->SetEditable(true);
  SGAssist->setAccessibleName(N_("Assist Values"));  // no caption of its own: the eye reads its values
  SGAssist->move(kGridLeft, 10);
  plat::ExcludeFromTranslation(SGAssist);
}

// --- lifecycle

void TFDiagnosisAutoCalib::FormActivate() {
  // start restarts the interval when the timer already runs.
  Timer1->start();
}

void TFDiagnosisAutoCalib::closeEvent(QCloseEvent* event) {
  // Stopping here ends the refresh once the window closes; accepting the event lets the close go
  // ahead.
  Timer1->stop();  // FormClose
  event->accept();
}

// --- the tick

void TFDiagnosisAutoCalib::RefreshMonitor() {
  const LinkView& link = WindowLink();
  // Any state other than exactly on-line shows the off-line view, and then neither reread_ tick
  // runs.
  if (link.GetLinkState(0) != kLinkStateOnLine) {
    ShowOffLine();
    return;
  }
  const EcuSession* session = FMain ? &FMain->Session : nullptr;
  // Without a main window the step is 0, so the step decides the branch from 0.
  const int step = session ? CalibrationStep(session->Unit1.StatusWord) : 0;
  QString status;
  if (IsCalibrationRunning(step)) {
    reread_.RunningTick();
    // While a calibration runs, Clear Logs is disabled.
    SBClearLogs->setEnabled(false);
    // The re-read lets the main timer renew the status word: the step is read again. One that has
    // ended meanwhile keeps the last instruction until the next tick shows the outcome.
    const int stepNow = session ? CalibrationStep(session->Unit1.StatusWord) : 0;
    status = IsCalibrationRunning(stepNow)
                 ? plat::Text(plat::MessageId::runtime(*CalibrationStepTextId(stepNow)))
                 : GEAssistStatus->text();
  } else {
    // When idle, the status comes from the outcome coded in the VID word kVidCalibrationStatus,
    // not from the step, and Clear Logs is enabled again.
    reread_.IdleTick();
    SBClearLogs->setEnabled(true);
    const auto calibrationStatus = static_cast<std::uint16_t>(link.GetVidWord(kVidCalibrationStatus));
    const CalibrationOutcomeView outcome = CalibrationOutcome(CalibrationResult(calibrationStatus));
    status = plat::Text(plat::MessageId::runtime(outcome.textId));
  }
  GEAssistStatus->setText(status);
  ShowReadOuts();
  ShowGrid();
  // This re-enables what ShowOffLine disabled; the grid is never disabled.
  GEAssistStatus->setEnabled(true);
  for (std::size_t i = 0; i < kReadOuts; ++i) {
    readOuts[i]->setEnabled(true);
    gauges[i]->setEnabled(true);
  }
}

// The boxes are emptied and disabled, the gauges drop to 0 and are disabled, and the status is
// cleared. The grid keeps its last values.
void TFDiagnosisAutoCalib::ShowOffLine() {
  for (std::size_t i = 0; i < kReadOuts; ++i) {
    readOuts[i]->setEnabled(false);
    readOuts[i]->SetVariable(u"");
    gauges[i]->setEnabled(false);
    gauges[i]->SetPosition(0);
  }
  GEAssistStatus->clear();
  GEAssistStatus->setEnabled(false);
}

void TFDiagnosisAutoCalib::ShowReadOuts() {
  const LinkView& link = WindowLink();
  for (std::size_t i = 0; i < kReadOuts; ++i) {
    const ReadOutRow& row = kReadOutRows[i];
    const std::int16_t word = link.GetVid2Word(row.word);
    // A word of 0 empties the box, but the gauge still moves, to 0. A scaled word of 1500 shows
    // 1.5.
    if (word == 0)
      readOuts[i]->SetVariable(u"");
    else if (row.scaled)
      readOuts[i]->SetVariable(word * 0.001);
    else
      readOuts[i]->SetVariable(static_cast<short>(word));
    gauges[i]->SetPosition(word * row.gaugeScale);
  }
}

void TFDiagnosisAutoCalib::ShowGrid() {
  const LinkView& link = WindowLink();
  for (int row = 1; row < kGridRows; ++row)
    for (int col = 0; col < kGridCols; ++col) {
      // Table row r-1 feeds grid row r, and header row 0 is never written. SetCell takes the
      // column first.
      const AssistCell& cell = kAssistGrid[row - 1][col];
      if (cell.kind != AssistCell::None) SGAssist->SetCell(col, row, AssistCellText(cell, link));
    }
}
