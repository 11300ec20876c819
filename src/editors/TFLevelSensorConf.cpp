/*
 * Builds a grid of five level labels on its even rows, with four sliders on the odd rows between
 * them. Each slider is paired with a read-only box that shows its value in tenths. Every slider is
 * bound to one byte of the two threshold words. Its load, its enabled state and its read-out all
 * depend on Usable, so an unusable sensor shows zeros, disabled sliders and empty boxes.
 */
#include "editors/TFLevelSensorConf.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "components/ControlNames.h"
#include "components/spSkinGEdit.h"
#include "link/LiveWords.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/LiveState.h"
#include "session/MainWindowAccess.h"

TFLevelSensorConf* FLevelSensorConf = nullptr;

namespace {

constexpr PageSettings kLevelDialog{.keys = KeyPolicy::PassOn};

constexpr int kHighestThreshold = 120;  // tenths
constexpr std::uint16_t kFirmwareLevelSensor = 0x132;

// Threshold n: CNF 75 low and high byte, then CNF 76 low and high byte.
WordRef ThresholdWord(int threshold) {
  // Two thresholds share each word: threshold 0 is the low byte of kCnfLevelThresholds01 and 1 its
  // high byte, while 2 and 3 are the low and high byte of the word after it.
  return CnfBits(kCnfLevelThresholds01 + threshold / 2, threshold % 2 == 0 ? 0x00FF : 0xFF00);
}

}  // namespace

TFLevelSensorConf::TFLevelSensorConf(QWidget* parent)
    : ConfigPage("FLevelSensorConf", N_("Sensor Level Setting"), kLevelDialog, parent) {
  FLevelSensorConf = this;
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  // Each slider lies between the two levels it separates.
  const std::array<const char*, 5> levels{N_("Reserve"), N_("1/4"), N_("1/2"), N_("3/4"), N_("Full")};
  for (int row = 0; row < static_cast<int>(levels.size()); ++row) {
    auto* label = new QLabel(levels[row], this);
    label->setObjectName(QString("LBLevel%1").arg(row));
    grid->addWidget(label, 2 * row, 0);
  }
  for (int n = 0; n < 4; ++n) {
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QString("SS_LEVEL_%1").arg(n));
    // Positions run from 0 to 120 tenths, so the read-out spans 0.0 to 12.0.
    slider->setRange(0, kHighestThreshold);
    slider->setMinimumWidth(240);
    auto* readOut = new TspSkinGEdit(this);
    readOut->setObjectName(QString("GE_LEVEL_%1").arg(n));
    readOut->SetReadOnly(true);
    readOut->setFocusPolicy(Qt::NoFocus);
    readOut->setAlignment(Qt::AlignCenter);
    readOut->SetFormato(plat::ffFixed);
    readOut->SetPrecision(4);
    readOut->SetDigitos(2);
    readOut->setMaximumWidth(70);
    readOut->setEnabled(false);
    NameCaptionless(readOut, N_("Threshold"));  // the slider beside it is named after its two levels
    grid->addWidget(slider, 2 * n + 1, 1);
    grid->addWidget(readOut, 2 * n + 1, 2);
    SS_LEVEL[n] = slider;
    GE_LEVEL[n] = readOut;
  }
  AddOkCancel(layout);

  for (int n = 0; n < 4; ++n) {
    const WordRef word = ThresholdWord(n);
    Bind(SliderBinding{.control = SS_LEVEL[n],
                       .word = word,
                       .customLoad = [this, word] { return Usable() ? ReadPart(Session(), word) : 0; },
                       .show = [this, n](int position) { ShowThreshold(n, position); },
                       .enabledWhen = [this] { return Usable(); }});
  }
  FormCreate();
}

TFLevelSensorConf::~TFLevelSensorConf() {
  if (FLevelSensorConf == this) FLevelSensorConf = nullptr;
}

bool TFLevelSensorConf::Usable() const {
  const EcuSession& session = Session();
  // Either word at zero disables the dialog, whatever the link state.
  if (session.WorkingCnf()[kCnfLevelThresholds01] == 0 || session.WorkingCnf()[kCnfLevelThresholds23] == 0)
    return false;
  // Off line nothing more is checked; on line the firmware word must be at least
  // kFirmwareLevelSensor, read unsigned so a high-bit version never compares as negative.
  if (session.LinkState(0) != kLinkStateOnLine) return true;
  return static_cast<std::uint16_t>(WindowLink().GetVidWord(kVidFirmwareVersion)) >= kFirmwareLevelSensor;
}

void TFLevelSensorConf::ShowThreshold(int threshold, int position) {
  // A disabled slider leaves its box empty; an enabled one at position 75 reads 7.5.
  if (SS_LEVEL[threshold]->isEnabled())
    GE_LEVEL[threshold]->SetVariable(position * 0.1);
  else
    GE_LEVEL[threshold]->SetVariable(u"");
}
