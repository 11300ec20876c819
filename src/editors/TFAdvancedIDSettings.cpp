/*
 * Builds and drives the advanced ID and diesel page. A list group for the working mode sits over
 * three columns of slider groups, each slider fully described by a SliderRow that carries its
 * member, word part, encoding, range, step and read-out form. Construction runs in order: build
 * the groups, bind every list and slider to its word through ConfigPage's Bind, then load. Custom
 * loads repair out-of-range words and send the repair before showing them. LoadControls, inside
 * each load, resizes and relabels the two reference sliders and enables the lists by the reference
 * word. Each timer tick also runs FollowFuelMode, which reloads the page when the unit's fuel mode
 * moves into or out of gas.
 */
#include "editors/TFAdvancedIDSettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "components/spSkinGEdit.h"
#include "editors/SharedConfigReread.h"
#include "link/LiveWords.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/PlatformPredicates.h"

// Set by the constructor and cleared by the destructor only while it still points at that
// instance.
TFAdvancedIDSettings* FAdvancedIDSettings = nullptr;

namespace {

constexpr PageSettings kAdvancedIdPage{.timerMs = 50, .restoresCnf2 = true, .keys = KeyPolicy::PassOn};

// Upper bounds, exclusive, for the injector word. Words 1..16 are valid, matching the sixteen list
// items; with four cylinders or fewer, only words 1..8 are valid.
constexpr int kInjectorChoiceLimit = 17;
constexpr int kInjectorChoiceLimitFourCylinders = 9;
// The word a bad injector value is repaired to; it shows as list item 4, one below the word.
constexpr int kInjectorsRepaired = 5;  // the fifth item, "4 / 4"
// LoadWord14 accepts −1000..1000 and repairs anything outside to 0.
constexpr int kWord14Limit = 1000;     // beyond it the word is foreign: 0
// The pulses word must lie in 0..2, one list item each; LoadPulses repairs other values to 0.
constexpr int kHighestPulsesItem = 2;

// How a slider's position stands for its part of a word.
enum class Encoding {
  Whole,         // the whole signed word is the position
  Compensation,  // signed low byte, position = byte × 4
  Percentage,    // unsigned byte, position = byte × 4
  MapRange,      // unsigned byte, position = byte × 20 mbar
};

// Byte encodings scale the stored byte by 4, or by 20 for MAP ranges. Percentage byte 250 becomes
// position 1000, shown as 100.0. MapRange byte 50 becomes position 1000, shown as 1.0.
int PositionsPerUnit(Encoding encoding) {
  return encoding == Encoding::MapRange ? 20 : encoding == Encoding::Whole ? 1 : 4;
}

enum class ReadOutForm {
  Integer,
  Tenths,                 // × 0.1 in the general form
  TenthsOneDecimal,       // × 0.1, one decimal
  TenthsTwoDecimals,      // × 0.1, two decimals
  ThousandthsOneDecimal,  // × 0.001, one decimal
  ByReference,            // words 16 and 17: ShowReferenceLimits writes them
};

// ByReference writes nothing, so the value ShowReferenceLimits put there stays.
void ShowValue(TspSkinGEdit* readOut, ReadOutForm form, int value) {
  switch (form) {
    case ReadOutForm::Integer:
      readOut->SetVariable(value);
      break;
    case ReadOutForm::Tenths:
    case ReadOutForm::TenthsOneDecimal:
    case ReadOutForm::TenthsTwoDecimals:
      readOut->SetVariable(value * 0.1);
      break;
    case ReadOutForm::ThousandthsOneDecimal:
      readOut->SetVariable(value * 0.001);
      break;
    case ReadOutForm::ByReference:
      break;
  }
}

TspSkinGEdit* NewReadOut(QWidget* parent, const QString& name, ReadOutForm form) {
  auto* readOut = new TspSkinGEdit(parent);
  readOut->setObjectName(name);
  readOut->SetReadOnly(true);
  readOut->setFocusPolicy(Qt::NoFocus);
  readOut->setAlignment(Qt::AlignCenter);
  readOut->setFixedWidth(64);
  // Only the decimal forms get fixed-point formatting; Integer and Tenths keep the read-out's
  // default form.
  if (form == ReadOutForm::TenthsOneDecimal || form == ReadOutForm::ThousandthsOneDecimal ||
      form == ReadOutForm::TenthsTwoDecimals) {
    readOut->SetFormato(plat::ffFixed);
    readOut->SetPrecision(7);
    readOut->SetDigitos(form == ReadOutForm::TenthsTwoDecimals ? 2 : 1);
  }
  return readOut;
}

// Finds the label a form row created for `field` through its buddy, or nullptr when there is none.
// Callers dereference the result at once, so the field's row must have a buddied label.
QLabel* LabelOf(QWidget* page, const QWidget* field) {
  for (QLabel* label : page->findChildren<QLabel*>())
    if (label->buddy() == field) return label;
  return nullptr;
}

// Item captions come from the advance table by integer division by 10: entry −3000 becomes −300,
// and −450 becomes −45.
std::vector<int> AngleTableTenths() {
  std::vector<int> tenths;
  for (const int entry : TFAdvancedIDSettings::GasAdvanceAngleTable()) tenths.push_back(entry / 10);
  return tenths;
}

constexpr int kEmulationTypeHighByte = 0xFF00;
constexpr int kLowByte = 0x00FF;

// The masks select bits 0..7 and 8..15. Several words pack two settings this way, a range minimum
// and maximum, or a compensation and its emulation type.
WordRef LowByte(int index) {
  return Cnf2Bits(index, kLowByte);
}
WordRef HighByte(int index) {
  return Cnf2Bits(index, kEmulationTypeHighByte);
}

}  // namespace

// One table entry per slider. The pointer-to-member lets the same entry create the slider, store
// it in its member and later bind it.
struct TFAdvancedIDSettings::SliderRow {
  QSlider* TFAdvancedIDSettings::*member;
  const char* name;
  const char* caption;
  WordRef word;
  Encoding encoding;
  int minimum;
  int maximum;
  int step;
  ReadOutForm readOut;
  bool reloads;  // the page reloads after a move
};

const std::vector<int>& TFAdvancedIDSettings::GasAdvanceAngleTable() {
  // LoadAngle's search takes the first entry at or above the word, which relies on this table
  // ascending from −3000 to 3000.
  static const std::vector<int> table =
      AppendSteps(AppendSteps(AppendSteps({}, -3000, 150, -450), -400, 50, 400), 450, 150, 3000);
  return table;
}

TFAdvancedIDSettings::TFAdvancedIDSettings(QWidget* parent)
    : ConfigPage("FAdvancedIDSettings", N_("Advanced ID And Diesel Settings"), kAdvancedIdPage, parent) {
  FAdvancedIDSettings = this;
  auto* layout = new QVBoxLayout(this);
  BuildGroups(AddScrollingBody(layout));
  AddOkCancel(layout);
  // Binding needs the sliders and sliderRows_ that BuildGroups just filled.
  BindControls();
  // Their captions follow the reference source; ShowReferenceCaptions translates the design's own.
  for (QLabel* label : {LL_CNF2_PRESION_DIESEL_ENTRADA_MINIMA, LL_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA,
                        LL_CNF2_TINYECCION_NAFTA_INICIAL})
    plat::ExcludeFromTranslation(label);
  // Each tick of the page timer also checks the fuel mode.
  connect(Timer1, &QTimer::timeout, this, &TFAdvancedIDSettings::FollowFuelMode);
  FormCreate();
  // FormCreate runs first; the reference labels then receive the captions of the current reference
  // layout.
  ShowReferenceCaptions();
}

TFAdvancedIDSettings::~TFAdvancedIDSettings() {
  // Leaves the global alone if another instance has replaced it since.
  if (FAdvancedIDSettings == this) FAdvancedIDSettings = nullptr;
}

// --- building

namespace {
using T = TFAdvancedIDSettings;
using E = Encoding;
using R = ReadOutForm;

const char* const kDesignMinimumCaption = N_("Fuel Rail Pressure: Minimun Value [%]");
const char* const kDesignMaximumCaption = N_("Fuel Rail Pressure: Maximun Value [%]");
// Not marked for translation: this caption is shown as written in every language.
const char* const kInitialPetrolTimeCaption = "Tiempo Inyección Nafta Virtual Inicial (uS)";

}  // namespace

void TFAdvancedIDSettings::BuildGroups(QBoxLayout* layout) {
  // The working mode's wide lists across the top, the slider groups in three columns under it: the
  // page fits a small screen in either language.
  QFormLayout* mode = AddGroup(layout, "GBWorkingMode", N_("Working Mode"));
  auto* columns = new QHBoxLayout;
  layout->addLayout(columns);
  auto* left = new QVBoxLayout;
  auto* middle = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  for (QVBoxLayout* column : {left, middle, right}) columns->addLayout(column);

  CB_CNF2_REFERENCE = AddCombo(mode, "CB_CNF2_REFERENCE", N_("Source Reference"));
  SG_CNF2_INYECTORES_Y_PULSOS =
      AddCombo(mode, "SG_CNF2_INYECTORES_Y_PULSOS", N_("Enabled Injectors / Motor Cylinders"));
  SG_CNF2_ANGULO_AVANCE_PIG_VS_PIN =
      AddCombo(mode, "SG_CNF2_ANGULO_AVANCE_PIG_VS_PIN", N_("Gas Injection Advance Angle "));
  SG_CNF2_QMAX_PULSOS_POR_CICLO_A_SUTITUIR =
      AddCombo(mode, "SG_CNF2_QMAX_PULSOS_POR_CICLO_A_SUTITUIR", "Cantidad Maxima Pulsos a Sustituir");

  // Each created slider is written into its member through the row's pointer-to-member.
  const auto addRows = [this](QFormLayout* form, std::initializer_list<SliderRow> rows) {
    for (const SliderRow& row : rows) this->*row.member = AddSliderRow(form, row);
  };
  addRows(AddGroup(left, "GBWorkingLimits", N_("Working Limits")),
          {{&T::SS_CNF2_TEMP_ESCAPE_MAXIMA, "SS_CNF2_TEMP_ESCAPE_MAXIMA", N_("Temperature Limit [°C]"),
            Cnf2Word(kCnf2TempEscapeMaxima), E::Whole, 0, 1000, 25, R::Integer, false},
           {&T::SS_CNF2_PRESION_DIESEL_ENTRADA_MINIMA, "SS_CNF2_PRESION_DIESEL_ENTRADA_MINIMA",
            kDesignMinimumCaption, Cnf2Word(kCnf2PresionDieselEntradaMinima), E::Whole, 0, 1000, 25,
            R::ByReference, true},
           {&T::SS_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA, "SS_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA",
            kDesignMaximumCaption, Cnf2Word(kCnf2PresionDieselEntradaMaxima), E::Whole, 0, 1000, 25,
            R::ByReference, true},
           {&T::SS_CNF2_POSICION_TPS_MIN_MAX_MIN, "SS_CNF2_POSICION_TPS_MIN_MAX_MIN",
            N_("TPS Position Min Value [%]"), LowByte(kCnf2PosicionTpsMinMax), E::Percentage, 0, 1000, 25,
            R::TenthsOneDecimal, true},
           {&T::SS_CNF2_POSICION_TPS_MIN_MAX_MAX, "SS_CNF2_POSICION_TPS_MIN_MAX_MAX",
            N_("TPS Position Maximun Value [%]"), HighByte(kCnf2PosicionTpsMinMax), E::Percentage, 0, 1000,
            25, R::TenthsOneDecimal, true}});
  // Labels are found through their buddy after the rows exist, then named, so the constructor can
  // exclude them from translation and ShowReferenceCaptions can retext them.
  LL_CNF2_PRESION_DIESEL_ENTRADA_MINIMA = LabelOf(this, SS_CNF2_PRESION_DIESEL_ENTRADA_MINIMA);
  LL_CNF2_PRESION_DIESEL_ENTRADA_MINIMA->setObjectName("LL_CNF2_PRESION_DIESEL_ENTRADA_MINIMA");
  LL_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA = LabelOf(this, SS_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA);
  LL_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA->setObjectName("LL_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA");

  addRows(
      AddGroup(left, "GBReferenceAdjustments", N_("Refeference Adjustments")),
      {{&T::SS_CNF2_RELACION_TIN_TPS, "SS_CNF2_RELACION_TIN_TPS", "Relacion TINV <- TPS",
        Cnf2Word(kCnf2RelacionTinTps), E::Whole, 0, 10000, 50, R::Integer, true},
       {&T::SS_CNF2_RELACION_TIN_PDE, "SS_CNF2_RELACION_TIN_PDE", "Relacion TINV <- PRAIL",
        Cnf2Word(kCnf2RelacionTinPde), E::Whole, 0, 10000, 50, R::Integer, true},
       {&T::SS_CNF2_TINYECCION_NAFTA_INICIAL, "SS_CNF2_TINYECCION_NAFTA_INICIAL", kInitialPetrolTimeCaption,
        Cnf2Word(kCnf2TinyeccionNaftaInicial), E::Whole, 0, 5000, 25, R::Integer, true}});
  LL_CNF2_TINYECCION_NAFTA_INICIAL = LabelOf(this, SS_CNF2_TINYECCION_NAFTA_INICIAL);
  LL_CNF2_TINYECCION_NAFTA_INICIAL->setObjectName("LL_CNF2_TINYECCION_NAFTA_INICIAL");
  left->addStretch();

  QFormLayout* tps = AddGroup(middle, "GBTpsEmulation", N_("TPS Emulation"));
  addRows(tps, {{&T::SS_CNF2_REDUCCION_EMU_TPS, "SS_CNF2_REDUCCION_EMU_TPS", N_("Emulation [%]"),
                 Cnf2Word(kCnf2ReduccionEmuTps), E::Whole, -500, 0, 25, R::Tenths, true},
                {&T::SS_CNF2_COMPENSACION_EMU_TPS, "SS_CNF2_COMPENSACION_EMU_TPS", N_("Gas Compensation [%]"),
                 LowByte(kCnf2CompensacionEmuTps), E::Compensation, 0, 200, 4, R::Integer, true},
                {&T::SS_CNF2_EMU_TPS_RANGE_MIN, "SS_CNF2_EMU_TPS_RANGE_MIN", N_("Emulate from [%]"),
                 LowByte(kCnf2EmuTpsRange), E::Percentage, 0, 1000, 50, R::TenthsOneDecimal, true},
                {&T::SS_CNF2_EMU_TPS_RANGE_MAX, "SS_CNF2_EMU_TPS_RANGE_MAX", N_("Emulate till [%]"),
                 HighByte(kCnf2EmuTpsRange), E::Percentage, 0, 1000, 50, R::TenthsOneDecimal, true}});
  CB_CNF2_COMPENSACION_EMU_TPS = AddCombo(tps, "CB_CNF2_COMPENSACION_EMU_TPS", N_("Emulation Type"));

  QFormLayout* map = AddGroup(middle, "GBMapEmulation", N_("MAP Emulation"));
  addRows(map, {{&T::SS_CNF2_REDUCCION_EMU_TPS1, "SS_CNF2_REDUCCION_EMU_TPS1", N_("Emulation [%]"),
                 Cnf2Word(kCnf2ReduccionEmuTps1), E::Whole, -300, 0, 25, R::Tenths, true},
                {&T::SS_CNF2_COMPENSACION_EMU_MAP, "SS_CNF2_COMPENSACION_EMU_MAP", N_("Gas Compensation [%]"),
                 LowByte(kCnf2CompensacionEmuMap), E::Compensation, 0, 200, 4, R::Integer, true},
                {&T::SS_CNF2_EMU_MAP_RANGE_MIN, "SS_CNF2_EMU_MAP_RANGE_MIN", N_("Emulate from [Bar]"),
                 LowByte(kCnf2EmuMapRange), E::MapRange, 0, 5000, 250, R::ThousandthsOneDecimal, true},
                {&T::SS_CNF2_EMU_MAP_RANGE_MAX, "SS_CNF2_EMU_MAP_RANGE_MAX", N_("Emulate till [Bar]"),
                 HighByte(kCnf2EmuMapRange), E::MapRange, 0, 5000, 250, R::ThousandthsOneDecimal, true}});
  CB_CNF2_COMPENSACION_EMU_MAP = AddCombo(map, "CB_CNF2_COMPENSACION_EMU_MAP", N_("Emulation Type"));
  middle->addStretch();

  QFormLayout* rail = AddGroup(right, "GBRailPressureEmulation", N_("Rail Pressure Emulation"));
  addRows(rail,
          {{&T::SS_CNF2_REDUCCION_EMU_PRES_DIESEL_PORCENTAJE, "SS_CNF2_REDUCCION_EMU_PRES_DIESEL_PORCENTAJE",
            N_("Emulation [%]"), Cnf2Word(kCnf2ReduccionEmuPresDieselPorcentaje), E::Whole, -1500, 2500, 25,
            R::Tenths, true},
           {&T::SS_CNF2_COMPENSACION_EMU_PRAIL, "SS_CNF2_COMPENSACION_EMU_PRAIL", N_("Gas Compensation [%]"),
            LowByte(kCnf2CompensacionEmuPrail), E::Compensation, -500, 500, 4, R::Integer, true},
           {&T::SS_CNF2_EMU_PRAIL_RANGE_MIN, "SS_CNF2_EMU_PRAIL_RANGE_MIN", N_("Emulate from [%]"),
            LowByte(kCnf2EmuPrailRange), E::Percentage, 0, 1000, 20, R::TenthsOneDecimal, true},
           {&T::SS_CNF2_EMU_PRAIL_RANGE_MAX, "SS_CNF2_EMU_PRAIL_RANGE_MAX", N_("Emulate till [%]"),
            HighByte(kCnf2EmuPrailRange), E::Percentage, 0, 1000, 20, R::TenthsOneDecimal, true}});
  CB_CNF2_COMPENSACION_EMU_PRAIL = AddCombo(rail, "CB_CNF2_COMPENSACION_EMU_PRAIL", N_("Emulation Type"));

  addRows(
      AddGroup(right, "GBTransitionReduction", N_("Sustitution Reduction on Transitions")),
      {{&T::SS_CNF2_REDUCCION_SUSTITITUCION_AUMENTO_CARGA, "SS_CNF2_REDUCCION_SUSTITITUCION_AUMENTO_CARGA",
        N_("MAP"), Cnf2Word(kCnf2ReduccionSustititucionAumentoCarga), E::Whole, 0, 1000, 25,
        R::TenthsTwoDecimals, false},
       {&T::SS_CNF2_REDUCCION_SUSTITITUCION_AUMENTO_TPS, "SS_CNF2_REDUCCION_SUSTITITUCION_AUMENTO_TPS",
        N_("TPS"), Cnf2Word(kCnf2ReduccionSustititucionAumentoTps), E::Whole, 0, 1000, 25,
        R::TenthsTwoDecimals, false}});
  addRows(
      AddGroup(right, "GBTpsCutOff", N_("TPS Cut-Off")),
      {{&T::SS_CNF2_REDUCCION_SUSTITUCION_CUTOFF_TPS_limit, "SS_CNF2_REDUCCION_SUSTITUCION_CUTOFF_TPS_limit",
        N_("TPS CUT-OFF Position"), LowByte(kCnf2ReduccionSustitucionCutoffTps), E::Percentage, 0, 1000, 25,
        R::TenthsTwoDecimals, true},
       {&T::SS_CNF2_REDUCCION_SUSTITUCION_CUTOFF_TPS_red, "SS_CNF2_REDUCCION_SUSTITUCION_CUTOFF_TPS_red",
        N_("TPS Cut-Off Reduction"), HighByte(kCnf2ReduccionSustitucionCutoffTps), E::Percentage, 0, 1000, 25,
        R::TenthsTwoDecimals, true}});
  right->addStretch();
}

QSlider* TFAdvancedIDSettings::AddSliderRow(QFormLayout* form, const SliderRow& row) {
  const QString name = QString::fromLatin1(row.name);
  // The read-out is named from the slider by replacing its three-character prefix:
  // SS_CNF2_REFERENCE would give GE_CNF2_REFERENCE.
  TspSkinGEdit* readOut = NewReadOut(this, "GE_" + name.mid(3), row.readOut);
  QSlider* slider = AddSlider(form, row.name, row.caption, row.minimum, row.maximum, row.step, readOut);
  // The form would squeeze it to its handle; wider, three columns of them would not fit a small screen.
  slider->setMinimumWidth(120);
  readOuts_.push_back({slider, readOut});
  sliderRows_.push_back(row);
  return slider;
}

TspSkinGEdit* TFAdvancedIDSettings::ReadOutOf(const QSlider* slider) const {
  for (const auto& [shown, readOut] : readOuts_)
    if (shown == slider) return readOut;
  // A slider built elsewhere has no read-out here and yields nullptr.
  return nullptr;
}

// --- rows

void TFAdvancedIDSettings::BindControls() {
  Bind({.control = CB_CNF2_REFERENCE,
        .word = Cnf2Word(kCnf2Reference),
        .items = StringIds(5024, 5032),
        .afterStore = [this](ConfigEdit& edit, int) {
          // On a platform without a reference source, any choice is stored back as 0.
          if (!HasReferenceSource(Session().PlatformNumber())) edit.Set(Cnf2Word(kCnf2Reference), 0);
        }});
  Bind({.control = SG_CNF2_ANGULO_AVANCE_PIG_VS_PIN,
        .word = Cnf2Word(kCnf2AnguloAvancePigVsPin),
        .codec = TableCodec(GasAdvanceAngleTable()),
        .items = WholeNumbers(AngleTableTenths()),
        .customLoad = [this] { return LoadAngle(); }});
  Bind({.control = SG_CNF2_INYECTORES_Y_PULSOS,
        .word = Cnf2Word(kCnf2InyectoresYPulsos),
        .codec = IndexCodec(1),
        .items = StringIds(4960, 4975),
        .afterStore =
            [this](ConfigEdit& edit, int item) {
              // The word is the item plus one, as LoadInjectors' word − 1 shows. An item whose
              // word reaches the limit, say item 8 giving word 9 on four cylinders, is stored as 5
              // instead.
              if (item + 1 >= InjectorChoiceLimit)
                edit.Set(Cnf2Word(kCnf2InyectoresYPulsos), kInjectorsRepaired);
            },
        .customLoad = [this] { return LoadInjectors(); }});
  const std::pair<QComboBox*, int> emulationTypes[] = {
      {CB_CNF2_COMPENSACION_EMU_MAP, kCnf2CompensacionEmuMap},
      {CB_CNF2_COMPENSACION_EMU_PRAIL, kCnf2CompensacionEmuPrail},
      {CB_CNF2_COMPENSACION_EMU_TPS, kCnf2CompensacionEmuTps}};
  // Each emulation type sits in the high byte of the word whose low byte holds the matching
  // compensation slider.
  for (const auto& [type, word] : emulationTypes)
    Bind({.control = type, .word = HighByte(word), .items = StringIds(5008, 5009)});
  // Its items are the design's own numbers, never translated.
  Bind({.control = SG_CNF2_QMAX_PULSOS_POR_CICLO_A_SUTITUIR,
        .word = Cnf2Word(kCnf2QmaxPulsosPorCicloASutituir),
        .items = Numbers(1, 1, 3),
        .customLoad = [this] { return LoadPulses(); }});
  // A pick in any of these lists reloads the whole page; the reference word, for one, decides the
  // ranges and the enabled lists in LoadControls.
  for (QComboBox* reloading : {CB_CNF2_REFERENCE, SG_CNF2_INYECTORES_Y_PULSOS, CB_CNF2_COMPENSACION_EMU_MAP,
                               CB_CNF2_COMPENSACION_EMU_PRAIL, CB_CNF2_COMPENSACION_EMU_TPS})
    connect(reloading, &QComboBox::activated, this, [this] { ReloadControls(); });

  // Sliders are bound after the lists, in the order their rows were built.
  for (const SliderRow& row : sliderRows_) BindSlider(row);
}

void TFAdvancedIDSettings::BindSlider(const SliderRow& row) {
  QSlider* slider = this->*row.member;
  TspSkinGEdit* readOut = ReadOutOf(slider);
  SliderBinding binding{.control = slider, .word = row.word};
  const WordRef word = row.word;
  const ReadOutForm form = row.readOut;
  if (row.encoding == Encoding::Whole) {
    // Whole words show the word itself, also where the slider's range cuts it.
    binding.show = [this, word, form, readOut](int) { ShowValue(readOut, form, ReadPart(Session(), word)); };
  } else {
    // Truncated toward zero: a position between two bytes falls back at the reload.
    binding.signedPart = row.encoding == Encoding::Compensation;
    // The position is the part times the factor: a Compensation byte of −5 is position −20.
    binding.positionsPerUnit = PositionsPerUnit(row.encoding);
    binding.show = [readOut, form](int position) { ShowValue(readOut, form, position); };
  }
  if (slider == SS_CNF2_PRESION_DIESEL_ENTRADA_MINIMA || slider == SS_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA) {
    // ShowReferenceLimits sets their ranges first, then their positions.
    binding.customLoad = [slider] { return slider->value(); };
    binding.show = {};
  }
  if (slider == SS_CNF2_REDUCCION_EMU_TPS1) {
    // A stored word outside ±1000 is repaired to 0 before the slider sees it.
    binding.customLoad = [this] { return LoadWord14(); };
    // Its emulation replaces the advanced page's MAP emulation.
    binding.afterStore = [](ConfigEdit& edit, int) { edit.Set(Cnf2Word(kCnf2EmulacionMap), 0); };
  }
  Bind(std::move(binding));
  if (row.reloads)
    connect(slider, &QSlider::valueChanged, this, [this] {
      // The load's own position changes would otherwise trigger a reload from inside the load.
      if (!Loading()) ReloadControls();
    });
}

// --- the load

int TFAdvancedIDSettings::LoadAngle() {
  const std::vector<int>& table = GasAdvanceAngleTable();
  const int word = Session().WorkingCnf2()[kCnf2AnguloAvancePigVsPin];
  // Takes the first entry at or above the word, or the last entry when the word exceeds them all.
  // Word 120 lands on 150, and 4000 lands on 3000.
  auto found = std::ranges::find_if(table, [word](int entry) { return entry >= word; });
  if (found == table.end()) --found;
  // A word not exactly on the table is repaired to that entry and sent; the returned index points
  // at the repaired value.
  if (*found != word) RepairWordAndSend(Cnf2Word(kCnf2AnguloAvancePigVsPin), *found);
  return static_cast<int>(found - table.begin());
}

int TFAdvancedIDSettings::LoadInjectors() {
  // The limit is recomputed on each load from the unit's cylinder count, and the list's store hook
  // reads it too.
  InjectorChoiceLimit = CylinderCount(Session().Unit1.StatusWord) <= 4 ? kInjectorChoiceLimitFourCylinders
                                                                       : kInjectorChoiceLimit;
  const int word = Session().WorkingCnf2()[kCnf2InyectoresYPulsos];
  if (word <= 0 || word >= InjectorChoiceLimit)
    RepairWordAndSend(Cnf2Word(kCnf2InyectoresYPulsos), kInjectorsRepaired);
  // Read again after the repair, so the item reflects the repaired word; 0, 9 on four cylinders,
  // or 17 all show item 4.
  return Session().WorkingCnf2()[kCnf2InyectoresYPulsos] - 1;
}

int TFAdvancedIDSettings::LoadPulses() {
  const int word = Session().WorkingCnf2()[kCnf2QmaxPulsosPorCicloASutituir];
  // Outside 0..2 the word becomes 0, which is also the item shown.
  if (word < 0 || word > kHighestPulsesItem) RepairWordAndSend(Cnf2Word(kCnf2QmaxPulsosPorCicloASutituir), 0);
  return Session().WorkingCnf2()[kCnf2QmaxPulsosPorCicloASutituir];
}

int TFAdvancedIDSettings::LoadWord14() {
  const int word = Session().WorkingCnf2()[kCnf2ReduccionEmuTps1];
  if (word < -kWord14Limit || word > kWord14Limit) RepairWordAndSend(Cnf2Word(kCnf2ReduccionEmuTps1), 0);
  return Session().WorkingCnf2()[kCnf2ReduccionEmuTps1];
}

void TFAdvancedIDSettings::LoadControls() {
  // Ranges and positions of the reference sliders are set first, then the lists are enabled or
  // disabled.
  ShowReferenceLimits();
  // Reference 0 disables both lists; 1 enables only the angle; 2..8 enable both. Other values
  // leave the lists as they were.
  switch (Reference()) {
    case 0:
      SG_CNF2_ANGULO_AVANCE_PIG_VS_PIN->setEnabled(false);
      SG_CNF2_INYECTORES_Y_PULSOS->setEnabled(false);
      break;
    case 1:
      SG_CNF2_ANGULO_AVANCE_PIG_VS_PIN->setEnabled(true);
      SG_CNF2_INYECTORES_Y_PULSOS->setEnabled(false);
      break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      SG_CNF2_ANGULO_AVANCE_PIG_VS_PIN->setEnabled(true);
      SG_CNF2_INYECTORES_Y_PULSOS->setEnabled(true);
      break;
    default:
      break;
  }
}

int TFAdvancedIDSettings::Reference() const {
  return Session().WorkingCnf2()[kCnf2Reference];
}

// Runs inside the load only: moving a range moves positions, which the load keeps from being edits.
void TFAdvancedIDSettings::ShowReferenceLimits() {
  // Read-outs show tenths by default and thousandths for the MAP references 3, 4 and 8.
  double readOutFactor = 0.1;
  switch (Reference()) {
    case 0:
    case 1:
      ApplyReferenceLayout(ReferenceLayout::Design);
      break;
    case 2:
    case 6:
    case 7:
      // Compares against the current maximum before switching layouts; ApplyReferenceLayout itself
      // also returns at once when the layout has not changed.
      if (SS_CNF2_PRESION_DIESEL_ENTRADA_MINIMA->maximum() != 1000)
        ApplyReferenceLayout(ReferenceLayout::RailPressure);
      break;
    case 3:
    case 4:
    case 8:
      readOutFactor = 0.001;
      if (SS_CNF2_PRESION_DIESEL_ENTRADA_MINIMA->maximum() != 3000)
        ApplyReferenceLayout(ReferenceLayout::Map);
      break;
    default:
      return;  // the sliders and read-outs stay as they are
  }
  const std::pair<QSlider*, int> words[] = {
      {SS_CNF2_PRESION_DIESEL_ENTRADA_MINIMA, kCnf2PresionDieselEntradaMinima},
      {SS_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA, kCnf2PresionDieselEntradaMaxima}};
  for (const auto& [slider, index] : words) {
    const int word = Session().WorkingCnf2()[index];
    // setValue clamps to the slider's range, so a word beyond it parks the handle at an end while
    // the read-out shows the true word: word 2000 under the rail layout shows at 1000 and reads
    // 200.
    slider->setValue(word);
    // Both sliders were built through AddSliderRow, so each has a read-out.
    ReadOutOf(slider)->SetVariable(word * readOutFactor);
  }
}

void TFAdvancedIDSettings::ApplyReferenceLayout(ReferenceLayout layout) {
  if (layout == referenceLayout_) return;
  referenceLayout_ = layout;
  // The MAP layout spans 0..3000 in steps of 100; rail pressure spans 0..1000 in 50s; the design
  // layout spans 0..1000 in 25s.
  const int maximum = layout == ReferenceLayout::Map ? 3000 : 1000;
  const int step = layout == ReferenceLayout::Map ? 100 : layout == ReferenceLayout::RailPressure ? 50 : 25;
  for (QSlider* slider : {SS_CNF2_PRESION_DIESEL_ENTRADA_MINIMA, SS_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA}) {
    slider->setRange(0, maximum);
    slider->setSingleStep(step);
    slider->setPageStep(step);
  }
  // The petrol time slider returns to its built maximum on every layout change.
  SS_CNF2_TINYECCION_NAFTA_INICIAL->setMaximum(5000);
  ShowReferenceCaptions();
}

void TFAdvancedIDSettings::ShowReferenceCaptions() {
  switch (referenceLayout_) {
    case ReferenceLayout::Design:
      // Only the design captions go through translation; the other layouts' captions are fixed
      // texts in every language.
      LL_CNF2_PRESION_DIESEL_ENTRADA_MINIMA->setText(plat::Translate(kDesignMinimumCaption));
      LL_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA->setText(plat::Translate(kDesignMaximumCaption));
      LL_CNF2_TINYECCION_NAFTA_INICIAL->setText(kInitialPetrolTimeCaption);
      break;
    case ReferenceLayout::RailPressure:
      LL_CNF2_PRESION_DIESEL_ENTRADA_MINIMA->setText("Presión Minima Riel [psi] Inicio de Emulación");
      LL_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA->setText("Presión Maxima Riel [psi] Inicio de Emulación");
      LL_CNF2_TINYECCION_NAFTA_INICIAL->setText(kInitialPetrolTimeCaption);
      break;
    case ReferenceLayout::Map:
      LL_CNF2_PRESION_DIESEL_ENTRADA_MINIMA->setText("Valor MAP Inicio Aplicacion Multiplicador [mbar]");
      LL_CNF2_PRESION_DIESEL_ENTRADA_MAXIMA->setText("Valor MAP Aplicacion Multiplicacion Total [mbar]");
      LL_CNF2_TINYECCION_NAFTA_INICIAL->setText("Multiplicador T.I.N. Virtual");
      break;
  }
}

void TFAdvancedIDSettings::FillCombos() {
  // The base refills the lists in the new language; the reference captions are then set again to
  // match.
  ConfigPage::FillCombos();
  ShowReferenceCaptions();  // the design's captions in the new language
}

// --- the timer

void TFAdvancedIDSettings::FollowFuelMode() {
  EcuSession& session = Session();
  const int state = session.LinkState(0);
  if (state == kLinkStateOffLine || state == kLinkStateInterfaceOnly) {
    // Clearing the flag while off line means that a unit found in gas mode at the next link-up
    // triggers a reload.
    GasModeSeen = false;
    return;
  }
  // Only once the re-read of this link-up is over: a reload inside it would show half a configuration.
  if (state != kLinkStateOnLine || !session.IsConnected() || !ConfigReread ||
      SharedConfigReread::Instance().Reading())
    return;
  const bool gas = FuelMode(session.Unit1.StatusWord) == kFuelModeGas;
  // A reload happens only when the gas flag changes between ticks, not on every on-line tick.
  if (gas != GasModeSeen) ReloadControls();
  GasModeSeen = gas;
}
