/*
 * Edits one additional injection time shared by the chosen injectors of a V engine, one CNF word
 * per injector, where a non-zero word marks the injector as chosen. LoadControls ticks a box for
 * each non-zero word and shows the largest of them as the common value. A box click or a step
 * button reads the session's words, writes through a ConfigEdit, and sets all chosen injectors to
 * one common value. The panel is disabled unless the engine-type word is 1, and any click during a
 * connect writes nothing and reloads the controls instead.
 */
#include "editors/TFAjusteMotorEnV.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "components/spSkinGEdit.h"
#include "session/ConfigItems.h"

TFAjusteMotorEnV* FAjusteMotorEnV = nullptr;

namespace {

constexpr PageSettings kVEnginePage{.keys = KeyPolicy::OkCancel, .translated = false};

// One button press moves the common value by 100 µs, the 0.1 ms that the buttons name.
constexpr int kStepMicroseconds = 100;
constexpr int kHighestBeforeStep = 5000;  // a step is taken only from below this (or above its negative)
constexpr int kVEngine = 1;

}  // namespace

TFAjusteMotorEnV::TFAjusteMotorEnV(QWidget* parent)
    : ConfigPage("FAjusteMotorEnV", "Ajustes Adicional para Motores en V", kVEnginePage, parent) {
  FAjusteMotorEnV = this;
  auto* layout = new QVBoxLayout(this);
  PanelCorreccionAdicional = new QGroupBox("Additional correction of injection time. ( V engine )", this);
  PanelCorreccionAdicional->setObjectName("PanelCorreccionAdicional");
  layout->addWidget(PanelCorreccionAdicional);
  auto* panel = new QVBoxLayout(PanelCorreccionAdicional);
  auto* boxes = new QGridLayout;
  panel->addLayout(boxes);
  for (int k = 0; k < 8; ++k) {
    auto* box = new QCheckBox(QString("Injector %1").arg(k + 1), PanelCorreccionAdicional);
    box->setObjectName(QString("RBIG%1").arg(k + 1));
    connect(box, &QCheckBox::clicked, this, [this, k] {
      if (!Loading()) SyncInjectorWords(k);
    });
    boxes->addWidget(box, k % 4, k / 4);  // injectors 1-4 on the left bank, 5-8 on the right
    InjectorBoxes[k] = box;
  }

  auto* steps = new QHBoxLayout;
  panel->addLayout(steps);
  spSkinButton7 = AddButton("spSkinButton7", "- 0.1 mS");
  GEADICIONAL = new TspSkinGEdit(PanelCorreccionAdicional);
  GEADICIONAL->setObjectName("GEADICIONAL");
  GEADICIONAL->SetReadOnly(true);
  GEADICIONAL->setFocusPolicy(Qt::NoFocus);
  GEADICIONAL->setAlignment(Qt::AlignCenter);
  GEADICIONAL->SetFormato(plat::ffFixed);
  GEADICIONAL->SetPrecision(4);
  GEADICIONAL->SetDigitos(2);
  QFont font = GEADICIONAL->font();
  font.setPointSize(11);
  GEADICIONAL->setFont(font);
  GEADICIONAL->SetVariable(0.0);
  spSkinButton8 = AddButton("spSkinButton8", "+ 0.1 mS");
  steps->addWidget(spSkinButton7);
  steps->addWidget(GEADICIONAL);
  steps->addWidget(spSkinButton8);
  connect(spSkinButton7, &QPushButton::clicked, this, &TFAjusteMotorEnV::LowerCorrection);
  connect(spSkinButton8, &QPushButton::clicked, this, &TFAjusteMotorEnV::RaiseCorrection);

  AddOkCancel(layout);
  FormCreate();
}

TFAjusteMotorEnV::~TFAjusteMotorEnV() {
  // The global is cleared only while it still points at this page, so a later page that has
  // already replaced it keeps its pointer.
  if (FAjusteMotorEnV == this) FAjusteMotorEnV = nullptr;
}

int TFAjusteMotorEnV::InjectorWord(int k) const {
  return Session().WorkingCnf()[kCnfVEngineInjector1 + k];
}

// Shows trunc(v / 10) hundredths of a millisecond.
void TFAjusteMotorEnV::ShowCommonValue(int microseconds) {
  GEADICIONAL->SetVariable((microseconds / 10) * 0.01);
}

void TFAjusteMotorEnV::LoadControls() {
  // Any other engine type disables the panel and returns without touching the boxes or the
  // read-out.
  if (Session().WorkingCnf()[kCnfEngineType] != kVEngine) {
    PanelCorreccionAdicional->setEnabled(false);
    return;
  }
  PanelCorreccionAdicional->setEnabled(true);
  std::optional<int> common;
  for (int k = 0; k < 8; ++k) {
    const int word = InjectorWord(k);
    InjectorBoxes[k]->setChecked(word != 0);
    // The common value is the largest non-zero word, so words 300, 0 and 450 give 450, which is
    // shown as 0.45 ms.
    if (word != 0) common = std::max(common.value_or(word), word);
  }
  // With no chosen injector the read-out shows 0.
  ShowCommonValue(common.value_or(0));
}

bool TFAjusteMotorEnV::DropsClick() {
  if (!Session().IsConnecting()) return false;
  ReloadControls();
  return true;
}

void TFAjusteMotorEnV::SyncInjectorWords(int clicked) {
  if (DropsClick()) return;
  // The box clicked says what the user chose for its injector; the others are chosen as the session
  // holds them, whatever their boxes show.
  const auto chosen = [&](int k) {
    return k == clicked ? InjectorBoxes[k]->isChecked() : InjectorWord(k) != 0;
  };
  ConfigEdit edit(*this);
  std::optional<int> common;
  for (int k = 0; k < 8; ++k) {
    const WordRef word = CnfWord(kCnfVEngineInjector1 + k);
    if (chosen(k)) {
      if (InjectorWord(k) == 0) edit.Set(word, 1);  // a newly chosen injector starts at 1
      common = std::max(common.value_or(InjectorWord(k)), InjectorWord(k));
    } else if (InjectorWord(k) != 0) {
      edit.Set(word, 0);
    }
  }
  // With nothing chosen, every non-zero word has just been set to 0 and no common value remains to
  // spread.
  if (!common) return;
  for (int k = 0; k < 8; ++k)
    if (InjectorWord(k) != 0) edit.Set(CnfWord(kCnfVEngineInjector1 + k), *common);
}

void TFAjusteMotorEnV::RaiseCorrection() {
  StepCorrection(kStepMicroseconds);
}

void TFAjusteMotorEnV::LowerCorrection() {
  StepCorrection(-kStepMicroseconds);
}

// The chosen injectors are those whose words the session holds non-zero: a step never writes what a
// box shows of another configuration.
void TFAjusteMotorEnV::StepCorrection(int step) {
  if (DropsClick()) return;
  ConfigEdit edit(*this);
  std::optional<int> common;
  for (int k = 0; k < 8; ++k)
    if (InjectorWord(k) != 0) common = std::max(common.value_or(InjectorWord(k)), InjectorWord(k));
  if (!common) {
    // No injector is chosen, so the read-out is reset and no word is written.
    ShowCommonValue(0);
    return;
  }
  int value = *common;
  // The limit is checked before the step, so it can be passed once: 4950 becomes 5050 and a
  // further press keeps 5050. Likewise, -4950 becomes -5050 on a minus press.
  if (step > 0 && value < kHighestBeforeStep) value += step;
  if (step < 0 && value > -kHighestBeforeStep) value += step;
  ShowCommonValue(value);
  for (int k = 0; k < 8; ++k)
    if (InjectorWord(k) != 0) edit.Set(CnfWord(kCnfVEngineInjector1 + k), value);
}
