/*
 * Sets up a modal sub-page of five combos, each bound to one CNF word through a fixed table of
 * allowed values. Four of them are injector timings kept in µs and listed as milliseconds. The
 * fifth is a voltage percentage whose word has a partner, the complement. The complement is
 * written after every store, and both words are read together on every load. The constructor
 * registers the page globally, builds the form and binds each control, then calls FormCreate.
 */
#include "editors/TFConfiguracionInyector.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "editors/InjectorPresets.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"

TFConfiguracionInyector* FConfiguracionInyector = nullptr;

namespace {

// The page is modal with a 100 ms timer, and OK stays disabled until a control changes.
constexpr PageSettings kSubPage{
    .timerMs = 100, .keys = KeyPolicy::ModalSubPage, .modal = true, .okDisabledUntilChange = true};

// µs
std::vector<int> PoweredDelays() {
  std::vector<int> delays = AppendSteps(AppendSteps({200, 500}, 1000, 500, 6000), 7000, 1000, 10000);
  delays.insert(delays.end(), {12000, 15000});
  return delays;
}
std::vector<int> MinimumOnTimes() {
  return AppendSteps(AppendSteps({200, 500, 1000}, 1100, 100, 1600), 1800, 200, 4000);
}
std::vector<int> FullPowerTimes() {
  return AppendSteps(AppendSteps(AppendSteps({}, 1500, 50, 2400), 2500, 100, 3000), 3200, 200, 7000);
}
std::vector<int> MaximumOnTimes() {
  return AppendSteps({}, 20000, 5000, 45000);
}
// % of the applied voltage
std::vector<int> Percentages() {
  return AppendSteps(AppendSteps({}, 16, 1, 40), 42, 2, 50);
}

}  // namespace

TFConfiguracionInyector::TFConfiguracionInyector(QWidget* parent)
    : ConfigPage("FConfiguracionInyector", N_("Injector Custom Settings"), kSubPage, parent) {
  FConfiguracionInyector = this;
  auto* layout = new QVBoxLayout(this);
  QFormLayout* form = AddForm(layout);
  SGDemoraEncendido = AddCombo(form, "SGDemoraEncendido", N_("Injection Powered Delay[ms]"));
  SGTiempoMinimo = AddCombo(form, "SGTiempoMinimo", N_("Minimum On Time[ms]"));
  SGTiempoAPleno = AddCombo(form, "SGTiempoAPleno", N_("100% Power Time [ms]"));
  SGTiempoMaximo = AddCombo(form, "SGTiempoMaximo", N_("Maximum On Time [ms]"));
  SGPorcentajePWM = AddCombo(form, "SGPorcentajePWM", N_("Percentage of applied voltage [%]"));
  AddOkCancel(layout);

  Bind({.control = SGDemoraEncendido,
        .word = CnfWord(kCnfInjectorPoweredDelay),
        .codec = TableCodec(PoweredDelays()),
        .items = Thousandths(PoweredDelays())});
  Bind({.control = SGTiempoMinimo,
        .word = CnfWord(kCnfInjectorMinimumOn),
        .codec = TableCodec(MinimumOnTimes()),
        .items = Thousandths(MinimumOnTimes())});
  Bind({.control = SGTiempoAPleno,
        .word = UnsignedCnfWord(kCnfInjectorFullPower),
        .codec = TableCodec(FullPowerTimes()),
        .items = Thousandths(FullPowerTimes())});
  Bind({.control = SGTiempoMaximo,
        .word = UnsignedCnfWord(kCnfInjectorMaximumOn),
        .codec = TableCodec(MaximumOnTimes()),
        .items = Thousandths(MaximumOnTimes())});
  Bind({.control = SGPorcentajePWM,
        .word = CnfWord(kCnfInjectorVoltagePercent),
        .codec = TableCodec(Percentages()),
        .items = WholeNumbers(Percentages()),
        .afterStore =
            [](ConfigEdit& edit, int item) {
              // Keeps the pair summing to 100: choosing 30 % stores a complement of 70.
              edit.Set(CnfWord(kCnfInjectorVoltageComplement), 100 - Percentages()[item]);
            },
        .customLoad = [this] { return PercentageItem(); }});
  FormCreate();
}

TFConfiguracionInyector::~TFConfiguracionInyector() {
  // Cleared only while it still names this page, so destroying an older instance never blanks a
  // newer one's pointer.
  if (FConfiguracionInyector == this) FConfiguracionInyector = nullptr;
}

// The percentage the pair stands for. A complement below 1 is repaired from the injector type's
// preset first; a pair that sums to 0 or less shows no item.
int TFConfiguracionInyector::PercentageItem() {
  const CnfBlock& cnf = Session().WorkingCnf();
  if (cnf[kCnfInjectorVoltageComplement] < 1) {
    const InjectorPreset& preset = InjectorPresetOf(cnf[kCnfGasInjectorType]);
    // Both words take the preset of the current gas injector type, so the pair is replaced
    // together, never one word alone.
    RepairWord(CnfWord(kCnfInjectorVoltageComplement), preset.voltageComplement);
    RepairWord(CnfWord(kCnfInjectorVoltagePercent), preset.voltagePercent);
  }
  const int percent = cnf[kCnfInjectorVoltagePercent];
  const int sum = percent + cnf[kCnfInjectorVoltageComplement];
  // Guards the division below; -1 leaves the combo without an item.
  if (sum <= 0) return -1;
  // Normalises the pair to a percentage of its sum, truncating: 15 and 35 give 1500 / 50 = 30, and
  // 1 and 2 give 33.
  return TableCodec(Percentages()).ItemOf(percent * 100 / sum);
}
