// The map editor's limit rows (gas injection time limits by engine speed and on deceleration), the
// petrol add-on switch and the three transition corrections.
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "components/SelectionColours.h"
#include "components/spSkinGEdit.h"
#include "editors/LiveVidWord.h"
#include "editors/MapColours.h"
#include "editors/SliderIncrement.h"
#include "editors/TFMapeo.h"
#include "link/LiveWords.h"
#include "platform/qt/QtMessageText.h"
#include "platform/qt/QtNumberText.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/ConfigSend.h"
#include "session/MapAxes.h"

using plat::Text;

namespace {

// The least column width of both limit grids; LimitCellWidth never returns less.
constexpr int kCellWidth = 31;
constexpr int kLimitRowHeight = 19;
// Columns of the deceleration grid; BuildLimitGrid labels them with the first four values of the
// speed axis.
constexpr int kDecelerationLimitPoints = 4;
// Limit words are in µs (shown times 0.001 as ms), so one step is the 0.5 ms of the buttons.
constexpr int kLimitStep = 500;          // µs
constexpr int kCellPadding = 4;          // pixels beside a cell's text, both sides together
constexpr double kWidestLimit = 32.767;  // ms: the largest word, with the most digits a limit shows

// Text-table indexes read through Text, so they follow the language.
constexpr int kNoLimitText = 4336;
constexpr int kAdditionalCorrectionCaption = 4416;
constexpr int kFeatureNotAvailable = 4417;

// Compared with the live firmware word in UpdateCorrectionControls: firmware 0x280, for instance,
// gets the transition and cut-off corrections but no petrol add-on.
constexpr std::uint16_t kFirstFirmwareWithTransitionCorrections = 0x132;
constexpr std::uint16_t kFirstFirmwareWithCutOffCorrection = 0x267;
constexpr std::uint16_t kFirstFirmwareWithPetrolAddOn = 0x294;
// Platform 0x35 has no deceleration correction in firmware 0x436 and 0x437, and no acceleration
// correction in CNF 70 up to firmware 0x444.
constexpr std::int32_t kPlatformWithoutCorrectionWords = 0x35;
// Used both when a slider writes and when the controls load, so on this combination the CNF word
// stays 0 and the slider stays zeroed.
bool DecelerationWordUnused(std::uint16_t firmware, std::int32_t platform) {
  return platform == kPlatformWithoutCorrectionWords && (firmware == 0x436 || firmware == 0x437);
}
// Unlike the deceleration test this is a range, so firmware 0x300 on that platform counts as well.
bool AccelerationWordUnused(std::uint16_t firmware, std::int32_t platform) {
  return platform == kPlatformWithoutCorrectionWords && firmware <= 0x444;
}

// autoDefault is off, so Enter, which keeps the edits, never presses one of these buttons.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

// Read-only and unfocusable, so Tab skips it; it shows 0 until the controls are loaded.
TspSkinGEdit* ReadOut(QWidget* parent, const char* name) {
  auto* readOut = new TspSkinGEdit(parent);
  readOut->setObjectName(name);
  readOut->SetReadOnly(true);
  readOut->setFocusPolicy(Qt::NoFocus);
  readOut->setAlignment(Qt::AlignCenter);
  readOut->SetFormato(plat::ffFixed);
  readOut->SetPrecision(4);
  readOut->SetDigitos(2);
  QFont font = readOut->font();
  font.setPointSize(12);
  readOut->setFont(font);
  readOut->setFixedWidth(56);
  readOut->SetVariable(0.0);
  return readOut;
}

// Wide enough for every text of the row: its labels, the no-limit text of the current language and
// any limit a word can hold, measured as the widest limit written with the font's widest digit.
int LimitCellWidth(const plat::TSortGrid& grid) {
  const QFontMetrics metrics = grid.fontMetrics();
  QChar widestDigit = u'0';
  for (char16_t digit = u'1'; digit <= u'9'; ++digit)
    if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widestDigit)) widestDigit = digit;
  // FloatToStr writes the locale's decimal separator, which is kept: if 8 is the widest digit,
  // 32.767 becomes 88.888, a text at least as wide as any limit's.
  QString widestLimit = plat::FloatToStr(kWidestLimit);
  for (QChar& c : widestLimit)
    if (c.isDigit()) c = widestDigit;
  int width = std::max(metrics.horizontalAdvance(widestLimit), metrics.horizontalAdvance(Text(kNoLimitText)));
  // Row 0 holds the speed labels, which can be wider than any limit.
  for (int col = 0; col < grid.ColCount(); ++col)
    width = std::max(width, metrics.horizontalAdvance(grid.Cell(col, 0)));
  // The padding is added only to the measured width; with a narrow font, 31 wins.
  return std::max(kCellWidth, width + kCellPadding);
}

QSlider* VerticalSlider(QWidget* parent, const char* name, int minimum, int maximum) {
  auto* slider = new QSlider(Qt::Vertical, parent);  // the maximum at the top
  slider->setObjectName(name);
  slider->setRange(minimum, maximum);
  // Steps and pages of 25 match the ticks; the change handlers pass every move through
  // SnapToIncrement.
  slider->setSingleStep(25);
  slider->setPageStep(25);
  slider->setTickPosition(QSlider::TicksBothSides);
  slider->setTickInterval(25);
  return slider;
}

}  // namespace

// --- building

void TFMapeo::BuildLimitGroups(QBoxLayout* into) {
  GBLimits = new QGroupBox(N_("Limit gas injection time according to engine revolutions [RPM]"), this);
  GBLimits->setObjectName("GBLimits");
  auto* rpm = new QGridLayout(GBLimits);
  rpm->setContentsMargins(4, 2, 4, 2);
  rpm->setVerticalSpacing(2);
  SGLimRPM = new plat::TSortGrid(GBLimits);
  SGLimRPM->setObjectName("SGLimRPM");
  // Two rows: the speed labels in row 0 and the limits in row 1, one column per configured limit
  // point.
  SGLimRPM->SetDimensions(kCnfInjectionLimitRpmPoints, 2);
  rpm->addWidget(SGLimRPM, 0, 0, 1, 4, Qt::AlignLeft);
  spSkinButton4 = Button(GBLimits, "spSkinButton4", N_("+ 0.5 ms"));
  spSkinButton3 = Button(GBLimits, "spSkinButton3", N_("- 0.5 ms"));
  spSkinButton1 = Button(GBLimits, "spSkinButton1", N_("Disable Limits"));
  rpm->addWidget(spSkinButton4, 1, 0);
  rpm->addWidget(spSkinButton3, 1, 1);
  rpm->addWidget(spSkinButton1, 1, 2);
  rpm->setColumnStretch(3, 1);
  RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas =
      new QCheckBox(N_("Enable Petrol Add-On When Gas Injection Limit is Reached"), GBLimits);
  RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas->setObjectName(
      "RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas");
  rpm->addWidget(RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas, 2, 0, 1, 4);
  into->addWidget(GBLimits);
  // Each button steps only the selected limit cells, by 0.5 ms.
  connect(spSkinButton4, &QPushButton::clicked, this, [this] { StepRpmLimits(kLimitStep); });
  connect(spSkinButton3, &QPushButton::clicked, this, [this] { StepRpmLimits(-kLimitStep); });
  // Disable sets every limit of the row, selected or not.
  connect(spSkinButton1, &QPushButton::clicked, this, &TFMapeo::DisableRpmLimits);
  // clicked fires only on user clicks, not on setChecked, and the handler also ignores clicks
  // while the controls load.
  connect(RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas, &QCheckBox::clicked, this,
          &TFMapeo::RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGasClick);

  GBLimitsOff = new QGroupBox(N_("Limit gas injection time on Deceleration [RPM]"), this);
  GBLimitsOff->setObjectName("GBLimitsOff");
  auto* decel = new QGridLayout(GBLimitsOff);
  decel->setContentsMargins(4, 2, 4, 2);
  decel->setVerticalSpacing(2);
  SGLimDes = new plat::TSortGrid(GBLimitsOff);
  SGLimDes->setObjectName("SGLimDes");
  SGLimDes->SetDimensions(kDecelerationLimitPoints, 2);
  decel->addWidget(SGLimDes, 0, 0, 1, 2, Qt::AlignLeft);
  spSkinButton6 = Button(GBLimitsOff, "spSkinButton6", N_("+ 0.5 ms"));
  spSkinButton5 = Button(GBLimitsOff, "spSkinButton5", N_("- 0.5 ms"));
  spSkinButton2 = Button(GBLimitsOff, "spSkinButton2", N_("Disable Limits"));
  // Two rows of buttons keep the group narrow, so that the row of twelve limits has its room.
  decel->addWidget(spSkinButton6, 1, 0);
  decel->addWidget(spSkinButton5, 1, 1);
  decel->addWidget(spSkinButton2, 2, 0, 1, 2);
  decel->setRowStretch(3, 1);
  into->addWidget(GBLimitsOff);
  connect(spSkinButton6, &QPushButton::clicked, this, [this] { StepDecelLimits(kLimitStep); });
  connect(spSkinButton5, &QPushButton::clicked, this, [this] { StepDecelLimits(-kLimitStep); });
  connect(spSkinButton2, &QPushButton::clicked, this, &TFMapeo::DisableDecelLimits);

  // Row 0 is the fixed label row; no column is fixed.
  for (plat::TSortGrid* grid : {SGLimRPM, SGLimDes}) {
    grid->SetFixedCols(0);
    grid->SetFixedRows(1);
    grid->SetDefaultColWidth(kCellWidth);
    grid->SetDefaultRowHeight(kLimitRowHeight);
  }
}

void TFMapeo::BuildTransitionGroup(QBoxLayout* into) {
  SGAdditionalCorrection = new QGroupBox(N_("Transition Corrections"), this);
  SGAdditionalCorrection->setObjectName("SGAdditionalCorrection");
  auto* columns = new QGridLayout(SGAdditionalCorrection);
  columns->setContentsMargins(4, 4, 4, 4);
  columns->setHorizontalSpacing(4);
  // Each column holds, from top to bottom, a caption with the slider as its buddy, the slider, the
  // readout and the reset button.
  const auto addColumn = [&](int column, const char* caption, QSlider* slider, TspSkinGEdit* readOut,
                             QPushButton* reset) {
    auto* label = new QLabel(caption, SGAdditionalCorrection);
    label->setAlignment(Qt::AlignCenter);
    label->setBuddy(slider);
    columns->addWidget(label, 0, column, Qt::AlignHCenter);
    columns->addWidget(slider, 1, column, Qt::AlignHCenter);
    columns->addWidget(readOut, 2, column, Qt::AlignHCenter);
    columns->addWidget(reset, 3, column, Qt::AlignHCenter);
  };
  // Slider ranges: deceleration -250 to 250, acceleration -500 to 100, cut-off -250 to 0, all in
  // steps of 25.
  SS_CNF_CORR_DESACELERACION =
      VerticalSlider(SGAdditionalCorrection, "SS_CNF_CORR_DESACELERACION", -250, 250);
  SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO =
      VerticalSlider(SGAdditionalCorrection, "SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO", -500, 100);
  SS_CNF2_CORRECCION_EN_CUTOFF =
      VerticalSlider(SGAdditionalCorrection, "SS_CNF2_CORRECCION_EN_CUTOFF", -250, 0);
  GE_CNF_CORR_DESACELERACION = ReadOut(SGAdditionalCorrection, "GE_CNF_CORR_DESACELERACION");
  GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO =
      ReadOut(SGAdditionalCorrection, "GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO");
  GE_CNF2_CORRECCION_EN_CUTOFF = ReadOut(SGAdditionalCorrection, "GE_CNF2_CORRECCION_EN_CUTOFF");
  SB_CNF_CORR_DESACELERACION = Button(SGAdditionalCorrection, "SB_CNF_CORR_DESACELERACION", N_("Reset"));
  SB_CNF2_CORRECCION_TRANSITORIO_POSITIVO =
      Button(SGAdditionalCorrection, "SB_CNF2_CORRECCION_TRANSITORIO_POSITIVO", N_("Reset"));
  SB_CNF2_CORRECCION_EN_CUTOFF = Button(SGAdditionalCorrection, "SB_CNF2_CORRECCION_EN_CUTOFF", N_("Reset"));
  for (QPushButton* reset :
       {SB_CNF_CORR_DESACELERACION, SB_CNF2_CORRECCION_TRANSITORIO_POSITIVO, SB_CNF2_CORRECCION_EN_CUTOFF})
    reset->setFixedWidth(60);
  addColumn(0, N_("Deceleration"), SS_CNF_CORR_DESACELERACION, GE_CNF_CORR_DESACELERACION,
            SB_CNF_CORR_DESACELERACION);
  addColumn(1, N_("Acceleration"), SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO,
            GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO, SB_CNF2_CORRECCION_TRANSITORIO_POSITIVO);
  addColumn(2, N_("Cut-Off"), SS_CNF2_CORRECCION_EN_CUTOFF, GE_CNF2_CORRECCION_EN_CUTOFF,
            SB_CNF2_CORRECCION_EN_CUTOFF);
  columns->setRowStretch(1, 1);
  into->addWidget(SGAdditionalCorrection);

  // No handler runs while the controls load, so loading a value never writes it back; a move for
  // which SnapToIncrement returns true is dropped here.
  const auto onMove = [this](QSlider* slider, void (TFMapeo::*handler)(int)) {
    connect(slider, &QSlider::valueChanged, this, [this, slider, handler](int value) {
      if (controlsLoading_ || SnapToIncrement(slider, value)) return;
      (this->*handler)(value);
    });
  };
  onMove(SS_CNF_CORR_DESACELERACION, &TFMapeo::SS_CNF_CORR_DESACELERACIONChange);
  onMove(SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO, &TFMapeo::SS_CNF2_CORRECCION_TRANSITORIO_POSITIVOChange);
  onMove(SS_CNF2_CORRECCION_EN_CUTOFF, &TFMapeo::SS_CNF2_CORRECCION_EN_CUTOFFChange);
  connect(SB_CNF_CORR_DESACELERACION, &QPushButton::clicked, this, &TFMapeo::SB_CNF_CORR_DESACELERACIONClick);
  connect(SB_CNF2_CORRECCION_TRANSITORIO_POSITIVO, &QPushButton::clicked, this,
          &TFMapeo::SB_CNF2_CORRECCION_TRANSITORIO_POSITIVOClick);
  connect(SB_CNF2_CORRECCION_EN_CUTOFF, &QPushButton::clicked, this,
          &TFMapeo::SB_CNF2_CORRECCION_EN_CUTOFFClick);
}

// --- the limit rows

void TFMapeo::BuildLimitGrid(plat::TSortGrid* grid) {
  // The axes must be selected for the current map type before CurrentRpmAxis is read for the
  // labels.
  SelectMapAxes(MapType());
  controlsLoading_ = true;
  grid->SetCellFormatCallback(
      [this](int col, int row, plat::TGridDrawState state) { return LimitGridCellFormat(col, row, state); });
  // Each grid labels its columns with the leading speed-axis values, one per column.
  for (int i = 0; i < grid->ColCount(); ++i) grid->SetCell(i, 0, QString::number(CurrentRpmAxis()[i]));
  controlsLoading_ = false;
}

void TFMapeo::BuildRpmLimitGrid() {
  BuildLimitGrid(SGLimRPM);
}

void TFMapeo::BuildDecelLimitGrid() {
  BuildLimitGrid(SGLimDes);
}

void TFMapeo::FillLimitGrid(plat::TSortGrid* grid, int firstWord) {
  controlsLoading_ = true;
  for (int i = 0; i < grid->ColCount(); ++i) {
    const int word = Session().CNF[firstWord + i];
    // Words below 1 show the no-limit text; any other word is shown as ms, so 4500 shows 4.5.
    grid->SetCell(i, 1, word < 1 ? Text(kNoLimitText) : plat::FloatToStr(word * 0.001));
  }
  // Texts change with the values and the language, so the width is measured on every fill; the
  // window is refitted only when it differs from column 0's.
  if (const int width = LimitCellWidth(*grid); width != grid->ColWidth(0)) {
    grid->SetDefaultColWidth(width);
    FitToContents();
  }
  controlsLoading_ = false;
}

void TFMapeo::FillRpmLimitGrid() {
  FillLimitGrid(SGLimRPM, kCnfInjectionLimitRpm);
}

void TFMapeo::FillDecelLimitGrid() {
  FillLimitGrid(SGLimDes, kCnfDecelerationLimit);
}

void TFMapeo::RefreshRpmLimitGrid() {
  BuildRpmLimitGrid();
  FillRpmLimitGrid();
}

void TFMapeo::RefreshDecelLimitGrid() {
  BuildDecelLimitGrid();
  FillDecelLimitGrid();
}

void TFMapeo::StepLimits(plat::TSortGrid* grid, int firstWord, int step) {
  // A zero step does nothing, not even a refill.
  if (step == 0) return;
  ConfigEdit edit(*this);
  for (int i = 0; i < grid->ColCount(); ++i) {
    // Only the selected cells of the limit row are stepped; the column index also goes to
    // SteppedLimit.
    if (!grid->IsCellSelected(i, 1)) continue;
    edit.Set(CnfWord(firstWord + i), SteppedLimit(Session().CNF[firstWord + i], step, i));
  }
  // Refilled from the session, so the texts and the column width follow the new words.
  FillLimitGrid(grid, firstWord);
}

void TFMapeo::StepRpmLimits(int step) {
  StepLimits(SGLimRPM, kCnfInjectionLimitRpm, step);
}

void TFMapeo::StepDecelLimits(int step) {
  StepLimits(SGLimDes, kCnfDecelerationLimit, step);
}

void TFMapeo::DisableLimits(plat::TSortGrid* grid, int firstWord) {
  ConfigEdit edit(*this);
  // Every column of the row gets kNoLimit, selected or not.
  for (int i = 0; i < grid->ColCount(); ++i) edit.Set(CnfWord(firstWord + i), kNoLimit);
  FillLimitGrid(grid, firstWord);
}

void TFMapeo::DisableRpmLimits() {
  DisableLimits(SGLimRPM, kCnfInjectionLimitRpm);
}

void TFMapeo::DisableDecelLimits() {
  DisableLimits(SGLimDes, kCnfDecelerationLimit);
}

plat::TCellFormat TFMapeo::LimitGridCellFormat(int col, int row, plat::TGridDrawState state) const {
  const QPalette palette = QApplication::palette();
  // The label row keeps the button colours, even when it is selected.
  if (row == 0) return {palette.color(QPalette::Button), palette.color(QPalette::ButtonText), false};
  if (const auto selection = SelectionCellFormat(state)) return *selection;
  // Below the selection, the column whose index equals the map's live column takes the live lambda
  // class colour, with black text.
  if (col == LiveColumn()) return {LiveLambdaColour(LiveLambda()), Qt::black, false};
  return {palette.color(QPalette::Base), palette.color(QPalette::Text), false};
}

// --- petrol add-on and transition corrections

void TFMapeo::RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGasClick(bool checked) {
  // Ignored while the controls load; checked sets the option bit to 1, unchecked to 0.
  if (controlsLoading_) return;
  ConfigEdit edit(*this);
  edit.Set(CnfBits(kCnfOptions, kCnfOptionPetrolAddOnAtGasLimit), checked ? 1 : 0);
}

namespace {

// Derives the sum and half words from the acceleration and deceleration words as the session holds
// them, so it runs after the slider's own word is set in the same edit.
void SetTransitionSum(ConfigEdit& edit, const EcuSession& session) {
  const TransitionSum sum = TransitionSumOf(session.CNF2[kCnf2CorreccionTransitorioPositivo],
                                            session.CNF2[kCnf2DecelerationCorrection]);
  edit.Set(Cnf2Word(kCnf2TransitionCorrectionSum), sum.sum);
  edit.Set(Cnf2Word(kCnf2TransitionCorrectionHalf), sum.half);
}

}  // namespace

void TFMapeo::SS_CNF_CORR_DESACELERACIONChange(int value) {
  EcuSession& session = Session();
  {
    ConfigEdit edit(*this);
    // Slider 125 writes 1250 to the CNF2 word and 125 to the CNF word; on platform 0x35 with
    // firmware 0x436 or 0x437 the CNF word gets 0.
    edit.Set(Cnf2Word(kCnf2DecelerationCorrection), value * 10);
    const bool unused = DecelerationWordUnused(session.Unit1.LiveFirmwareVersion, session.PlatformNumber);
    edit.Set(CnfWord(kCnfCorrDesaceleracion), unused ? 0 : value);
    SetTransitionSum(edit, session);
  }
  // The readout shows the CNF word, read after the edit closes: 125 shows 12.5, and 0 where the
  // word is unused.
  GE_CNF_CORR_DESACELERACION->SetVariable(session.CNF[kCnfCorrDesaceleracion] * 0.1);
}

void TFMapeo::SS_CNF2_CORRECCION_TRANSITORIO_POSITIVOChange(int value) {
  EcuSession& session = Session();
  {
    ConfigEdit edit(*this);
    // Slider -250 writes -2500 to the CNF2 word, and -250, or 0 where the word is unused, to the
    // CNF word.
    edit.Set(Cnf2Word(kCnf2CorreccionTransitorioPositivo), value * 10);
    const bool unused = AccelerationWordUnused(session.Unit1.LiveFirmwareVersion, session.PlatformNumber);
    edit.Set(CnfWord(kCnfAccelerationCorrection), unused ? 0 : value);
    SetTransitionSum(edit, session);
  }
  // The readout follows the CNF2 word: -2500 times 0.01 shows -25.
  GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO->SetVariable(session.CNF2[kCnf2CorreccionTransitorioPositivo] *
                                                       0.01);
}

void TFMapeo::SS_CNF2_CORRECCION_EN_CUTOFFChange(int value) {
  {
    ConfigEdit edit(*this);
    // The cut-off value goes to CNF2 unscaled: -150 writes -150 and shows -15.
    edit.Set(Cnf2Word(kCnf2CorreccionEnCutoff), value);
  }
  GE_CNF2_CORRECCION_EN_CUTOFF->SetVariable(Session().CNF2[kCnf2CorreccionEnCutoff] * 0.1);
}

void TFMapeo::SB_CNF_CORR_DESACELERACIONClick() {
  {
    ConfigEdit edit(*this);
    // Both words of the correction are zeroed in one edit before the controls follow.
    edit.Set(CnfWord(kCnfCorrDesaceleracion), 0);
    edit.Set(Cnf2Word(kCnf2DecelerationCorrection), 0);
  }
  GE_CNF_CORR_DESACELERACION->SetVariable(0.0);
  // The slider moves last; since controlsLoading_ is off, a change it reports goes through the
  // same handler as a drag.
  SS_CNF_CORR_DESACELERACION->setValue(0);
}

void TFMapeo::SB_CNF2_CORRECCION_TRANSITORIO_POSITIVOClick() {
  {
    ConfigEdit edit(*this);
    edit.Set(Cnf2Word(kCnf2CorreccionTransitorioPositivo), 0);
    edit.Set(CnfWord(kCnfAccelerationCorrection), 0);
  }
  GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO->SetVariable(0.0);
  SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO->setValue(0);
}

void TFMapeo::SB_CNF2_CORRECCION_EN_CUTOFFClick() {
  {
    ConfigEdit edit(*this);
    edit.Set(Cnf2Word(kCnf2CorreccionEnCutoff), 0);
  }
  GE_CNF2_CORRECCION_EN_CUTOFF->SetVariable(0.0);
  SS_CNF2_CORRECCION_EN_CUTOFF->setValue(0);
}

// --- the load

void TFMapeo::ShowAdditionalCorrectionCaption() {
  if (!correctionCaptionFromTable_) return;  // the designed caption, translated with the window
  // The table caption, with the not-available text appended while correctionUnavailable_ is set.
  SGAdditionalCorrection->setTitle(Text(kAdditionalCorrectionCaption) +
                                   (correctionUnavailable_ ? Text(kFeatureNotAvailable) : QString()));
}

void TFMapeo::UpdateCorrectionControls() {
  EcuSession& session = Session();
  // Held for the whole load, so that setValue and setChecked on the controls write nothing back.
  controlsLoading_ = true;
  const auto firmware = static_cast<std::uint16_t>(LiveVidWord(kVidFirmwareVersion));
  // Puts a slider and its readout at 0 and disables both.
  const auto zeroSlider = [](QSlider* slider, TspSkinGEdit* readOut) {
    slider->setValue(0);
    readOut->SetVariable(0.0);
    slider->setEnabled(false);
    readOut->setEnabled(false);
  };
  bool showDeceleration = true;
  // When LinkState(0) is 2, the controls follow the live firmware word. Otherwise cut-off and
  // petrol add-on are cleared and disabled, and the deceleration and acceleration sliders load
  // from the session.
  if (session.LinkState(0) == 2) {
    // The box is checked only when the firmware has the add-on and the option bit is set; below
    // 0x294 it is unchecked even with the bit set.
    const bool addOn = firmware >= kFirstFirmwareWithPetrolAddOn;
    RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas->setChecked(
        addOn && (session.CNF[kCnfOptions] & kCnfOptionPetrolAddOnAtGasLimit) != 0);
    RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas->setEnabled(addOn);

    const bool cutOff = firmware >= kFirstFirmwareWithCutOffCorrection;
    if (cutOff) {
      SS_CNF2_CORRECCION_EN_CUTOFF->setValue(session.CNF2[kCnf2CorreccionEnCutoff]);
      GE_CNF2_CORRECCION_EN_CUTOFF->SetVariable(session.CNF2[kCnf2CorreccionEnCutoff] * 0.1);
    } else {
      SS_CNF2_CORRECCION_EN_CUTOFF->setValue(0);
      // Where the firmware has no cut-off correction the readout is empty, not 0.
      GE_CNF2_CORRECCION_EN_CUTOFF->SetVariable(u"");
    }
    SS_CNF2_CORRECCION_EN_CUTOFF->setEnabled(cutOff);
    GE_CNF2_CORRECCION_EN_CUTOFF->setEnabled(cutOff);

    if (firmware < kFirstFirmwareWithTransitionCorrections) {
      // Done once, while the group is still enabled; from then on the caption comes from the text
      // table.
      if (SGAdditionalCorrection->isEnabled()) {
        SGAdditionalCorrection->setEnabled(false);
        correctionCaptionFromTable_ = true;
        correctionUnavailable_ = true;
        ShowAdditionalCorrectionCaption();
      }
      // Firmware without these corrections must not keep them: zeroed and sent.
      bool zeroed = false;
      for (const int word : {kCnfCorrDesaceleracion, kCnfAccelerationCorrection}) {
        // Only nonzero words are changed and flagged, and MarkConfigChanged runs only if one was.
        if (session.CNF[word] == 0) continue;
        session.CNF[word] = 0;
        session.CNF_MODIFICADO[word] = true;
        zeroed = true;
      }
      if (zeroed) MarkConfigChanged(session);
      zeroSlider(SS_CNF_CORR_DESACELERACION, GE_CNF_CORR_DESACELERACION);
      zeroSlider(SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO, GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO);
      controlsLoading_ = false;
      // The early return leaves both sliders zeroed and skips the acceleration load and
      // UpdateAnalysisSettings.
      return;
    }
    // On platform 0x35 with firmware 0x436 or 0x437, the deceleration slider stays zeroed and
    // disabled.
    if (DecelerationWordUnused(firmware, session.PlatformNumber)) {
      zeroSlider(SS_CNF_CORR_DESACELERACION, GE_CNF_CORR_DESACELERACION);
      showDeceleration = false;
    }
  } else {
    GE_CNF2_CORRECCION_EN_CUTOFF->SetVariable(u"");
    SS_CNF2_CORRECCION_EN_CUTOFF->setEnabled(false);
    GE_CNF2_CORRECCION_EN_CUTOFF->setEnabled(false);
    RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas->setChecked(false);
    RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas->setEnabled(false);
  }
  if (showDeceleration) {
    SS_CNF_CORR_DESACELERACION->setValue(session.CNF[kCnfCorrDesaceleracion]);
    GE_CNF_CORR_DESACELERACION->SetVariable(session.CNF[kCnfCorrDesaceleracion] * 0.1);
    SS_CNF_CORR_DESACELERACION->setEnabled(true);
    GE_CNF_CORR_DESACELERACION->setEnabled(true);
  }
  // Re-enabled after old firmware: the caption stays from the table, now without the not-available
  // text.
  if (!SGAdditionalCorrection->isEnabled()) {
    SGAdditionalCorrection->setEnabled(true);
    correctionUnavailable_ = false;
    ShowAdditionalCorrectionCaption();
  }
  const int acceleration = session.CNF2[kCnf2CorreccionTransitorioPositivo];
  GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO->SetVariable(acceleration * 0.01);
  // The slider holds a tenth of the word: 1250 sets 125, and integer division makes 1255 set 125
  // too, while the readout shows 12.55.
  SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO->setValue(acceleration / 10);
  SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO->setEnabled(true);
  GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO->setEnabled(true);
  UpdateAnalysisSettings();
  controlsLoading_ = false;
}
