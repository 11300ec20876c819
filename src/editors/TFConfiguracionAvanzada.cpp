/*
 * Builds the advanced settings page: three columns of groups whose combos, check boxes and one
 * slider are bound to words or bits of the Cnf and Cnf2 records, each through a value table and a
 * codec. Before first show, on every timer tick and at every load, UpdateOptionGroups enables or
 * disables options from the platform number, the firmware version and the lock word. The three
 * Set…Available methods store optional flags that ShowGroupCaptions turns into group titles.
 * Loading fills the grey-wire pair, may clear the petrol add-on bit, and picks the level sensor
 * type; two combos use custom loaders that repair words outside their tables. User changes go
 * through ConfigEdit, and the handlers ignore clicks while Loading().
 */
#include "editors/TFConfiguracionAvanzada.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "components/spSkinGEdit.h"
#include "editors/TFLevelSensorConf.h"
#include "editors/TwoLineCaption.h"
#include "link/LiveWords.h"
#include "platform/qt/QtMessageText.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/LiveState.h"
#include "session/MainWindowAccess.h"
#include "session/PlatformPredicates.h"

using plat::Text;

// The single live instance, set by the constructor and cleared by the destructor only while it
// still points here; SBLevelSensorConfClick uses FLevelSensorConf the same way.
TFConfiguracionAvanzada* FConfiguracionAvanzada = nullptr;

namespace {

constexpr PageSettings kAdvancedPage{
    .timerMs = 100, .restoresCnf2 = true, .keys = KeyPolicy::PassOn, .keyPreview = true};

// Lowest firmware versions for the rail-pressure list, the grey-wire options and the level sensor.
// The first two are compared with >=; for the level sensor, a live version below the value
// disables the group.
constexpr std::uint16_t kFirmwareRailList = 0x399;
constexpr std::uint16_t kFirmwareGreyWire = 0x386;
constexpr std::uint16_t kFirmwareLevelSensor = 0x132;

// The platforms whose grey wire can emulate the MAP sensor or the lambda probe.
bool HasGreyWire(std::int32_t platform) {
  // Exactly three platform numbers qualify; any other platform keeps both grey-wire boxes
  // disabled.
  return platform == 0x23 || platform == 0x24 || platform == 0x2E;
}

// Standard sensor, custom sensor.
constexpr int kCustomSensor = 1;
constexpr std::int16_t kDefaultThresholds01 = 0x140A;  // levels 10 and 20
constexpr std::int16_t kDefaultThresholds23 = 0x281E;  // levels 30 and 40

// String-table texts.
constexpr int kWithoutSupervision = 1031;
constexpr int kNoLimit = 1039;
constexpr int kStandardSensor = 4400;
constexpr int kCustomSensorText = 4401;
constexpr int kSensorUnavailableSuffix = 4417;
constexpr int kTankLevelSensor = 4418;
constexpr int kRemainInPetrol = 4720;
constexpr int kPetrolAddOn = 4736;
constexpr int kPetrolAddOnUnavailable = 4737;
constexpr int kOtherEmulations = 4738;
constexpr int kOtherEmulationsUnavailable = 4739;

constexpr std::uint32_t kFirstFirmwareWithPetrolAddOnAtGasLimit = 0x294;

// An unknown firmware (no ECU connected yet) may well have the option: its setting stays.
bool HasPetrolAddOnAtGasLimit(std::uint32_t firmware) {
  // For example, any version from kFirstFirmwareWithPetrolAddOnAtGasLimit upward keeps the bit,
  // and the version just below it has the bit cleared by LoadControls.
  return firmware == 0 || firmware >= kFirstFirmwareWithPetrolAddOnAtGasLimit;
}

// --- value tables; entry 0 of the "No Limit" and "Without Supervision" tables is -1

std::vector<int> MinimumSpeeds() {  // rpm
  // Chained AppendSteps calls give finer steps at low speeds and coarser ones higher up; the
  // leading -1 is the "No Limit" entry.
  return AppendSteps(AppendSteps(AppendSteps(AppendSteps({-1}, 500, 25, 750), 800, 25, 1300), 1350, 50, 1600),
                     1700, 100, 2000);
}
std::vector<int> MaximumSpeeds() {  // rpm
  return AppendSteps({-1}, 2500, 100, 7900);
}
std::vector<int> MapMinimums() {  // mbar
  return AppendSteps({-1}, 25, 25, 475);
}
std::vector<int> RailPressures() {
  return AppendSteps({}, 0, 100, 900);
}
// Entry 0 (word 0) is shown as "Remain in Petrol" rather than as a number.
std::vector<int> ReturnDelays() {  // entry 0: remain in petrol
  return {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 30, 45, 60};
}
std::vector<int> PulseTimes() {  // µs
  return AppendSteps({250, 500, 750, 1000}, 1500, 500, 7000);
}
std::vector<int> RestTimes() {  // µs
  return AppendSteps(AppendSteps({0}, 250, 250, 2500), 3000, 500, 7000);
}
std::vector<int> ValidationTimes() {  // µs
  return AppendSteps(AppendSteps(AppendSteps({0}, 50, 25, 250), 300, 50, 2000), 2250, 250, 2500);
}
std::vector<int> ValveDelays() {  // ms
  return {200, 300, 400, 500, 600, 800, 1000, 1200, 1500};
}
// The conmutation speeds; the word holds 1000 / speed.
constexpr std::array<int, 10> kSpeeds{1, 2, 3, 4, 5, 6, 8, 10, 15, 20};
// Integer division: speed 3 gives word 333, 6 gives 166, 15 gives 66. The words therefore fall as
// the speeds rise, and index i of this list matches index i of kSpeeds.
std::vector<int> SpeedWords() {
  std::vector<int> words;
  for (const int speed : kSpeeds) words.push_back(1000 / speed);
  return words;
}
std::vector<int> MaximumPressures() {  // mbar
  return AppendSteps({-1}, 2300, 100, 3800);
}
std::vector<int> MinimumGasTemperatures() {  // °C
  return AppendSteps({-1}, 10, 5, 70);
}
std::vector<int> MaximumTemperatures() {  // °C
  return AppendSteps({-1}, 70, 5, 115);
}
std::vector<int> AddOnInitialTimes() {  // µs
  return AppendSteps(AppendSteps(AppendSteps({0}, 5000, 250, 10000), 10500, 500, 16000), 17000, 1000, 20000);
}
std::vector<int> AddOnMaximumTimes() {  // µs
  return AppendSteps({0}, 1000, 500, 8000);
}
std::vector<int> AddOnMinimumTimes() {  // µs
  return AppendSteps(AppendSteps(AppendSteps({0}, 25, 25, 250), 300, 50, 800), 1000, 1, 1000);
}
std::vector<int> AddOnSpeeds() {  // rpm
  return AppendSteps(
      AppendSteps(AppendSteps(AppendSteps({0}, 600, 25, 2100), 2200, 300, 2500), 3000, 500, 5000), 6000, 1,
      6000);
}
std::vector<int> CutoffSpeeds() {
  return AppendSteps({0}, 800, 100, 2500);
}
std::vector<int> CutoffTimes() {
  return AppendSteps({}, 2000, 200, 6000);
}
std::vector<int> CutoffDividers() {
  return {1, 2, 3, 4, 5};
}

// "No Limit" or "Without Supervision", then the rest of the table.
ComboBinding Limit(QComboBox* control, WordRef word, std::vector<int> table, int head, bool thousandths) {
  // The head text takes the place of entry 0 (the -1), so the items start at table index 1 and
  // line up with the table one to one.
  ItemList rest = thousandths ? Thousandths(table, 1) : WholeNumbers(table, 1);
  return {.control = control,
          .word = word,
          .codec = UnsupervisedTableCodec(table),
          .items = WithHead(head, std::move(rest))};
}

ComboBinding Table(QComboBox* control, WordRef word, std::vector<int> table, bool thousandths) {
  // Built before `table` is moved into the codec below, so the items still read the whole table.
  ItemList items = thousandths ? Thousandths(table) : WholeNumbers(table);
  return {.control = control, .word = word, .codec = TableCodec(std::move(table)), .items = std::move(items)};
}

constexpr int kWrappedCaptionWidth = 300;

// Puts a caption of two lines at most `widest` wide in place of the one-line caption of `field`.
void WrapCaption(QFormLayout* form, QWidget* field, int widest) {
  // A field whose label is not a QLabel is left as it is.
  auto* oneLine = qobject_cast<QLabel*>(form->labelForField(field));
  int row = -1;
  QFormLayout::ItemRole role{};
  if (!oneLine) return;
  // The row and role are taken before removal so that the new caption lands exactly where the old
  // label was.
  form->getWidgetPosition(oneLine, &row, &role);
  auto* caption = new TwoLineCaption(oneLine->text(), widest, oneLine->parentWidget());
  // The buddy keeps mnemonic and click focus going to the field, as the replaced label did.
  caption->setBuddy(field);
  form->removeWidget(oneLine);
  delete oneLine;
  form->setWidget(row, role, caption);
}

QGroupBox* GroupOf(QFormLayout* form) {
  return qobject_cast<QGroupBox*>(form->parentWidget());
}

void SetEnabled(QWidget* widget, bool enabled) {
  // Only touches the widget when the state changes, since UpdateOptionGroups runs on every timer
  // tick.
  if (widget->isEnabled() != enabled) widget->setEnabled(enabled);
}

}  // namespace

TFConfiguracionAvanzada::TFConfiguracionAvanzada(QWidget* parent)
    : ConfigPage("FConfiguracionAvanzada", N_("Advanced Settings"), kAdvancedPage, parent) {
  // Published before any building, so code reached from the build and from FormCreate can already
  // find the page through the global.
  FConfiguracionAvanzada = this;
  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  AddScrollingBody(layout)->addLayout(columns);
  auto* left = new QVBoxLayout;
  auto* middle = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  columns->addLayout(left);
  columns->addLayout(middle);
  columns->addLayout(right);
  BuildRegimeAndSensitivity(left);
  BuildCyclesAndLimits(middle);
  BuildOptions(right);
  // BindControls needs every control built first. The sensor items are added after FormCreate
  // because FillCombos refills them the same way.
  AddOkCancel(layout);

  BindControls();
  FormCreate();
  CBSensorType->addItems({Text(kStandardSensor), Text(kCustomSensorText)});
}

TFConfiguracionAvanzada::~TFConfiguracionAvanzada() {
  if (FConfiguracionAvanzada == this) FConfiguracionAvanzada = nullptr;
}

void TFConfiguracionAvanzada::BuildRegimeAndSensitivity(QBoxLayout* column) {
  QFormLayout* regime = AddGroup(column, "GBRegimen", N_("Gas Operation Regime"));
  GBRegimen = GroupOf(regime);
  SGRPMMinima = AddCombo(regime, "SGRPMMinima", N_("RPM Minimum"));
  SGRPMMaxima = AddCombo(regime, "SGRPMMaxima", N_("RPM Maximum"));
  CB_CNF2_MAP_MIN = AddCombo(regime, "CB_CNF2_MAP_MIN", N_("MAP Minimum"));
  CB_CNF2_PRAIL_MAX_IN_MAP_MIN =
      AddCombo(regime, "CB_CNF2_PRAIL_MAX_IN_MAP_MIN", N_("Presión Riel Combustible Máximo con Map mínimo"));
  CB_CNF2_TIEMPO_RETORNO_A_GAS_EN_RALENTI =
      AddCombo(regime, "CB_CNF2_TIEMPO_RETORNO_A_GAS_EN_RALENTI", N_("And return to Gas after Idling"));
  RB_PrenderLedDeNaftaCuandoEstamosEnNaftaPorFueraDeRango =
      AddCheck(regime, "RB_PrenderLedDeNaftaCuandoEstamosEnNaftaPorFueraDeRango", N_("Show Petrol in Panel"));
  RB_ApagarPanelSiRPMEsCero =
      AddCheck(regime, "RB_ApagarPanelSiRPMEsCero", N_("Apagar indicador si se detiene el motor."));

  QFormLayout* sensitivity = AddGroup(column, "GBSensibilidad", N_("Pulse detection sensibility ..."));
  SG_CNF_TMIN_ENTRE_PULSOS_RPM = AddCombo(sensitivity, "SG_CNF_TMIN_ENTRE_PULSOS_RPM", N_("..RPM [ms]"));
  SG_CNF_TREPOSO_INYECCION_MINIMO =
      AddCombo(sensitivity, "SG_CNF_TREPOSO_INYECCION_MINIMO", N_("..Injection [ms]"));
  SG_CNF_TNAFTA_INYECCION_MINIMO =
      AddCombo(sensitivity, "SG_CNF_TNAFTA_INYECCION_MINIMO", N_("..Injection Validation [ms]"));

  QFormLayout* more = AddGroup(column, "spSkinGroupBox1", N_("More Options"));
  SG_CNF_TIEMPO_ELECTRO_INYECCION =
      AddCombo(more, "SG_CNF_TIEMPO_ELECTRO_INYECCION",
               N_("After activating the gas valve, turn on the gas injection in .. [s]"));
  // The longest caption of the page takes two lines of its column rather than the width of a small
  // screen.
  WrapCaption(more, SG_CNF_TIEMPO_ELECTRO_INYECCION, kWrappedCaptionWidth);
  SG_SON_DOS_ESTACIONES = AddCombo(more, "SG_SON_DOS_ESTACIONES", N_("Boards Quantity"));
  SGIntegracionCorreccion = AddCombo(more, "SGIntegracionCorreccion", N_("Correction Delay"));
  column->addStretch();
}

void TFConfiguracionAvanzada::BuildCyclesAndLimits(QBoxLayout* column) {
  QFormLayout* cycles = AddGroup(column, "GBCiclosComunes", N_("Number of Overlay Fuel Cycles "));
  SGCiclosCambioAGAS = AddCombo(cycles, "SGCiclosCambioAGAS", N_("Switching to Gas"));
  SGCiclosCambioANafta = AddCombo(cycles, "SGCiclosCambioANafta", N_("Switching to Petrol"));
  SG_CNF_CICLOS_ESCALONAMIENTO = AddCombo(cycles, "SG_CNF_CICLOS_ESCALONAMIENTO", N_("Sequential Stepping"));
  SG_CNF2_VELOCIDAD_CAMBIO_SUSTITUCION =
      AddCombo(cycles, "SG_CNF2_VELOCIDAD_CAMBIO_SUSTITUCION", N_("Conmutation Speed"));

  QFormLayout* limits = AddGroup(column, "GBPresion", N_("Other Limits"));
  SGPresionGasMaxima = AddCombo(limits, "SGPresionGasMaxima", N_("Gas Pressure: Maximum [bar]"));
  SGTemperaturaGasMinima = AddCombo(limits, "SGTemperaturaGasMinima", N_("Gas Temperature: Minimum [°C]"));
  SGTemperaturaGasMaxima = AddCombo(limits, "SGTemperaturaGasMaxima", N_("Gas Temperature: Maximum [°C]"));
  SGTemperaturaAguaMaxima =
      AddCombo(limits, "SGTemperaturaAguaMaxima", N_("Engine Temperature: Maximum [°C]"));

  QFormLayout* addOn = AddGroup(column, "GBPettrolAddOn", N_("Petrol Add On"));
  GBPettrolAddOn = GroupOf(addOn);
  SG_CNF2_APORTE_TIN_INICIAL = AddCombo(addOn, "SG_CNF2_APORTE_TIN_INICIAL", N_("Initial Time [ms]"));
  SG_CNF2_APORTE_TIN_MAXIMO = AddCombo(addOn, "SG_CNF2_APORTE_TIN_MAXIMO", N_("Maximun Time [ms]"));
  SG_CNF2_APORTE_RPM_INICIAL = AddCombo(addOn, "SG_CNF2_APORTE_RPM_INICIAL", N_("Initial RPM [RPM]"));
  SG_CNF2_APORTE_RPM_FINAL = AddCombo(addOn, "SG_CNF2_APORTE_RPM_FINAL", N_("Final RPM [RPM]"));
  SG_CNF2_TAPORTE_NAFTA_MINIMO = AddCombo(addOn, "SG_CNF2_TAPORTE_NAFTA_MINIMO", N_("Minimun Time [ms]"));
  column->addStretch();
}

void TFConfiguracionAvanzada::BuildOptions(QBoxLayout* column) {
  QFormLayout* emulation = AddGroup(column, "GBEmulation", N_("Extra Emulation"));
  GBEmulation = GroupOf(emulation);
  // The read-only read-out is built first and handed to AddSlider, which places it beside the
  // slider.
  GE_CNF2_EMULACION_MAP = new TspSkinGEdit(GBEmulation);
  GE_CNF2_EMULACION_MAP->setObjectName("GE_CNF2_EMULACION_MAP");
  GE_CNF2_EMULACION_MAP->SetReadOnly(true);
  GE_CNF2_EMULACION_MAP->setFocusPolicy(Qt::NoFocus);
  GE_CNF2_EMULACION_MAP->setAlignment(Qt::AlignCenter);
  GE_CNF2_EMULACION_MAP->SetFormato(plat::ffFixed);
  GE_CNF2_EMULACION_MAP->SetPrecision(4);
  GE_CNF2_EMULACION_MAP->SetDigitos(2);
  GE_CNF2_EMULACION_MAP->setMaximumWidth(70);
  SS_CNF2_EMULACION_MAP =
      AddSlider(emulation, "SS_CNF2_EMULACION_MAP", N_("MAP Emulation"), 0, 200, 1, GE_CNF2_EMULACION_MAP);
  RB_QZ48_EMULA_MAP = AddCheck(emulation, "RB_QZ48_EMULA_MAP", N_("En QZ-48, el Cable gris emula MAP"));
  RB_QZ48_EMULA_SONDA =
      AddCheck(emulation, "RB_QZ48_EMULA_SONDA", N_("En QZ-48, el Cable gris emula la Sonda"));
  // Both boxes share one handler, which is told which box was clicked so it can set the other.
  connect(RB_QZ48_EMULA_MAP, &QCheckBox::clicked, this, [this] { GreyWireClicked(RB_QZ48_EMULA_MAP); });
  connect(RB_QZ48_EMULA_SONDA, &QCheckBox::clicked, this, [this] { GreyWireClicked(RB_QZ48_EMULA_SONDA); });

  QFormLayout* level = AddGroup(column, "SGLevelTankSensor", N_("Level Tank Sensor"));
  SGLevelTankSensor = GroupOf(level);
  SBLevelSensorConf = AddButton("SBLevelSensorConf", N_("Level Sensor Configuration"));
  CBSensorType = new QComboBox(this);  // no caption: the group's says it
  CBSensorType->setObjectName("CBSensorType");
  CBSensorType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  plat::ExcludeFromTranslation(CBSensorType);  // its items come from FillCombos
  auto* sensorRow = new QHBoxLayout;
  sensorRow->addWidget(CBSensorType, 1);
  sensorRow->addWidget(SBLevelSensorConf);
  level->addRow(sensorRow);
  // The combo is created after the button, so the tab order is set explicitly to reach the combo
  // first.
  setTabOrder(CBSensorType, SBLevelSensorConf);
  // `activated` fires only on user choice, so refilling the items in FillCombos does not write the
  // threshold words.
  connect(CBSensorType, &QComboBox::activated, this, &TFConfiguracionAvanzada::CBSensorTypeChange);
  connect(SBLevelSensorConf, &QPushButton::clicked, this, &TFConfiguracionAvanzada::SBLevelSensorConfClick);

  QFormLayout* cutoff = AddGroup(column, "spSkinGroupBox2", N_("Cutt Off Injection"));
  spSkinGroupBox2 = GroupOf(cutoff);
  // The cutoff group is built and bound, but it starts hidden.
  spSkinGroupBox2->setVisible(false);
  SG_CNF_CUTOFF_RPM = AddCombo(cutoff, "SG_CNF_CUTOFF_RPM", N_("RPM [rpm]"));
  SG_CNF_CUTOFF_IT = AddCombo(cutoff, "SG_CNF_CUTOFF_IT", N_("Injection Time [ms]"));
  SG_CNF_CUTOFF_DIV = AddCombo(cutoff, "SG_CNF_CUTOFF_DIV", N_("One Injection at every ... rpm pulse"));
  column->addStretch();
}

void TFConfiguracionAvanzada::BindControls() {
  Bind(Limit(SGRPMMinima, CnfWord(kCnfMinimumSpeed), MinimumSpeeds(), kNoLimit, false));
  // Both speed limits use the unsupervised codec, so -1 maps to the "No Limit" head item.
  Bind(Limit(SGRPMMaxima, CnfWord(kCnfMaximumSpeed), MaximumSpeeds(), kNoLimit, false));
  // Searched from entry 0, so a negative word shows "No Limit" and keeps its value.
  Bind({.control = CB_CNF2_MAP_MIN,
        .word = Cnf2Word(kCnf2MapMin),
        .codec = TableCodec(MapMinimums()),
        .items = WithHead(kNoLimit, Thousandths(MapMinimums(), 1))});
  // The custom loader picks the item itself rather than searching the table for an exact match.
  Bind({.control = CB_CNF2_PRAIL_MAX_IN_MAP_MIN,
        .word = Cnf2Word(kCnf2PrailMaxInMapMin),
        .codec = TableCodec(RailPressures()),
        .items = WholeNumbers(RailPressures()),
        .customLoad = [this] { return RailItem(); }});
  Bind({.control = CB_CNF2_TIEMPO_RETORNO_A_GAS_EN_RALENTI,
        .word = Cnf2Word(kCnf2TiempoRetornoAGasEnRalenti),
        .codec = TableCodec(ReturnDelays()),
        .items = WithHead(kRemainInPetrol, WholeNumbers(ReturnDelays(), 1))});
  Bind({.control = RB_PrenderLedDeNaftaCuandoEstamosEnNaftaPorFueraDeRango,
        .word = CnfBits(kCnfOptions, kCnfOptionShowPetrolOutsideRange)});
  Bind({.control = RB_ApagarPanelSiRPMEsCero,
        .word = CnfBits(kCnfOptions, kCnfOptionPanelOffWhenEngineStops)});

  Bind(Table(SG_CNF_TMIN_ENTRE_PULSOS_RPM, CnfWord(kCnfTminEntrePulsosRpm), PulseTimes(), true));
  Bind(Table(SG_CNF_TREPOSO_INYECCION_MINIMO, CnfWord(kCnfTreposoInyeccionMinimo), RestTimes(), true));
  Bind(Table(SG_CNF_TNAFTA_INYECCION_MINIMO, CnfWord(kCnfTnaftaInyeccionMinimo), ValidationTimes(), true));
  Bind(Table(SG_CNF_TIEMPO_ELECTRO_INYECCION, CnfWord(kCnfTiempoElectroInyeccion), ValveDelays(), true));
  // No codec is given, so a single option bit drives this two-item list.
  Bind({.control = SG_SON_DOS_ESTACIONES,
        .word = CnfBits(kCnfOptions, kCnfOptionSecondUnit),
        .items = Numbers(1, 1, 2)});
  Bind(
      {.control = SGIntegracionCorreccion, .word = CnfWord(kCnfCorrectionDelay), .items = Numbers(1, 1, 32)});

  // The overlap-cycle lists show 0 to 10 (or 0 to 15 for stepping), with the index clamped to that
  // range.
  Bind({.control = SGCiclosCambioAGAS,
        .word = CnfWord(kCnfOverlapCyclesToGas),
        .codec = ClampedIndexCodec(0, 1, 0, 10),
        .items = Numbers(0, 1, 10)});
  Bind({.control = SGCiclosCambioANafta,
        .word = CnfWord(kCnfOverlapCyclesToPetrol),
        .codec = ClampedIndexCodec(0, 1, 0, 10),
        .items = Numbers(0, 1, 10)});
  Bind({.control = SG_CNF_CICLOS_ESCALONAMIENTO,
        .word = CnfWord(kCnfCiclosEscalonamiento),
        .codec = ClampedIndexCodec(0, 1, 0, 15),
        .items = Numbers(0, 1, 15)});
  // The items show speeds, while the codec stores the matching SpeedWords entry. For example,
  // choosing item 4 (speed 5) stores 200.
  Bind({.control = SG_CNF2_VELOCIDAD_CAMBIO_SUSTITUCION,
        .word = Cnf2Word(kCnf2VelocidadCambioSustitucion),
        .codec = TableCodec(SpeedWords()),
        .items = WholeNumbers({kSpeeds.begin(), kSpeeds.end()}),
        .customLoad = [this] { return ConmutationSpeedItem(); }});

  Bind(Limit(SGPresionGasMaxima, CnfWord(kCnfMaximumGasPressure), MaximumPressures(), kWithoutSupervision,
             true));
  Bind(Limit(SGTemperaturaGasMinima, CnfWord(kCnfMinimumGasTemperature), MinimumGasTemperatures(),
             kWithoutSupervision, false));
  Bind(Limit(SGTemperaturaGasMaxima, CnfWord(kCnfMaximumGasTemperature), MaximumTemperatures(),
             kWithoutSupervision, false));
  Bind(Limit(SGTemperaturaAguaMaxima, CnfWord(kCnfMaximumEngineTemperature), MaximumTemperatures(),
             kWithoutSupervision, false));

  Bind(Table(SG_CNF2_APORTE_TIN_INICIAL, Cnf2Word(kCnf2AporteTinInicial), AddOnInitialTimes(), true));
  Bind(Table(SG_CNF2_APORTE_TIN_MAXIMO, Cnf2Word(kCnf2AporteTinMaximo), AddOnMaximumTimes(), true));
  Bind(Table(SG_CNF2_APORTE_RPM_INICIAL, Cnf2Word(kCnf2AporteRpmInicial), AddOnSpeeds(), false));
  Bind(Table(SG_CNF2_APORTE_RPM_FINAL, Cnf2Word(kCnf2AporteRpmFinal), AddOnSpeeds(), false));
  Bind(Table(SG_CNF2_TAPORTE_NAFTA_MINIMO, Cnf2Word(kCnf2TaporteNaftaMinimo), AddOnMinimumTimes(), true));

  // The word is the negative of the position; the read-out shows the word.
  Bind(SliderBinding{.control = SS_CNF2_EMULACION_MAP,
                     .customLoad = [this] { return -Session().WorkingCnf2()[kCnf2EmulacionMap]; },
                     .customStore =
                         [](ConfigEdit& edit, int position) {
                           edit.Set(Cnf2Word(kCnf2EmulacionMap), -position);
                           edit.Set(Cnf2Word(kCnf2ReduccionEmuTps1), 0);
                         },
                     .show =
                         [this](int) {
                           GE_CNF2_EMULACION_MAP->SetVariable(Session().WorkingCnf2()[kCnf2EmulacionMap] *
                                                              0.1);
                         }});

  Bind(Table(SG_CNF_CUTOFF_RPM, CnfWord(kCnfCutoffRpm), CutoffSpeeds(), false));
  Bind(Table(SG_CNF_CUTOFF_IT, CnfWord(kCnfCutoffIt), CutoffTimes(), false));
  Bind(Table(SG_CNF_CUTOFF_DIV, CnfWord(kCnfCutoffDiv), CutoffDividers(), false));
}

// --- load

// The gates come from what the connect sequence recorded, before the page is first shown and at every
// load, and again on every tick before the re-read, whose waits let the user click: nothing the ECU
// lacks is ever offered.
void TFConfiguracionAvanzada::showEvent(QShowEvent* event) {
  // Gated before the base show, so the first paint already has the right enabled states and
  // titles.
  UpdateOptionGroups();
  ConfigPage::showEvent(event);
}

void TFConfiguracionAvanzada::Timer1Timer() {
  // The gates are refreshed before the base tick does its work.
  UpdateOptionGroups();
  ConfigPage::Timer1Timer();
}

void TFConfiguracionAvanzada::LoadControls() {
  EcuSession& session = Session();
  UpdateOptionGroups();
  // The two boxes always hold opposite states, taken from one option bit: set means the probe box
  // is checked.
  const bool probe = (session.WorkingCnf()[kCnfOptions] & kCnfOptionGreyWireEmulatesProbe) != 0;
  RB_QZ48_EMULA_MAP->setChecked(!probe);
  RB_QZ48_EMULA_SONDA->setChecked(probe);
  // Firmware without the petrol add-on at the gas limit is not to find it set: cleared and sent, and
  // given back by Cancel like an edit. Where the firmware has it, it is the map editor's option, which
  // this page neither shows nor touches.
  if (!Refilling() && !HasPetrolAddOnAtGasLimit(session.FirmwareVersion()) &&
      (session.WorkingCnf()[kCnfOptions] & kCnfOptionPetrolAddOnAtGasLimit)) {
    // The edit covers only this block. The bit is cleared through ConfigEdit, like a user edit,
    // rather than being written directly.
    ConfigEdit edit(*this);
    edit.Set(CnfBits(kCnfOptions, kCnfOptionPetrolAddOnAtGasLimit), 0);
  }
  UpdateLevelSensorGroup();
}

// The speed whose 1000 / speed is the word; a word that is none of them becomes the next slower
// table speed's word (kept as an edit, not sent by itself), and one out of range speed 1.
int TFConfiguracionAvanzada::ConmutationSpeedItem() {
  EcuSession& session = Session();
  const int word = session.WorkingCnf2()[kCnf2VelocidadCambioSustitucion];
  std::optional<int> repaired;
  int speed = 1;
  // A word of 0, a negative word or a word above 1000 cannot be divided into a speed, so the item
  // falls back to speed 1 with word 1000.
  if (word < 1 || word > 1000)
    repaired = 1000;
  else
    speed = 1000 / word;
  // For example, word 140 gives speed 7 (1000 / 140). The first entry at or above 7 is 8, at item
  // 6, so the word becomes 125. Word 300 gives speed 3, an exact entry, so it is kept even though
  // 1000 / 3 is 333.
  const auto found = std::ranges::find_if(kSpeeds, [speed](int entry) { return entry >= speed; });
  int item = 0;
  // For example, word 40 gives speed 25, which is above every entry, so item 0 is shown and the
  // word becomes 1000.
  if (found == kSpeeds.end()) {
    repaired = 1000;
  } else {
    item = static_cast<int>(found - kSpeeds.begin());
    if (*found != speed) repaired = 1000 / *found;
  }
  // Only a word that really differs is flagged, so a valid word 1000 is not re-marked as an edit.
  if (repaired && *repaired != word) RepairWordFlagged(Cnf2Word(kCnf2VelocidadCambioSustitucion), *repaired);
  return item;
}

// Above the last pressure: the last item.
int TFConfiguracionAvanzada::RailItem() const {
  const std::vector<int> pressures = RailPressures();
  const int word = Session().WorkingCnf2()[kCnf2PrailMaxInMapMin];
  // A word between two entries shows the next higher entry; a word at or below 0 shows the first.
  const auto found = std::ranges::find_if(pressures, [word](int entry) { return entry >= word; });
  return found == pressures.end() ? static_cast<int>(pressures.size()) - 1
                                  : static_cast<int>(found - pressures.begin());
}

void TFConfiguracionAvanzada::FillCombos() {
  {
    // The blocker keeps the clear and re-add from emitting any signal while the list is
    // momentarily empty.
    const QSignalBlocker quiet(CBSensorType);
    CBSensorType->clear();
    CBSensorType->addItems({Text(kStandardSensor), Text(kCustomSensorText)});
  }
  ConfigPage::FillCombos();
  // Reapplied after the base refill, so the "unavailable" titles chosen from the flags are not
  // lost.
  ShowGroupCaptions();
}

// --- groups

void TFConfiguracionAvanzada::UpdateLevelSensorGroup() {
  const EcuSession& session = Session();
  // The live firmware read from the link is used here, not the version recorded in the session.
  const auto liveFirmware = static_cast<std::uint16_t>(WindowLink().GetVidWord(kVidFirmwareVersion));
  // The group is disabled only when link 0 is on line and reports older firmware. Offline, or with
  // no link, the group stays available for editing.
  if (session.LinkState(0) == kLinkStateOnLine && liveFirmware < kFirmwareLevelSensor) {
    SetLevelSensorAvailable(false);
    CBSensorType->setCurrentIndex(0);
    CBSensorType->setEnabled(false);
    return;
  }
  SetLevelSensorAvailable(true);
  // Custom means both threshold words are non-zero; if either is zero the combo shows the standard
  // sensor.
  const bool custom =
      session.WorkingCnf()[kCnfLevelThresholds01] != 0 && session.WorkingCnf()[kCnfLevelThresholds23] != 0;
  CBSensorType->setCurrentIndex(custom ? kCustomSensor : 0);
  CBSensorType->setEnabled(true);
  // The configuration button works only while a custom sensor is selected.
  SBLevelSensorConf->setEnabled(custom);
}

void TFConfiguracionAvanzada::CBSensorTypeChange(int item) {
  if (Loading()) return;
  EcuSession& session = Session();
  std::int16_t thresholds01 = 0;
  std::int16_t thresholds23 = 0;
  if (item == kCustomSensor) {
    // Choosing custom with both words at zero writes the default pairs; otherwise the existing
    // words are kept. Choosing standard writes 0 to both words.
    const bool unset =
        session.WorkingCnf()[kCnfLevelThresholds01] == 0 && session.WorkingCnf()[kCnfLevelThresholds23] == 0;
    thresholds01 = unset ? kDefaultThresholds01 : session.WorkingCnf()[kCnfLevelThresholds01];
    thresholds23 = unset ? kDefaultThresholds23 : session.WorkingCnf()[kCnfLevelThresholds23];
  }
  {
    // The block ends the edit before UpdateLevelSensorGroup reads the working words again.
    ConfigEdit edit(*this);
    edit.Set(CnfWord(kCnfLevelThresholds01), thresholds01);
    edit.Set(CnfWord(kCnfLevelThresholds23), thresholds23);
  }
  UpdateLevelSensorGroup();
}

void TFConfiguracionAvanzada::SBLevelSensorConfClick() {
  if (FLevelSensorConf) FLevelSensorConf->ShowPage();
}

void TFConfiguracionAvanzada::GreyWireClicked(QCheckBox* clicked) {
  // Skipped while loading, because LoadControls checks these boxes itself and must not write the
  // bit back.
  if (Loading()) return;
  QCheckBox* other = clicked == RB_QZ48_EMULA_MAP ? RB_QZ48_EMULA_SONDA : RB_QZ48_EMULA_MAP;
  // Forces the pair to stay exclusive: unchecking one box checks the other.
  other->setChecked(!clicked->isChecked());
  ConfigEdit edit(*this);
  // The bit always follows the probe box, whichever box was clicked.
  edit.Set(CnfBits(kCnfOptions, kCnfOptionGreyWireEmulatesProbe), RB_QZ48_EMULA_SONDA->isChecked() ? 1 : 0);
}

void TFConfiguracionAvanzada::UpdateOptionGroups() {
  const EcuSession& session = Session();
  const std::uint16_t firmware = session.Unit1.LiveFirmwareVersion;
  const std::int32_t platform = session.PlatformNumber();
  // The rail list needs both an IsIdPlatform platform and firmware at or above kFirmwareRailList.
  SetEnabled(CB_CNF2_PRAIL_MAX_IN_MAP_MIN, IsIdPlatform(platform) && firmware >= kFirmwareRailList);
  SetAddOnAvailable(HasAddOnInjection(platform, firmware));

  const bool emulations = HasOtherEmulations(platform, firmware, session.Unit1.LockWord);
  // The grey-wire boxes need the other-emulations gate, grey-wire firmware and one of the three
  // HasGreyWire platforms.
  const bool greyWire = emulations && firmware >= kFirmwareGreyWire && HasGreyWire(platform);
  const bool probe = (session.WorkingCnf()[kCnfOptions] & kCnfOptionGreyWireEmulatesProbe) != 0;
  SetEmulationsAvailable(emulations);
  // While the grey wire emulates the probe there is no MAP emulation to set.
  const bool slider = emulations && !(greyWire && probe);
  SetEnabled(SS_CNF2_EMULACION_MAP, slider);
  SetEnabled(GE_CNF2_EMULACION_MAP, slider);
  SetEnabled(RB_QZ48_EMULA_MAP, greyWire);
  SetEnabled(RB_QZ48_EMULA_SONDA, greyWire);
}

void TFConfiguracionAvanzada::SetAddOnAvailable(bool available) {
  // The optional starts empty, so the first call always applies; later calls return early unless
  // the state changes.
  if (addOnAvailable_ == available) return;
  addOnAvailable_ = available;
  // Only the five add-on lists are disabled; the group box itself stays enabled and shows the
  // "unavailable" title.
  for (QComboBox* list : {SG_CNF2_APORTE_TIN_INICIAL, SG_CNF2_APORTE_TIN_MAXIMO, SG_CNF2_APORTE_RPM_INICIAL,
                          SG_CNF2_APORTE_RPM_FINAL, SG_CNF2_TAPORTE_NAFTA_MINIMO})
    SetEnabled(list, available);
  ShowGroupCaptions();
}

void TFConfiguracionAvanzada::SetEmulationsAvailable(bool available) {
  if (emulationsAvailable_ == available) return;
  emulationsAvailable_ = available;
  ShowGroupCaptions();
}

void TFConfiguracionAvanzada::SetLevelSensorAvailable(bool available) {
  if (levelSensorAvailable_ == available) return;
  levelSensorAvailable_ = available;
  // Here the whole group box is disabled, unlike the add-on group.
  SetEnabled(SGLevelTankSensor, available);
  ShowGroupCaptions();
}

void TFConfiguracionAvanzada::ShowGroupCaptions() {
  // A flag that was never set leaves that group's title as built.
  if (addOnAvailable_)
    GBPettrolAddOn->setTitle(*addOnAvailable_ ? Text(kPetrolAddOn) : Text(kPetrolAddOnUnavailable));
  if (emulationsAvailable_)
    GBEmulation->setTitle(*emulationsAvailable_ ? Text(kOtherEmulations) : Text(kOtherEmulationsUnavailable));
  // The unavailable title is the normal title with a suffix text appended, not a separate text.
  if (levelSensorAvailable_)
    SGLevelTankSensor->setTitle(*levelSensorAvailable_
                                    ? Text(kTankLevelSensor)
                                    : Text(kTankLevelSensor) + Text(kSensorUnavailableSuffix));
}
