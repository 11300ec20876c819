/*
 * Builds a window of four cylinder groups, each with one row per petrol pulse and a last row for
 * the gas injection, every row holding a time readout and bar and an angle readout and bar. The
 * constructor stores these controls in Pulses and names them from cylinder and pulse;
 * RefreshAngles later reaches them only through Pulses. The inherited Timer1 is connected here and
 * started by FormActivate. On each tick one word per pulse is read from the link's unit-1 mirror
 * and split into an angle and a time.
 */
#include "diagnosis/TFAngulos.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include "components/ControlNames.h"
#include "components/SkinColours.h"
#include "components/ThermometerBar.h"
#include "components/spSkinGEdit.h"
#include "platform/qt/Translation.h"

// Set by each constructor, so it points at the last window built.
TFAngulos* FAngulos = nullptr;

namespace {

// The bar's colours are taken from the skin once, when it is made.
ThermometerBar* NewBar(QWidget* parent, const QByteArray& name, double end) {
  auto* bar = new ThermometerBar(parent);
  bar->setObjectName(name);
  bar->SetVertical(false);
  bar->SetShowScale(false);
  bar->SetRange(0, end);
  bar->setMinimumSize(120, 14);
  const SkinColours& skin = CurrentSkinColours();
  bar->SetColor(plat::ColorFromQColor(skin.btnFace));
  bar->SetIndicatorBackgroundColor(plat::ColorFromQColor(skin.btnHighlight));
  return bar;
}

}  // namespace

TFAngulos::TFAngulos(QWidget* parent)
    : ReadoutWindow("FAngulos", N_("Tiempos de Inyección y Ángulos"), false, parent) {
  FAngulos = this;
  static constexpr const char* kCylinderCaptions[angles::kCylinders] = {N_("Cylinder 1"), N_("Cylinder 2"),
                                                                        N_("Cylinder 3"), N_("Cylinder 4")};
  auto* layout = new QGridLayout(this);
  for (int cylinder = 0; cylinder < angles::kCylinders; ++cylinder) {
    auto* group = new QGroupBox(kCylinderCaptions[cylinder], this);
    auto* grid = new QGridLayout(group);
    for (int pulse = 0; pulse < angles::kPulses; ++pulse) {
      // The last pulse index is the gas row; the others are petrol pulses. For cylinder 0, pulse 1
      // the stem is "VID2_IN1_P1", giving controls such as GE_VID2_IN1_P1_T. For cylinder 2's gas
      // row it is "VID2_IG3".
      const bool gas = pulse == angles::kPulses - 1;
      const QByteArray stem =
          gas ? "VID2_IG" + QByteArray::number(cylinder + 1)
              : "VID2_IN" + QByteArray::number(cylinder + 1) + "_P" + QByteArray::number(pulse);
      PulseControls& controls = Pulses[std::size_t(cylinder)][std::size_t(pulse)];
      controls.time = NewReadout(group, ("GE_" + stem + "_T").constData());
      controls.timeBar = NewBar(group, "SG_" + stem + "_T", angles::kTimeBarEnd);
      controls.angle = NewReadout(group, ("GE_" + stem + "_A").constData());
      controls.angleBar = NewBar(group, "SG_" + stem + "_A", angles::kAngleBarEnd);
      controls.time->setMinimumWidth(60);
      controls.angle->setMinimumWidth(60);
      // Their columns have no caption: the window's title says what they show.
      NameCaptionless(controls.time, N_("Time"));
      NameCaptionless(controls.angle, N_("Angle"));
      // Only the gas caption goes to translation; "P0", "P1" and so on stay as they are.
      auto* caption = new QLabel(gas ? QStringLiteral(N_("Gas")) : "P" + QString::number(pulse), group);
      if (!gas) plat::ExcludeFromTranslation(caption);
      grid->addWidget(caption, pulse, 0);
      grid->addWidget(controls.time, pulse, 1);
      grid->addWidget(controls.timeBar, pulse, 2);
      grid->addWidget(controls.angle, pulse, 3);
      grid->addWidget(controls.angleBar, pulse, 4);
    }
    // Two groups to a row: cylinders 1 and 2 on top, 3 and 4 below.
    layout->addWidget(group, cylinder / 2, cylinder % 2);
  }
  connect(Timer1, &QTimer::timeout, this, &TFAngulos::Timer1Timer);
  FormCreate();
}

void TFAngulos::FormActivate() {
  Timer1->start();
}

void TFAngulos::Timer1Timer() {
  RefreshAngles();
}

void TFAngulos::RefreshAngles() {
  // One repaint for the whole refresh.
  setUpdatesEnabled(false);
  for (int pulse = 0; pulse < angles::kPulses; ++pulse)
    for (int cylinder = 0; cylinder < angles::kCylinders; ++cylinder) {
      // kAngleWords gives the mirror index that holds this cylinder and pulse.
      const int index = angles::kAngleWords[std::size_t(cylinder)][std::size_t(pulse)];
      const std::int16_t word = WindowLink().GetVid2Word(index);
      const PulseControls& controls = Pulses[std::size_t(cylinder)][std::size_t(pulse)];
      // The angle and the time both come from the same word.
      const int angle = angles::AngleOf(word);
      const double time = angles::TimeOf(word);
      controls.angleBar->SetPosition(angle);
      controls.timeBar->SetPosition(time);
      controls.angle->SetVariable(angle);
      controls.time->SetVariable(time);
    }
  // Turning updates back on lets the whole refresh repaint as one.
  setUpdatesEnabled(true);
}
