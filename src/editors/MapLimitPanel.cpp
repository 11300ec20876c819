/*
 * Builds the map editor's limit groups and its transition-correction group, and ties them to CNF
 * and CNF2 words. Each limit group is a two-row grid with engine speeds over limits in
 * milliseconds. Its raise, lower and disable buttons rewrite the selected or all words through a
 * ConfigEdit, refill the row, and emit rowsWidened when the cell width changes. Three vertical
 * sliders go through Bind; the deceleration and acceleration sliders store their correction in two
 * units and recompute the transition sum. LoadControls enables, zeroes or disables these controls
 * by link state, live firmware and platform, and it returns whether the transition corrections are
 * available.
 */
#include "editors/MapLimitPanel.h"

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
#include <cstdint>
#include <limits>

#include "components/SelectionColours.h"
#include "components/TextFit.h"
#include "components/spSkinGEdit.h"
#include "editors/MapColours.h"
#include "editors/TFMapeo.h"
#include "link/LiveWords.h"
#include "platform/qt/QtMessageText.h"
#include "platform/qt/QtNumberText.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/ConfigSend.h"
#include "session/MainWindowAccess.h"
#include "session/MapAxes.h"

using plat::Text;

namespace {

// LimitCellWidth never goes below this width, whatever the texts measure.
constexpr int kCellWidth = 31;
constexpr int kLimitRowHeight = 19;
// The deceleration row has four columns, so it takes the first four engine-speed points as
// headers.
constexpr int kDecelerationLimitPoints = 4;
// Matches the 0.5 ms on the raise and lower buttons; SteppedLimit adds or subtracts it.
constexpr int kLimitStep = 500;          // µs
constexpr int kCellPadding = 4;          // pixels beside a cell's text, both sides together
constexpr double kWidestLimit = 32.767;  // ms: the largest word, with the most digits a limit shows
// The units of the transition corrections' words, in %.
constexpr double kTenthPercent = 0.1;
constexpr double kHundredthPercent = 0.01;

// Ids looked up through Text, so the texts follow the current language.
constexpr int kNoLimitText = 4336;
constexpr int kAdditionalCorrectionCaption = 4416;
constexpr int kFeatureNotAvailable = 4417;

// Compared with the firmware word read live from the link, not with the session's stored version.
constexpr std::uint16_t kFirstFirmwareWithTransitionCorrections = 0x132;
constexpr std::uint16_t kFirstFirmwareWithCutOffCorrection = 0x267;
constexpr std::uint16_t kFirstFirmwareWithPetrolAddOn = 0x294;
// Platform 0x35 has no deceleration correction in firmware 0x436 and 0x437, and no acceleration
// correction in CNF 70 up to firmware 0x444.
constexpr std::int32_t kPlatformWithoutCorrectionWords = 0x35;
// True only for that platform and exactly those two firmware values.
bool DecelerationWordUnused(std::uint16_t firmware, std::int32_t platform) {
  return platform == kPlatformWithoutCorrectionWords && (firmware == 0x436 || firmware == 0x437);
}
// True for every firmware up to and including 0x444 on that platform, so it covers more versions
// than the deceleration test.
bool AccelerationWordUnused(std::uint16_t firmware, std::int32_t platform) {
  return platform == kPlatformWithoutCorrectionWords && firmware <= 0x444;
}

// With autoDefault off, Enter on the page never presses one of these buttons.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

// A read-out of the words of one item, shown times `scale`: as wide as the widest text any word of
// the item gives, which a load shows even where the slider cannot go.
TspSkinGEdit* ReadOut(QWidget* parent, const char* name, double scale) {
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
  const QFontMetrics metrics = readOut->fontMetrics();
  QStringList texts;
  // The two bounds of a 16-bit word set the width. With scale 0.1 the texts are those of -3276.8
  // and 3276.7, so any loaded word fits.
  for (const int word :
       {int(std::numeric_limits<std::int16_t>::min()), int(std::numeric_limits<std::int16_t>::max())})
    texts << WithWidestDigits(metrics, plat::FloatToStrF(word * scale, readOut->Formato(),
                                                         readOut->Precision(), readOut->Digitos()));
  readOut->setFixedWidth(LineEditWidthFor(*readOut, WidestTextWidth(metrics, texts)));
  // The read-out starts at 0, and a load or a bound show callback replaces it.
  readOut->SetVariable(0.0);
  return readOut;
}

// Wide enough for every text of the row: its labels, the no-limit text of the current language and
// any limit a word can hold, measured as the widest limit written with the font's widest digit.
int LimitCellWidth(const plat::TSortGrid& grid) {
  const QFontMetrics metrics = grid.fontMetrics();
  int width = WidestTextWidth(
      metrics, {WithWidestDigits(metrics, plat::FloatToStr(kWidestLimit)), Text(kNoLimitText)});
  for (int col = 0; col < grid.ColCount(); ++col)
    width = std::max(width, metrics.horizontalAdvance(grid.Cell(col, 0)));
  // The padding is added to the widest text, and kCellWidth is the floor.
  return std::max(kCellWidth, width + kCellPadding);
}

QSlider* VerticalSlider(QWidget* parent, const char* name, int minimum, int maximum) {
  auto* slider = new QSlider(Qt::Vertical, parent);  // the maximum at the top
  slider->setObjectName(name);
  slider->setRange(minimum, maximum);
  // Steps and ticks both fall every 25 positions.
  slider->setSingleStep(25);
  slider->setPageStep(25);
  slider->setTickPosition(QSlider::TicksBothSides);
  slider->setTickInterval(25);
  return slider;
}

}  // namespace

// The binding runs last because Bind needs every control already built.
MapLimitPanel::MapLimitPanel(TFMapeo& editor, QBoxLayout* limitsInto, QBoxLayout* correctionsInto)
    : PagePanel(editor), editor_(editor) {
  BuildLimitGroups(limitsInto);
  BuildTransitionGroup(correctionsInto);
  BindControls();
}

// --- building

MapLimitPanel::LimitGroup MapLimitPanel::AddLimitGroup(QBoxLayout* into, const char* name,
                                                       const char* caption, const char* gridName,
                                                       int firstWord, int points,
                                                       std::array<const char*, 3> buttonNames) {
  LimitGroup made;
  made.group = new QGroupBox(caption, &Page());
  made.group->setObjectName(name);
  made.layout = new QGridLayout(made.group);
  made.layout->setContentsMargins(4, 2, 4, 2);
  made.layout->setVerticalSpacing(2);
  made.grid = new plat::TSortGrid(made.group);
  made.grid->setObjectName(gridName);
  // Each grid has `points` columns and two rows: the engine-speed headers over the limit values.
  made.grid->SetDimensions(points, 2);
  made.raise = Button(made.group, buttonNames[0], N_("+ 0.5 ms"));
  made.lower = Button(made.group, buttonNames[1], N_("- 0.5 ms"));
  made.disable = Button(made.group, buttonNames[2], N_("Disable Limits"));
  into->addWidget(made.group);
  plat::TSortGrid* grid = made.grid;
  // The grid and firstWord are captured by value, so each group's buttons step or disable only the
  // words of their own row.
  connect(made.raise, &QPushButton::clicked, this, [=, this] { StepLimits(grid, firstWord, kLimitStep); });
  connect(made.lower, &QPushButton::clicked, this, [=, this] { StepLimits(grid, firstWord, -kLimitStep); });
  connect(made.disable, &QPushButton::clicked, this, [=, this] { DisableLimits(grid, firstWord); });
  return made;
}

void MapLimitPanel::BuildLimitGroups(QBoxLayout* into) {
  const LimitGroup rpm =
      AddLimitGroup(into, "GBLimits", N_("Limit gas injection time according to engine revolutions [RPM]"),
                    "SGLimRPM", kCnfInjectionLimitRpm, kCnfInjectionLimitRpmPoints,
                    {"spSkinButton4", "spSkinButton3", "spSkinButton1"});
  GBLimits = rpm.group;
  SGLimRPM = rpm.grid;
  spSkinButton4 = rpm.raise;
  spSkinButton3 = rpm.lower;
  spSkinButton1 = rpm.disable;
  // The grid spans four columns and the buttons share row 1; the stretch in column 3 takes the
  // spare width.
  rpm.layout->addWidget(SGLimRPM, 0, 0, 1, 4, Qt::AlignLeft);
  rpm.layout->addWidget(spSkinButton4, 1, 0);
  rpm.layout->addWidget(spSkinButton3, 1, 1);
  rpm.layout->addWidget(spSkinButton1, 1, 2);
  rpm.layout->setColumnStretch(3, 1);
  // Sits inside GBLimits under the buttons. BindControls ties it to a CNF option bit and enables
  // it only where the add-on exists.
  RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas =
      new QCheckBox(N_("Enable Petrol Add-On When Gas Injection Limit is Reached"), GBLimits);
  RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas->setObjectName(
      "RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas");
  rpm.layout->addWidget(RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas, 2, 0, 1, 4);

  const LimitGroup decel = AddLimitGroup(
      into, "GBLimitsOff", N_("Limit gas injection time on Deceleration [RPM]"), "SGLimDes",
      kCnfDecelerationLimit, kDecelerationLimitPoints, {"spSkinButton6", "spSkinButton5", "spSkinButton2"});
  GBLimitsOff = decel.group;
  SGLimDes = decel.grid;
  spSkinButton6 = decel.raise;
  spSkinButton5 = decel.lower;
  spSkinButton2 = decel.disable;
  decel.layout->addWidget(SGLimDes, 0, 0, 1, 2, Qt::AlignLeft);
  // Two rows of buttons keep the group narrow, so that the row of twelve limits has its room.
  decel.layout->addWidget(spSkinButton6, 1, 0);
  decel.layout->addWidget(spSkinButton5, 1, 1);
  decel.layout->addWidget(spSkinButton2, 2, 0, 1, 2);
  // The stretch below the buttons keeps the deceleration group's contents at its top.
  decel.layout->setRowStretch(3, 1);

  for (plat::TSortGrid* grid : {SGLimRPM, SGLimDes}) {
    // Only the header row is fixed; every column holds an editable limit.
    grid->SetFixedCols(0);
    grid->SetFixedRows(1);
    grid->SetDefaultColWidth(kCellWidth);
    grid->SetDefaultRowHeight(kLimitRowHeight);
  }
}

void MapLimitPanel::BuildTransitionGroup(QBoxLayout* into) {
  // Made without a parent: the layout gives it the page when the editor places the layout, so that it
  // follows the controls made before then in the tab order.
  SGAdditionalCorrection = new QGroupBox(N_("Transition Corrections"));
  SGAdditionalCorrection->setObjectName("SGAdditionalCorrection");
  auto* columns = new QGridLayout(SGAdditionalCorrection);
  columns->setContentsMargins(4, 4, 4, 4);
  columns->setHorizontalSpacing(4);
  // Stacks caption, slider, read-out and reset button in rows 0 to 3 of one column. The caption's
  // buddy is the slider, so its mnemonic focuses the slider.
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
  // The ranges differ per correction: deceleration -250..250, acceleration -500..100, cut-off
  // -250..0.
  SS_CNF_CORR_DESACELERACION =
      VerticalSlider(SGAdditionalCorrection, "SS_CNF_CORR_DESACELERACION", -250, 250);
  SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO =
      VerticalSlider(SGAdditionalCorrection, "SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO", -500, 100);
  SS_CNF2_CORRECCION_EN_CUTOFF =
      VerticalSlider(SGAdditionalCorrection, "SS_CNF2_CORRECCION_EN_CUTOFF", -250, 0);
  // Each read-out scale matches the word its show callback reads: 0.1 % for the CNF deceleration
  // and CNF2 cut-off words, 0.01 % for the acceleration CNF2 word.
  GE_CNF_CORR_DESACELERACION = ReadOut(SGAdditionalCorrection, "GE_CNF_CORR_DESACELERACION", kTenthPercent);
  GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO =
      ReadOut(SGAdditionalCorrection, "GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO", kHundredthPercent);
  GE_CNF2_CORRECCION_EN_CUTOFF =
      ReadOut(SGAdditionalCorrection, "GE_CNF2_CORRECCION_EN_CUTOFF", kTenthPercent);
  SB_CNF_CORR_DESACELERACION = Button(SGAdditionalCorrection, "SB_CNF_CORR_DESACELERACION", N_("Reset"));
  SB_CNF2_CORRECCION_TRANSITORIO_POSITIVO =
      Button(SGAdditionalCorrection, "SB_CNF2_CORRECCION_TRANSITORIO_POSITIVO", N_("Reset"));
  SB_CNF2_CORRECCION_EN_CUTOFF = Button(SGAdditionalCorrection, "SB_CNF2_CORRECCION_EN_CUTOFF", N_("Reset"));
  addColumn(0, N_("Deceleration"), SS_CNF_CORR_DESACELERACION, GE_CNF_CORR_DESACELERACION,
            SB_CNF_CORR_DESACELERACION);
  addColumn(1, N_("Acceleration"), SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO,
            GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO, SB_CNF2_CORRECCION_TRANSITORIO_POSITIVO);
  addColumn(2, N_("Cut-Off"), SS_CNF2_CORRECCION_EN_CUTOFF, GE_CNF2_CORRECCION_EN_CUTOFF,
            SB_CNF2_CORRECCION_EN_CUTOFF);
  columns->setRowStretch(1, 1);
  into->addWidget(SGAdditionalCorrection);

  // Each reset zeroes every word its correction occupies: deceleration and acceleration in both
  // CNF and CNF2, cut-off only in CNF2.
  connect(SB_CNF_CORR_DESACELERACION, &QPushButton::clicked, this, [this] {
    ResetCorrection({CnfWord(kCnfCorrDesaceleracion), Cnf2Word(kCnf2DecelerationCorrection)},
                    SS_CNF_CORR_DESACELERACION, GE_CNF_CORR_DESACELERACION);
  });
  connect(SB_CNF2_CORRECCION_TRANSITORIO_POSITIVO, &QPushButton::clicked, this, [this] {
    ResetCorrection({Cnf2Word(kCnf2CorreccionTransitorioPositivo), CnfWord(kCnfAccelerationCorrection)},
                    SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO, GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO);
  });
  connect(SB_CNF2_CORRECCION_EN_CUTOFF, &QPushButton::clicked, this, [this] {
    ResetCorrection({Cnf2Word(kCnf2CorreccionEnCutoff)}, SS_CNF2_CORRECCION_EN_CUTOFF,
                    GE_CNF2_CORRECCION_EN_CUTOFF);
  });
}

// --- the limit rows

void MapLimitPanel::BuildLimitGrid(plat::TSortGrid* grid) {
  // The axes are selected by the working CNF's map type first, so CurrentRpmAxis matches the map.
  // The headers take the first ColCount points.
  SelectMapAxes(Session().WorkingCnf()[kCnfMapType]);
  grid->SetCellFormatCallback(
      [this](int col, int row, plat::TGridDrawState state) { return LimitGridCellFormat(col, row, state); });
  for (int i = 0; i < grid->ColCount(); ++i) grid->SetCell(i, 0, QString::number(CurrentRpmAxis()[i]));
}

void MapLimitPanel::BuildRpmLimitGrid() {
  BuildLimitGrid(SGLimRPM);
}

void MapLimitPanel::BuildDecelLimitGrid() {
  BuildLimitGrid(SGLimDes);
}

void MapLimitPanel::FillLimitGrid(plat::TSortGrid* grid, int firstWord) {
  for (int i = 0; i < grid->ColCount(); ++i) {
    // Column i shows the CNF word at firstWord + i.
    const int word = Session().WorkingCnf()[firstWord + i];
    // A word below 1 shows the no-limit text; otherwise it shows the word in milliseconds, so
    // 12500 shows 12.5.
    grid->SetCell(i, 1, word < 1 ? Text(kNoLimitText) : plat::FloatToStr(word * 0.001));
  }
  // The width is measured again after every fill because the texts may change. The default width
  // and rowsWidened follow only when the result differs from column 0's width.
  if (const int width = LimitCellWidth(*grid); width != grid->ColWidth(0)) {
    grid->SetDefaultColWidth(width);
    emit rowsWidened();
  }
}

void MapLimitPanel::FillRpmLimitGrid() {
  FillLimitGrid(SGLimRPM, kCnfInjectionLimitRpm);
}

void MapLimitPanel::FillDecelLimitGrid() {
  FillLimitGrid(SGLimDes, kCnfDecelerationLimit);
}

void MapLimitPanel::RefreshRpmLimitGrid() {
  BuildRpmLimitGrid();
  FillRpmLimitGrid();
}

void MapLimitPanel::RefreshDecelLimitGrid() {
  BuildDecelLimitGrid();
  FillDecelLimitGrid();
}

void MapLimitPanel::StepLimits(plat::TSortGrid* grid, int firstWord, int step) {
  // A zero step returns before opening an edit, so it writes nothing.
  if (step == 0) return;
  ConfigEdit edit(Page());
  for (int i = 0; i < grid->ColCount(); ++i) {
    // Only selected cells of the value row are stepped; header cells and unselected limits keep
    // their words.
    if (!grid->IsCellSelected(i, 1)) continue;
    // The column index goes to SteppedLimit, so each column keeps its own maximum; column 15 of
    // the engine-speed row is capped at 18000.
    edit.Set(CnfWord(firstWord + i), SteppedLimit(Session().WorkingCnf()[firstWord + i], step, i));
  }
  FillLimitGrid(grid, firstWord);
}

void MapLimitPanel::StepRpmLimits(int step) {
  StepLimits(SGLimRPM, kCnfInjectionLimitRpm, step);
}

void MapLimitPanel::StepDecelLimits(int step) {
  StepLimits(SGLimDes, kCnfDecelerationLimit, step);
}

void MapLimitPanel::DisableLimits(plat::TSortGrid* grid, int firstWord) {
  ConfigEdit edit(Page());
  // Disabling ignores the selection and writes kNoLimit to every column of the row.
  for (int i = 0; i < grid->ColCount(); ++i) edit.Set(CnfWord(firstWord + i), kNoLimit);
  FillLimitGrid(grid, firstWord);
}

void MapLimitPanel::DisableRpmLimits() {
  DisableLimits(SGLimRPM, kCnfInjectionLimitRpm);
}

void MapLimitPanel::DisableDecelLimits() {
  DisableLimits(SGLimDes, kCnfDecelerationLimit);
}

// Priority order: the header row first, then the selection colours, then the live column, and
// otherwise the palette's base colours.
plat::TCellFormat MapLimitPanel::LimitGridCellFormat(int col, int row, plat::TGridDrawState state) const {
  const QPalette palette = QApplication::palette();
  if (row == 0) return {palette.color(QPalette::Button), palette.color(QPalette::ButtonText), false};
  if (const auto selection = SelectionCellFormat(state)) return *selection;
  // The live column takes the colour of the live lambda's class from LiveLambdaColour, with black
  // text.
  if (col == editor_.LiveColumn()) return {LiveLambdaColour(editor_.LiveLambda()), Qt::black, false};
  return {palette.color(QPalette::Base), palette.color(QPalette::Text), false};
}

// Only the formats are refreshed, so the live column's colour moves without rewriting any cell
// text.
void MapLimitPanel::RefreshLiveColumn() {
  SGLimRPM->RefreshFormats();
  SGLimDes->RefreshFormats();
}

void MapLimitPanel::SetFixedColor(const QColor& colour) {
  SGLimRPM->SetFixedColor(colour);
  SGLimDes->SetFixedColor(colour);
}

// Refills both rows and the group caption, so the no-limit text and the caption follow the current
// language.
void MapLimitPanel::FillTexts() {
  FillRpmLimitGrid();
  FillDecelLimitGrid();
  ShowAdditionalCorrectionCaption();
}

// --- petrol add-on and transition corrections

namespace {

bool OnLine(const EcuSession& session) {
  // Only link 0's state decides whether the panel counts as on line.
  return session.LinkState(0) == kLinkStateOnLine;
}

// The firmware word is read live from the link each time this is called.
std::uint16_t LiveFirmware() {
  return static_cast<std::uint16_t>(WindowLink().GetVidWord(kVidFirmwareVersion));
}

// Off line the add-on always counts as unavailable, whatever firmware was seen before.
bool PetrolAddOnAvailable(const EcuSession& session) {
  return OnLine(session) && LiveFirmware() >= kFirstFirmwareWithPetrolAddOn;
}

// A transition slider writes its correction in both units: 0.01 % in CNF2, and 0.1 % in CNF where the
// firmware uses that word, 0 where it does not; then the sum of the two corrections.
void StoreTransition(ConfigEdit& edit, EcuSession& session, WordRef fine, WordRef coarse, bool coarseUnused,
                     int position) {
  // A position of -200 writes -2000 into CNF2, which is -20 % in 0.01 %. It also writes -200 into
  // CNF, which is -20 % in 0.1 %, or 0 when that firmware leaves the CNF word unused.
  edit.Set(fine, position * 10);
  edit.Set(coarse, coarseUnused ? 0 : position);
  // The sum is taken from the session's CNF2 words for both corrections, and TransitionSumOf
  // clamps it to 500..6000.
  const TransitionSum sum = TransitionSumOf(session.WorkingCnf2()[kCnf2CorreccionTransitorioPositivo],
                                            session.WorkingCnf2()[kCnf2DecelerationCorrection]);
  edit.Set(Cnf2Word(kCnf2TransitionCorrectionSum), sum.sum);
  edit.Set(Cnf2Word(kCnf2TransitionCorrectionHalf), sum.half);
}

}  // namespace

void MapLimitPanel::BindControls() {
  Bind({.control = RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas,
        .word = CnfBits(kCnfOptions, kCnfOptionPetrolAddOnAtGasLimit),
        .enabledWhen = [this] { return PetrolAddOnAvailable(Session()); }});
  Bind({.control = SS_CNF_CORR_DESACELERACION,
        .word = CnfWord(kCnfCorrDesaceleracion),
        .customStore =
            [this](ConfigEdit& edit, int position) {
              EcuSession& session = Session();
              // This test uses Unit1's stored live firmware version and the session's platform,
              // not the word read through LiveFirmware.
              const bool unused =
                  DecelerationWordUnused(session.Unit1.LiveFirmwareVersion, session.PlatformNumber());
              StoreTransition(edit, session, Cnf2Word(kCnf2DecelerationCorrection),
                              CnfWord(kCnfCorrDesaceleracion), unused, position);
            },
        .show =
            [this](int) {
              // The show callback ignores the position it is given and shows the CNF word times
              // 0.1.
              GE_CNF_CORR_DESACELERACION->SetVariable(Session().WorkingCnf()[kCnfCorrDesaceleracion] *
                                                      kTenthPercent);
            }});
  Bind({.control = SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO,
        .word = Cnf2Word(kCnf2CorreccionTransitorioPositivo),
        .scale = 10,
        .customStore =
            [this](ConfigEdit& edit, int position) {
              EcuSession& session = Session();
              const bool unused =
                  AccelerationWordUnused(session.Unit1.LiveFirmwareVersion, session.PlatformNumber());
              StoreTransition(edit, session, Cnf2Word(kCnf2CorreccionTransitorioPositivo),
                              CnfWord(kCnfAccelerationCorrection), unused, position);
            },
        .show =
            [this](int) {
              GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO->SetVariable(
                  Session().WorkingCnf2()[kCnf2CorreccionTransitorioPositivo] * kHundredthPercent);
            }});
  // Off line the slider keeps where it was; only its read-out empties.
  Bind({.control = SS_CNF2_CORRECCION_EN_CUTOFF,
        .word = Cnf2Word(kCnf2CorreccionEnCutoff),
        .customLoad = [this]() -> int {
          const EcuSession& session = Session();
          // On line the position comes from the CNF2 word; off line the slider's current value is
          // returned unchanged.
          return OnLine(session) ? session.WorkingCnf2()[kCnf2CorreccionEnCutoff]
                                 : SS_CNF2_CORRECCION_EN_CUTOFF->value();
        },
        .show =
            [this](int) {
              GE_CNF2_CORRECCION_EN_CUTOFF->SetVariable(Session().WorkingCnf2()[kCnf2CorreccionEnCutoff] *
                                                        kTenthPercent);
            }});
}

void MapLimitPanel::ResetCorrection(std::initializer_list<WordRef> words, QSlider* slider,
                                    TspSkinGEdit* readOut) {
  {
    ConfigEdit edit(Page());
    // The edit closes before the read-out and the slider are touched.
    for (const WordRef& word : words) edit.Set(word, 0);
  }
  readOut->SetVariable(0.0);
  slider->setValue(0);
}

// --- the load

void MapLimitPanel::ShowAdditionalCorrectionCaption() {
  if (!correctionCaptionFromTable_) return;  // the designed caption, translated with the window
  // The table caption gets the not-available text appended while correctionUnavailable_ is set.
  SGAdditionalCorrection->setTitle(Text(kAdditionalCorrectionCaption) +
                                   (correctionUnavailable_ ? Text(kFeatureNotAvailable) : QString()));
}

void MapLimitPanel::UpdateCorrectionControls() {
  ReloadControls();
}

bool MapLimitPanel::LoadControls() {
  EcuSession& session = Session();
  const bool onLine = OnLine(session);
  const std::uint16_t firmware = LiveFirmware();
  // Zeroes and disables the slider and its read-out together.
  const auto zeroSlider = [](QSlider* slider, TspSkinGEdit* readOut) {
    slider->setValue(0);
    readOut->SetVariable(0.0);
    slider->setEnabled(false);
    readOut->setEnabled(false);
  };
  const auto enable = [](QSlider* slider, TspSkinGEdit* readOut, bool enabled) {
    slider->setEnabled(enabled);
    readOut->setEnabled(enabled);
  };
  // The switch shows its bit only where the firmware has the add-on.
  if (!PetrolAddOnAvailable(session))
    RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas->setChecked(false);
  // Off line, the slider keeps its value, its read-out empties, and both are disabled. On line
  // with firmware before kFirstFirmwareWithCutOffCorrection, the slider is also set to 0.
  const bool cutOff = onLine && firmware >= kFirstFirmwareWithCutOffCorrection;
  if (!cutOff) {
    if (onLine) SS_CNF2_CORRECCION_EN_CUTOFF->setValue(0);
    GE_CNF2_CORRECCION_EN_CUTOFF->SetVariable(u"");
  }
  enable(SS_CNF2_CORRECCION_EN_CUTOFF, GE_CNF2_CORRECCION_EN_CUTOFF, cutOff);

  // This branch runs only on line with firmware before kFirstFirmwareWithTransitionCorrections.
  // Off line it is skipped, and both transition sliders end up enabled.
  if (onLine && firmware < kFirstFirmwareWithTransitionCorrections) {
    // The group is disabled and its caption switched only once. correctionCaptionFromTable_ stays
    // true afterwards, so later captions always come from the table.
    if (SGAdditionalCorrection->isEnabled()) {
      SGAdditionalCorrection->setEnabled(false);
      correctionCaptionFromTable_ = true;
      correctionUnavailable_ = true;
      ShowAdditionalCorrectionCaption();
    }
    // Firmware without these corrections must not keep them: zeroed and sent.
    bool zeroed = false;
    for (const int word : {kCnfCorrDesaceleracion, kCnfAccelerationCorrection})
      if (session.WorkingCnf()[word] != 0 && RepairWordFlagged(CnfWord(word), 0)) zeroed = true;
    if (zeroed) MarkConfigChanged(session);
    zeroSlider(SS_CNF_CORR_DESACELERACION, GE_CNF_CORR_DESACELERACION);
    zeroSlider(SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO, GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO);
    // False tells the caller the transition corrections are unavailable; every other path returns
    // true.
    return false;
  }
  // On line, that platform with firmware 0x436 or 0x437 zeroes and disables the deceleration
  // slider. Off line it is always enabled.
  if (onLine && DecelerationWordUnused(firmware, session.PlatformNumber()))
    zeroSlider(SS_CNF_CORR_DESACELERACION, GE_CNF_CORR_DESACELERACION);
  else
    enable(SS_CNF_CORR_DESACELERACION, GE_CNF_CORR_DESACELERACION, true);
  // Re-enabling the group clears the not-available text. The caption stays the table's if an
  // earlier load switched to it.
  if (!SGAdditionalCorrection->isEnabled()) {
    SGAdditionalCorrection->setEnabled(true);
    correctionUnavailable_ = false;
    ShowAdditionalCorrectionCaption();
  }
  enable(SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO, GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO, true);
  return true;
}
