/*
 * Builds the basic configuration page as two form groups of combo boxes and check boxes.
 * BindControls binds each one to a CNF or CNF2 word, or to bits of one, with its item list and,
 * where needed, a codec between the stored value and the item index. Some bindings carry hooks.
 * afterStore callbacks write dependent words into the same ConfigEdit: injector presets,
 * gas-sensor scale, MAP range and idle, and zeroed V-engine injectors. An accepts callback can
 * refuse a water sensor, and enabledWhen gates the closed-loop box. ShowOwnWindow opens the
 * sub-pages and merges what they keep into this page's edit record when they close.
 */
#include "editors/TFConfiguracion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "editors/InjectorPresets.h"
#include "editors/TFAjusteMotorEnV.h"
#include "editors/TFConfiguracionInyector.h"
#include "editors/TFConfiguracionMAP.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/PlatformPredicates.h"

// The destructor clears it only while it still names this instance.
TFConfiguracion* FConfiguracion = nullptr;

namespace {

// Unlike the cold page, this page sets restoresCnf2 and keyPreview; its CNF2 controls are the
// nozzle diameter and the closed-loop bit.
constexpr PageSettings kBasicPage{
    .timerMs = 50, .restoresCnf2 = true, .keys = KeyPolicy::PassOn, .keyPreview = true};

// Water-sensor items from this index up need firmware at or above kFirmwareNtc3k; lower items are
// always accepted.
constexpr int kWaterSensorNtc3k = 3;
constexpr std::uint32_t kFirmwareNtc3k = 0x379;
constexpr std::uint32_t kFirmwareClosedLoop = 0x300;
// Fixed texts: the refusal is shown in these words whatever the language.
constexpr const char* kSensorRefusedTitle = "Sensor no admitido";
constexpr const char* kSensorRefusedText =
    "Este tipo de sensor solo puede ser seleccionado cuando se usa una version de firmware 3.79 o "
    "posterior. Actualize el firmware del DOLVEX";

// One row per gas-sensor combo item, indexed by item number: the two words that ApplyGasSensor
// writes for that item.
struct GasSensor {
  std::int16_t pressureScale;  // kCnfGasPressureSensorScale
  std::int16_t temperatureSensor;
};
// ApplyGasSensor ignores any item outside these 14 rows.
constexpr std::array<GasSensor, 14> kGasSensors{{{4000, 0},
                                                 {4000, 1},
                                                 {3500, 0},
                                                 {3500, 1},
                                                 {4000, 0},
                                                 {3500, 0},
                                                 {3000, 0},
                                                 {3000, 1},
                                                 {3000, 2},
                                                 {3500, 2},
                                                 {4000, 2},
                                                 {5000, 2},
                                                 {13430, 2},
                                                 {5000, 1}}};

// The range and idle pressures that ApplyMapSensor writes for items 1 to 6.
struct MapSensor {
  std::int16_t range;  // mbar, kCnfMapSensorRange
  std::int16_t idle;   // mbar, kCnfMapSensorIdle
};
// Row 0, the custom sensor, is never applied.
constexpr std::array<MapSensor, 7> kMapSensors{
    {{1050, 350}, {1050, 350}, {1150, 350}, {2500, 350}, {3000, 350}, {3500, 350}, {4000, 350}}};

// Built fresh on each call. BindControls calls it twice, once for the codec and once for the
// texts, so both get the same values in the same order.
std::vector<int> MinimumTemperatures() {  // °C; entry 0 is "Without Supervision"
  return {-1, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70};
}

std::vector<int> MinimumPressures() {  // mbar; entry 0 is "Without Supervision"
  // The -1 head is followed by the AppendSteps values for start 600, step 100 and end 2500.
  return AppendSteps({-1}, 600, 100, 2500);
}

std::vector<int> NozzleDiameters() {  // µm
  // Stored in micrometres and listed by Thousandths as millimetres, to match the [mm] caption.
  return AppendSteps({}, 1500, 250, 4000);
}

constexpr int kWithoutSupervision = 1031;

// The correction-map strategies: fixed texts, never translated (5 and 6 read the same on purpose;
// their load axes differ).
ItemList MapStrategies() {
  // Returns a function that builds the list rather than the list itself.
  return [] {
    return QStringList{"Disabled",
                       "1 Injection Time vs RPM",
                       "2 MAP vs RPM",
                       "3 MAP vs RPM, Car/Wagon Diesel Engine",
                       "4 MAP vs RPM, Truck Diesel Engine",
                       "5 MAP vs RPM, until 3.2 B",
                       "6 MAP vs RPM, until 3.2 B"};
  };
}

}  // namespace

// Every control is created before BindControls, which needs them all, and FormCreate runs last.
// The MAP button starts hidden until LoadControls reads the stored sensor.
TFConfiguracion::TFConfiguracion(QWidget* parent)
    : ConfigPage("FConfiguracion", N_("Basic Configuration"), kBasicPage, parent) {
  FConfiguracion = this;
  auto* layout = new QVBoxLayout(this);
  QVBoxLayout* body = AddScrollingBody(layout);

  QFormLayout* equipment = AddGroup(body, "GBEquipamiento", N_("Equipment"));
  SGTipoMotor = AddCombo(equipment, "SGTipoMotor", N_("Motor Type"));
  SBConfiguracionInyector = AddButton("SBConfiguracionInyector", N_("Injector Settings"));
  SGTipoInyectorGas =
      AddCombo(equipment, "SGTipoInyectorGas", N_("Gas Injector Type Installed"), SBConfiguracionInyector);
  SGTipoSistemaEncendido = AddCombo(equipment, "SGTipoSistemaEncendido", N_("Ignition System Type"));
  SGSensorPresionYTemperaturaGas =
      AddCombo(equipment, "SGSensorPresionYTemperaturaGas", N_("Gas Pressure and Temperature Sensor"));
  SGSensorTemperaturaAgua = AddCombo(equipment, "SGSensorTemperaturaAgua", N_("Water Temperature Sensor"));
  SGTipoSonda1 = AddCombo(equipment, "SGTipoSonda1", N_("Lambda Probe Type 1"));
  SGTipoSonda2 = AddCombo(equipment, "SGTipoSonda2", N_("Lambda Probe Type 2"));
  SBConfiguracionMAP = AddButton("SBConfiguracionMAP", N_("MAP Settings"));
  SBConfiguracionMAP->setVisible(false);
  SGSensorMAP = AddCombo(equipment, "SGSensorMAP", N_("MAP Sensor Type"), SBConfiguracionMAP);
  CBUsarMAP = AddCheck(equipment, "CBUsarMAP", N_("Enable Strategy Correction MAP"));
  SGUsarMapaCorreccion = AddCombo(equipment, "SGUsarMapaCorreccion", N_("Strategy Mapping Correction "));
  SG_CNF2_DIAMETRO_PICOS = AddCombo(equipment, "SG_CNF2_DIAMETRO_PICOS", N_("Injector Nozzle Diameter [mm]"));

  QFormLayout* operation = AddGroup(body, "GBAjustesDeFuncionamiento", N_("Settings for Operation"));
  SGTiempoInicial = AddCombo(operation, "SGTiempoInicial", N_("Initial time before moving to GAS [s]"));
  SGModoDeCambioAGAS = AddCombo(operation, "SGModoDeCambioAGAS", N_("Change mode to GAS"));
  SGRPMDeCambio = AddCombo(operation, "SGRPMDeCambio", N_("Change regime [RPM]"));
  SGPresionGasMinima = AddCombo(operation, "SGPresionGasMinima", N_("Gas Pressure: Minimum [bar]"));
  SGTemperaturaAguaMinima =
      AddCombo(operation, "SGTemperaturaAguaMinima", N_("Engine Temperature: Minimum [°C]"));
  CB_ConmutarEnLazoCerrado =
      AddCheck(operation, "CB_ConmutarEnLazoCerrado", N_("Wait for Closed Loop Operation ( OBD-II )"));

  AddOkCancel(layout);
  connect(SBConfiguracionInyector, &QPushButton::clicked, this,
          &TFConfiguracion::SBConfiguracionInyectorClick);
  connect(SBConfiguracionMAP, &QPushButton::clicked, this, &TFConfiguracion::SBConfiguracionMAPClick);
  BindControls();
  FormCreate();
}

TFConfiguracion::~TFConfiguracion() {
  if (FConfiguracion == this) FConfiguracion = nullptr;
}

void TFConfiguracion::BindControls() {
  // After the store, ApplyEngineType either zeroes the V-engine injector words in the same edit or
  // shows the V-engine page.
  Bind({.control = SGTipoMotor,
        .word = CnfWord(kCnfEngineType),
        .items = StringIds(4240, 4241),
        .afterStore = [this](ConfigEdit& edit, int item) { ApplyEngineType(edit, item); }});
  // Item 0 shows the injector settings button; items 1 and up copy a preset's six injector words.
  Bind({.control = SGTipoInyectorGas,
        .word = CnfWord(kCnfGasInjectorType),
        .items = StringIds(4176, 4184),
        .afterStore = [this](ConfigEdit& edit, int item) { ApplyInjectorType(edit, item); }});
  Bind({.control = SGTipoSistemaEncendido,
        .word = CnfWord(kCnfIgnitionSystem),
        .items = StringIds(4096, 4103)});
  Bind({.control = SGSensorPresionYTemperaturaGas,
        .word = CnfWord(kCnfGasSensorModel),
        .items = StringIds(4224, 4237),
        .afterStore = [this](ConfigEdit& edit, int item) { ApplyGasSensor(edit, item); }});
  // AcceptWaterSensor can refuse an item, with a warning, instead of letting it be stored.
  Bind({.control = SGSensorTemperaturaAgua,
        .word = CnfWord(kCnfWaterTemperatureSensor),
        .items = StringIds(4256, 4259),
        .accepts = [this](int item) { return AcceptWaterSensor(item); }});
  // Both probes share one item list, but each stores to its own word.
  Bind({.control = SGTipoSonda1, .word = CnfWord(kCnfLambda1Type), .items = StringIds(4128, 4136)});
  Bind({.control = SGTipoSonda2, .word = CnfWord(kCnfLambda2Type), .items = StringIds(4128, 4136)});
  Bind({.control = SGSensorMAP,
        .word = CnfWord(kCnfMapSensor),
        .items = StringIds(4352, 4358),
        .afterStore = [this](ConfigEdit& edit, int item) { ApplyMapSensor(edit, item); }});
  Bind({.control = SGUsarMapaCorreccion, .word = CnfWord(kCnfMapType), .items = MapStrategies()});
  // TableCodec maps a stored value to its index in NozzleDiameters; for example, 1750 µm is index
  // 1 and reads as 1.75 mm.
  Bind({.control = SG_CNF2_DIAMETRO_PICOS,
        .word = Cnf2Word(kCnf2DiametroPicos),
        .codec = TableCodec(NozzleDiameters()),
        .items = Thousandths(NozzleDiameters())});
  // The items run 20, 25, ... 240 s, and the codec repeats that start, step and range, so item 3
  // is 35 s.
  Bind({.control = SGTiempoInicial,
        .word = CnfWord(kCnfChangeOverDelay),
        .codec = ClampedIndexCodec(20, 5, 20, 240),
        .items = Numbers(20, 5, 240)});
  Bind({.control = SGModoDeCambioAGAS, .word = CnfWord(kCnfChangeOverMode), .items = StringIds(4112, 4115)});
  // The same scheme in RPM: 500, 600, ... 3500, with item 0 being 500.
  Bind({.control = SGRPMDeCambio,
        .word = CnfWord(kCnfChangeOverSpeed),
        .codec = ClampedIndexCodec(500, 100, 500, 3500),
        .items = Numbers(500, 100, 3500)});
  // UnsupervisedTableCodec pairs with the WithHead list: the head item answers to the table's -1,
  // and the remaining items to the pressures, listed through Thousandths.
  Bind({.control = SGPresionGasMinima,
        .word = CnfWord(kCnfMinimumGasPressure),
        .codec = UnsupervisedTableCodec(MinimumPressures()),
        .items = WithHead(kWithoutSupervision, Thousandths(MinimumPressures(), 1))});
  // Temperatures use the same pairing, listed as whole °C.
  Bind({.control = SGTemperaturaAguaMinima,
        .word = CnfWord(kCnfMinimumEngineTemperature),
        .codec = UnsupervisedTableCodec(MinimumTemperatures()),
        .items = WithHead(kWithoutSupervision, WholeNumbers(MinimumTemperatures(), 1))});
  // The check box is bound to one option bit of kCnfOptions, not to the whole word.
  Bind({.control = CBUsarMAP, .word = CnfBits(kCnfOptions, kCnfOptionMapStrategy)});
  // enabledWhen gates the box on ClosedLoopAvailable; the bit lives in the CNF2 OBD options word.
  Bind({.control = CB_ConmutarEnLazoCerrado,
        .word = Cnf2Bits(kCnf2ObdOptions, kCnf2ClosedLoopChangeOver),
        .enabledWhen = [this] { return ClosedLoopAvailable(); }});
}

// Same rule as ApplyInjectorType and ApplyMapSensor: a settings button shows only while its
// combo's stored item is 0, read here from the working configuration.
void TFConfiguracion::LoadControls() {
  SBConfiguracionInyector->setVisible(Session().WorkingCnf()[kCnfGasInjectorType] == 0);
  SBConfiguracionMAP->setVisible(Session().WorkingCnf()[kCnfMapSensor] == 0);
}

bool TFConfiguracion::ClosedLoopAvailable() const {
  // True only when the firmware is at least kFirmwareClosedLoop and the platform passes
  // IsObdPlatform.
  return Session().FirmwareVersion() >= kFirmwareClosedLoop && IsObdPlatform(Session().PlatformNumber());
}

bool TFConfiguracion::AcceptWaterSensor(int item) {
  // Items below kWaterSensorNtc3k pass whatever the firmware. From that index up, older firmware
  // gets the fixed-text warning and the item is refused.
  if (item < kWaterSensorNtc3k || Session().FirmwareVersion() >= kFirmwareNtc3k) return true;
  FMain->MessageDialog(kSensorRefusedText, kSensorRefusedTitle, MessageKind::Warning, MbOk);
  return false;
}

// Item 0 hides the V-engine page if one exists and zeroes kCnfVEngineInjectors consecutive words
// starting at kCnfVEngineInjector1. Item 1 opens the page through ShowOwnWindow, so its edits
// return here. Other items do nothing.
void TFConfiguracion::ApplyEngineType(ConfigEdit& edit, int item) {
  if (item == 0) {
    if (FAjusteMotorEnV) FAjusteMotorEnV->HideByProgram();
    for (int k = 0; k < kCnfVEngineInjectors; ++k) edit.Set(CnfWord(kCnfVEngineInjector1 + k), 0);
  } else if (item == 1 && FAjusteMotorEnV) {
    ShowOwnWindow(*FAjusteMotorEnV);
  }
}

// Item 0 and items past the preset table change only the button's visibility. For example, item 2
// copies kInjectorPresets[2] into the six injector words of the caller's ConfigEdit.
void TFConfiguracion::ApplyInjectorType(ConfigEdit& edit, int item) {
  SBConfiguracionInyector->setVisible(item == 0);
  if (item < 1 || item >= static_cast<int>(kInjectorPresets.size())) return;
  const InjectorPreset& preset = kInjectorPresets[item];
  edit.Set(CnfWord(kCnfInjectorPoweredDelay), preset.poweredDelay);
  edit.Set(CnfWord(kCnfInjectorMinimumOn), preset.minimumOn);
  edit.Set(CnfWord(kCnfInjectorFullPower), preset.fullPower);
  edit.Set(CnfWord(kCnfInjectorMaximumOn), preset.maximumOn);
  edit.Set(CnfWord(kCnfInjectorVoltagePercent), preset.voltagePercent);
  edit.Set(CnfWord(kCnfInjectorVoltageComplement), preset.voltageComplement);
}

void TFConfiguracion::ApplyGasSensor(ConfigEdit& edit, int item) {
  // An item outside the table writes nothing; otherwise the row's scale and temperature-sensor
  // words are written.
  if (item < 0 || item >= static_cast<int>(kGasSensors.size())) return;
  edit.Set(CnfWord(kCnfGasPressureSensorScale), kGasSensors[item].pressureScale);
  edit.Set(CnfWord(kCnfGasTemperatureSensor), kGasSensors[item].temperatureSensor);
}

// Item 0 only shows the MAP button; items 1 to 6 copy range and idle from their row, and row 0 is
// never read.
void TFConfiguracion::ApplyMapSensor(ConfigEdit& edit, int item) {
  SBConfiguracionMAP->setVisible(item == 0);
  if (item < 1 || item >= static_cast<int>(kMapSensors.size())) return;
  edit.Set(CnfWord(kCnfMapSensorRange), kMapSensors[item].range);
  edit.Set(CnfWord(kCnfMapSensorIdle), kMapSensors[item].idle);
}

void TFConfiguracion::OpenSubPage(ConfigPage* page) {
  // A null pointer, meaning the sub-page does not exist, is ignored.
  if (page) ShowOwnWindow(*page);
}

// Its words are this page's too: what it keeps, this page's Cancel gives back with the rest, so that
// Cancel leaves every word as it was when this page opened.
void TFConfiguracion::ShowOwnWindow(ConfigPage& page) {
  // The Closed hook is attached only when the page is hidden, so showing an already open page adds
  // no second connection.
  if (!page.isVisible()) {
    connect(
        &page, &ConfigPage::Closed, this,
        [this, &page, opening = Openings()](CloseReason reason) {
          if (!isVisible() || Openings() != opening) return;  // this page closed meanwhile
          // A child closed with Cancel has given back its own edits. Any other close merges them
          // into this page's record before FormReturn.
          if (reason != CloseReason::Cancel) TakeEditsOf(page);
          FormReturn();
        },
        Qt::SingleShotConnection);
  }
  page.ShowPage();
}

void TFConfiguracion::SBConfiguracionInyectorClick() {
  OpenSubPage(FConfiguracionInyector);
}

void TFConfiguracion::SBConfiguracionMAPClick() {
  OpenSubPage(FConfiguracionMAP);
}
