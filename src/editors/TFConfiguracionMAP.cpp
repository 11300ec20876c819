/*
 * Sets up a modal sub-page with two combos bound to the custom MAP sensor's range word and
 * idle-reading word. Each combo uses a fixed table of mbar values, listed in bar. The constructor
 * registers the page globally, binds both combos and then calls FormCreate.
 */
#include "editors/TFConfiguracionMAP.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"

TFConfiguracionMAP* FConfiguracionMAP = nullptr;

namespace {

constexpr PageSettings kSubPage{
    .timerMs = 100, .keys = KeyPolicy::ModalSubPage, .modal = true, .okDisabledUntilChange = true};

// mbar
std::vector<int> Ranges() {
  return AppendSteps(AppendSteps(AppendSteps({}, 750, 50, 1200), 1300, 100, 2600), 2800, 200, 6200);
}
std::vector<int> IdleReadings() {
  return AppendSteps({}, 100, 25, 1575);
}

}  // namespace

TFConfiguracionMAP::TFConfiguracionMAP(QWidget* parent)
    : ConfigPage("FConfiguracionMAP", N_("MAP Settings"), kSubPage, parent) {
  FConfiguracionMAP = this;
  auto* layout = new QVBoxLayout(this);
  QFormLayout* form = AddForm(layout);
  SGRange = AddCombo(form, "SGRange", N_("M.A.P. Range [bar]"));
  SG0 = AddCombo(form, "SG0", N_("M.A.P. Reading on Idle [bar]"));
  AddOkCancel(layout);

  Bind({.control = SGRange,
        .word = CnfWord(kCnfMapSensorRange),
        .codec = TableCodec(Ranges()),
        .items = Thousandths(Ranges())});
  Bind({.control = SG0,
        .word = CnfWord(kCnfMapSensorIdle),
        .codec = TableCodec(IdleReadings()),
        .items = Thousandths(IdleReadings())});
  FormCreate();
}

TFConfiguracionMAP::~TFConfiguracionMAP() {
  // Cleared only if it still names this page, so an older instance's destruction leaves a newer
  // one registered.
  if (FConfiguracionMAP == this) FConfiguracionMAP = nullptr;
}
