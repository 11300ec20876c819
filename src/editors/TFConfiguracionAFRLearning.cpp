/*
 * Builds the closed-loop AFR learning page: a tab bar switches between a settings panel and a 16 x
 * 16 grid of learned correction cells. Each settings control reads and writes bytes 0 to 5 of the
 * AFR learning record in the session directly. The Loading flag stops these writes while LoadPage
 * fills the controls. The grid takes its axes from the working configuration's map type, its cell
 * texts from GetCorrectionCell and its colours from the per-cell counts in map page 2. The reset
 * buttons clear map pages through the main window, or only in the session when that call returns
 * false.
 */
#include "editors/TFConfiguracionAFRLearning.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "editors/InjectionTimeAxis.h"
#include "editors/LearningPalette.h"
#include "platform/qt/QtNumberText.h"
#include "platform/qt/TSortGrid.h"
#include "session/ConfigItems.h"
#include "session/MainWindowAccess.h"
#include "session/MapAxes.h"

// The destructor clears it only while it still names this instance.
TFConfiguracionAFRLearning* FConfiguracionAFRLearning = nullptr;

namespace {

// Column and row 0 hold the axis labels, so grid cell (c, r) shows map cell (c-1, r-1).
constexpr int kGridCells = 17;  // one label row and column, 16 x 16 map cells
constexpr int kCellWidth = 43;
constexpr int kCellHeight = 19;
// The map page that holds per-cell iteration counts; it is read for colours and cleared by both
// resets.
constexpr int kProgressPage = 2;

// Byte positions within the AFR learning settings record.
constexpr int kFlagsByte = 0;
constexpr int kIterationsByte = 1;
constexpr int kUpdateTimeByte = 2;
constexpr int kAllowedPercentageByte = 3;
constexpr int kPercentageLimitByte = 4;
constexpr int kShortTermMarginByte = 5;

// Bits of the flags byte. Enabling sets all three; disabling clears enabled and learning but
// leaves armed as it was.
constexpr std::uint8_t kArmedBit = 0x01;
constexpr std::uint8_t kEnabledBit = 0x04;
constexpr std::uint8_t kLearningBit = 0x08;

// For example, a stored 6 shows as 60 s, and 120 typed into the box writes 12.
constexpr int kUpdateTimeScale = 10;  // the byte holds tens of seconds

// A dynamic property on each spin box that holds its designed range as a QPoint (min, max), so
// ShowStored can both stretch the range and restore it.
constexpr const char* kRangeProperty = "settingRange";

// A spin box shows the byte as stored, also one outside the box's own range (the record's defaults
// hold 10 % per iteration where the box goes to 5): its range stretches to take it.
void ShowStored(QSpinBox* spin, int value) {
  // For example, a box designed for 1..5 that shows a stored 10 gets the range 1..10; a later
  // stored 3 brings it back to 1..5.
  const QPoint range = spin->property(kRangeProperty).toPoint();
  spin->setRange(std::min(range.x(), value), std::max(range.y(), value));
  spin->setValue(value);
}

// All access goes through the main window's session, so this page and the main window share one
// record.
EcuSession& Session() {
  return FMain->Session;
}

// Red is taken from the low byte, green from the next byte and blue from the third.
QColor ColourOf(plat::TColor colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

}  // namespace

// Tab 0 shows the settings panel and tab 1 the grid, and every tab change reloads the whole page.
// The closing ShowTab sets which panel is visible and takes the first copy of the settings that
// cell colouring reads.
TFConfiguracionAFRLearning::TFConfiguracionAFRLearning(QWidget* parent)
    : MapRecordPage("FConfiguracionAFRLearning", "Configuración del auto-aprendizaje por lazo cerrado",
                    parent) {
  FConfiguracionAFRLearning = this;
  auto* layout = new QVBoxLayout(this);

  TC_Main = new QTabBar(this);
  TC_Main->setObjectName("TC_Main");
  TC_Main->addTab(QString::fromUtf8("Configuración"));
  TC_Main->addTab("Mapa de Aprendizaje");
  layout->addWidget(TC_Main);
  connect(TC_Main, &QTabBar::currentChanged, this, [this] { LoadPage(); });

  P_AFRLEARNING = new QFrame(this);
  P_AFRLEARNING->setObjectName("P_AFRLEARNING");
  P_AFRLEARNING->setFrameShape(QFrame::StyledPanel);
  auto* panel = new QVBoxLayout(P_AFRLEARNING);
  CB_afr_learning_enabled = new QCheckBox(
      QString::fromUtf8("Habilitar el auto-aprendizaje mediante la función de lazo cerrado."), P_AFRLEARNING);
  CB_afr_learning_enabled->setObjectName("CB_afr_learning_enabled");
  connect(CB_afr_learning_enabled, &QCheckBox::clicked, this,
          &TFConfiguracionAFRLearning::CB_afr_learning_enabledClick);
  panel->addWidget(CB_afr_learning_enabled);
  auto* form = new QFormLayout;
  panel->addLayout(form);
  SE_afr_learning_iterations_per_cell = AddSpin(
      form, "SE_afr_learning_iterations_per_cell",
      "El auto-aprendizaje de cada celda del mapa finaliza luego de ejecutar\nla siguiente cantidad de "
      "iteraciones.",
      10, 200, 1, kIterationsByte, 1);
  SE_afr_correction_update_time =
      AddSpin(form, "SE_afr_correction_update_time", "Cada iteración tiene un tiempo de: [s]", 30, 2400, 15,
              kUpdateTimeByte, kUpdateTimeScale);
  SE_afr_correction_allowed_percentage =
      AddSpin(form, "SE_afr_correction_allowed_percentage",
              "Límite de Ajuste de Corrección por celda en cada iteración  [+/- %]", 1, 5, 1,
              kAllowedPercentageByte, 1);
  SE_afr_learning_percentage_limit =
      AddSpin(form, "SE_afr_learning_percentage_limit",
              "Límite de Ajuste de Corrección por celda Total [+/- %]", 2, 100, 1, kPercentageLimitByte, 1);
  SE_obd2_short_term_margin =
      AddSpin(form, "SE_obd2_short_term_margin", "Descartar valores de riqueza de corto plazo menores a ", 0,
              30, 1, kShortTermMarginByte, 1);
  SB_RESET_1 = AddButton("SB_RESET_1", "Borrar todo lo aprendido hasta ahora.");
  SB_RESET_2 = AddButton("SB_RESET_2", "Reiniciar aprendizaje manteniendo lo aprendido hasta ahora");
  connect(SB_RESET_1, &QPushButton::clicked, this, &TFConfiguracionAFRLearning::SB_RESET_1Click);
  connect(SB_RESET_2, &QPushButton::clicked, this, &TFConfiguracionAFRLearning::SB_RESET_2Click);
  panel->addWidget(SB_RESET_1);
  panel->addWidget(SB_RESET_2);
  panel->addStretch();
  layout->addWidget(P_AFRLEARNING, 1);

  GridPanel = new QWidget(this);
  GridPanel->setObjectName("GridPanel");
  auto* gridLayout = new QGridLayout(GridPanel);
  auto* rpmLabel = new QLabel("RPM", GridPanel);
  rpmLabel->setAlignment(Qt::AlignCenter);
  auto* loadLabel = new QLabel("MAP [B]", GridPanel);
  SGMapeo = new plat::TSortGrid(GridPanel);
  SGMapeo->setObjectName("SGMapeo");
  SGMapeo->SetDimensions(kGridCells, kGridCells);
  SGMapeo->SetFixedCols(1);
  SGMapeo->SetFixedRows(1);
  SGMapeo->SetDefaultColWidth(kCellWidth);
  SGMapeo->SetDefaultRowHeight(kCellHeight);
  gridLayout->addWidget(rpmLabel, 0, 1);
  gridLayout->addWidget(loadLabel, 1, 0);
  gridLayout->addWidget(SGMapeo, 1, 1);
  GridPanel->setVisible(false);
  layout->addWidget(GridPanel);

  // Discard runs LoadPage again, which shows what the session record holds now.
  SBRestaurar = AddButton("SBRestaurar", "Descartar Cambios");
  connect(SBRestaurar, &QPushButton::clicked, this, [this] { LoadPage(); });
  AddOkCancel(layout, {SBRestaurar});

  ShowTab();
}

TFConfiguracionAFRLearning::~TFConfiguracionAFRLearning() {
  if (FConfiguracionAFRLearning == this) FConfiguracionAFRLearning = nullptr;
}

// Outside loading, each box writes on every value change: it reads the whole record, replaces its
// one byte with value / scale and writes the record back. Reading first keeps the bytes that other
// controls wrote.
QSpinBox* TFConfiguracionAFRLearning::AddSpin(QFormLayout* form, const char* name, const char* caption,
                                              int minimum, int maximum, int step, int settingsByte,
                                              int scale) {
  auto* spin = new QSpinBox(P_AFRLEARNING);
  spin->setObjectName(name);
  spin->setRange(minimum, maximum);
  spin->setProperty(kRangeProperty, QPoint(minimum, maximum));
  spin->setSingleStep(step);
  auto* label = new QLabel(QString::fromUtf8(caption), P_AFRLEARNING);
  label->setBuddy(spin);
  form->addRow(label, spin);
  connect(spin, &QSpinBox::valueChanged, this, [this, settingsByte, scale](int value) {
    if (Loading) return;
    AfrLearningSettings settings = ReadAfrLearningSettings(Session());
    // Narrowed to a byte; integer division drops any remainder below the scale.
    settings[std::size_t(settingsByte)] = std::uint8_t(value / scale);
    WriteAfrLearningSettings(Session(), settings);
  });
  return spin;
}

// Reloads from the session, then starts Timer1.
void TFConfiguracionAFRLearning::FormActivate() {
  LoadPage();
  Timer1->start();
}

// Loading stays set for the whole run, so setChecked and ShowStored do not write back. The check
// box is re-enabled each time, and the spin boxes follow the enabled bit: flags 0x0D (armed,
// enabled, learning) enable them all.
void TFConfiguracionAFRLearning::LoadPage() {
  Loading = true;
  CB_afr_learning_enabled->setEnabled(true);
  const AfrLearningSettings settings = ReadAfrLearningSettings(Session());
  const bool enabled = (settings[kFlagsByte] & kEnabledBit) != 0;
  CB_afr_learning_enabled->setChecked(enabled);
  for (QSpinBox* spin :
       {SE_afr_learning_iterations_per_cell, SE_afr_correction_update_time,
        SE_afr_correction_allowed_percentage, SE_afr_learning_percentage_limit, SE_obd2_short_term_margin})
    spin->setEnabled(enabled);
  ShowStored(SE_afr_correction_allowed_percentage, settings[kAllowedPercentageByte]);
  // The byte counts tens of seconds, so it is scaled up for the box.
  ShowStored(SE_afr_correction_update_time, settings[kUpdateTimeByte] * kUpdateTimeScale);
  ShowStored(SE_afr_learning_percentage_limit, settings[kPercentageLimitByte]);
  ShowStored(SE_afr_learning_iterations_per_cell, settings[kIterationsByte]);
  ShowStored(SE_obd2_short_term_margin, settings[kShortTermMarginByte]);
  // The grid is rebuilt and refilled on every load, whichever tab is showing.
  ShowTab();
  BuildLearningGrid();
  FillLearningGrid();
  Loading = false;
}

void TFConfiguracionAFRLearning::ShowTab() {
  // Refreshes LearningSettingsCopy, which SGMapeoGetCellFormat reads, before switching panels.
  LearningSettingsCopy = ReadAfrLearningSettings(Session());
  const bool gridTab = TC_Main->currentIndex() == 1;
  P_AFRLEARNING->setVisible(!gridTab);
  GridPanel->setVisible(gridTab);
}

void TFConfiguracionAFRLearning::BuildLearningGrid() {
  // Saves and restores Loading, so it works both inside LoadPage and on its own. Map types 0 and 1
  // label rows from InjectionTimeAxis; other types use the load axis that SelectMapAxes picked.
  const bool loadingBefore = Loading;
  Loading = true;
  SGMapeo->SetCellFormatCallback(
      [this](int col, int row, plat::TGridDrawState) { return SGMapeoGetCellFormat(col, row); });
  const int mapType = Session().WorkingCnf()[kCnfMapType];
  SelectMapAxes(mapType);
  const bool injectionTimeRows = mapType == 0 || mapType == 1;
  for (int i = 0; i < kMapAxisPoints; ++i) {
    // Both row axes are scaled by 0.001; for example, a stored 1500 labels its row 1.5.
    const double rowValue = injectionTimeRows ? InjectionTimeAxis[std::size_t(i)] * 0.001
                                              : CurrentLoadAxis()[std::size_t(i)] * 0.001;
    SGMapeo->SetCell(0, i + 1, plat::FloatToStr(rowValue));
    SGMapeo->SetCell(i + 1, 0, QString::number(CurrentRpmAxis()[std::size_t(i)]));
  }
  SGMapeo->RefreshFormats();
  Loading = loadingBefore;
}

void TFConfiguracionAFRLearning::FillLearningGrid() {
  const bool loadingBefore = Loading;
  Loading = true;
  // Column c is the first argument to GetCorrectionCell and row r the second, each shifted past
  // the label row or column; values print as whole numbers three wide.
  for (int c = 1; c < kGridCells; ++c)
    for (int r = 1; r < kGridCells; ++r)
      SGMapeo->SetCell(c, r, QString::asprintf("%3.0lf", double(GetCorrectionCell(Session(), c - 1, r - 1))));
  SGMapeo->RefreshFormats();
  Loading = loadingBefore;
}

plat::TCellFormat TFConfiguracionAFRLearning::SGMapeoGetCellFormat(int column, int row) {
  // Label cells take the palette's button colours.
  if (row == 0 || column == 0) return {palette().button().color(), palette().buttonText().color(), false};
  // The iteration target is passed through LearningIterationsForColour and written back into the
  // copy. The count then selects a palette entry; for example, column 3, row 2 reads byte (2-1)*16
  // + 2 = 18 of page 2.
  const int iterations = LearningIterationsForColour(LearningSettingsCopy[kIterationsByte]);
  LearningSettingsCopy[kIterationsByte] = std::uint8_t(iterations);
  const std::uint8_t count =
      Session().WorkingMapPage(kProgressPage)[std::size_t((row - 1) * 16 + (column - 1))];
  return {ColourOf(LearningPalette[std::size_t(LearningColourIndex(count, iterations))]), Qt::black, false};
}

void TFConfiguracionAFRLearning::CB_afr_learning_enabledClick() {
  if (Loading) return;
  AfrLearningSettings settings = ReadAfrLearningSettings(Session());
  // Unchecking turns flags 0x0D into 0x01: enabled and learning are cleared and armed is kept.
  // Checking sets all three, and LoadPage then shows the new state.
  std::uint8_t flags = settings[kFlagsByte] & std::uint8_t(~(kEnabledBit | kLearningBit));
  if (CB_afr_learning_enabled->isChecked()) flags |= kEnabledBit | kLearningBit | kArmedBit;
  settings[kFlagsByte] = flags;
  WriteAfrLearningSettings(Session(), settings);
  LoadPage();
}

void TFConfiguracionAFRLearning::ClearPage(int page) {
  // The main window clears the ECU's page first. Only when that returns false is the session copy
  // replaced by an empty page and marked unsaved.
  if (FMain->ClearEcuMapPage(page)) return;
  // Without a link (a window tried on its own) the session is all there is.
  Session().WriteMapPage(page, MapPage{});
  Session().MarkUnsaved();
}

void TFConfiguracionAFRLearning::SB_RESET_1Click() {
  const int answer = FMain->MessageDialog(
      "Con esta operación, todo el progreso del aprendizaje va a ser eliminado.\n¿Está seguro de querer "
      "proceder?",
      "Eliminar todo el aprendizaje", MessageKind::Warning, MbYes | MbNo);
  if (answer != MrYes) return;
  AfrLearningSettings settings = ReadAfrLearningSettings(Session());
  // Armed is set to match the learning bit, set if learning and cleared otherwise. Then the
  // corrections in page 0 and the progress counts are cleared.
  settings[kFlagsByte] = std::uint8_t((settings[kFlagsByte] & ~kArmedBit) |
                                      ((settings[kFlagsByte] & kLearningBit) ? kArmedBit : 0));
  WriteAfrLearningSettings(Session(), settings);
  ClearPage(0);
  ClearPage(kProgressPage);
  FillLearningGrid();
}

void TFConfiguracionAFRLearning::SB_RESET_2Click() {
  const int answer = FMain->MessageDialog(
      "Con esta operación, el progreso de aprendizaje se reinicia en todo el mapa,\ncontinuando con el "
      "progreso "
      "actual.\n¿Está seguro de querer proceder?",
      "Eliminar todo el aprendizaje", MessageKind::Warning, MbYes | MbNo);
  if (answer != MrYes) return;
  // Clears only the progress counts, so the corrections in page 0 stay while every cell starts
  // counting again.
  ClearPage(kProgressPage);
  FillLearningGrid();
}

void TFConfiguracionAFRLearning::LinkOnLine() {
  // The first link-up sets ConfigReread and reloads; later link-ups return while it stays set.
  if (ConfigReread) return;
  ConfigReread = true;
  LoadPage();
}
