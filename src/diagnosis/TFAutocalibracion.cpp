/*
 * Builds the wizard window at fixed positions: a banner of four stacked pictures with the
 * instruction caption over them, three range lights of four pictures each, an overall progress
 * bar, a correction gauge and three buttons. A state is shown by making one picture of a stack
 * visible, and the choice is kept in banner_ or Light::shown so it can be read back. On every tick
 * RefreshWizard moves the gauge. If the link is on line and the session is recent enough, it then
 * shows either the running view or the idle outcome; otherwise it darkens the lights and disables
 * the buttons. The buttons send command frames on unit 0.
 */
#include "diagnosis/TFAutocalibracion.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "components/FittedCaption.h"
#include "components/ImageControl.h"
#include "components/LinearGauge.h"
#include "components/PanelPictures.h"
#include "components/SkinColours.h"
#include "link/LiveWords.h"
#include "platform/EventLoop.h"
#include "platform/qt/QtMessageText.h"
#include "platform/qt/ReaderInterfaces.h"
#include "platform/qt/Translation.h"
#include "session/EcuCommands.h"
#include "session/MainWindowAccess.h"

namespace {

constexpr int kTickMs = 50;
constexpr int kPauseBeforeStartMs = 100;
// A session whose firmware version or platform number is below these gets no calibration view:
// RefreshWizard darkens the lights, disables the buttons and clears the caption.
constexpr std::uint32_t kFirstFirmwareWithCalibration = 0x175;
constexpr std::int32_t kFirstPlatformWithCalibration = 9;
// Also the sign that no correction has been shown yet: UpdateCorrectionGauge jumps straight to the
// first reading when the pointer stands exactly here.
constexpr double kGaugeRestPosition = 50;
// Each nonzero reading moves the pointer 5% of the way. For example, pointer 80 and correction 100
// give 0.95 × 80 + 0.05 × 100 = 81.
constexpr double kCorrectionWeight = 0.05;

constexpr int kBannerLeft = 10;
constexpr int kBannerTop = 10;
constexpr int kBannerWidth = 577;
constexpr int kBannerHeight = 77;
constexpr int kLightSize = 32;

// Shows the overall progress after its caption, in the current language.
class CalibrationProgressBar : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;
  // The caption is translated at each call, so a change of language shows at the next repaint.
  // With value 40 the bar reads the caption followed by "40%".
  QString text() const override {
    return plat::Translate(QString::fromUtf8(N_("Total Auto-Calibration Progress  "))) +
           QString::number(value()) + QLatin1Char('%');
  }
};

// The picture starts empty; LoadImages fills it later. Scaled contents stretch it to `place`.
ImageControl* NewPicture(const char* name, QRect place, QWidget* parent) {
  auto* picture = new ImageControl(QString::fromLatin1(name), QImage(), parent);
  picture->setGeometry(place);
  picture->setScaledContents(true);
  return picture;
}

// Vertical centring is always added to the horizontal alignment given.
QLabel* NewLabel(const char* text, QRect place, QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setGeometry(place);
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

}  // namespace

// Each build step needs what the previous ones made, and the buttons start disabled. The timer is
// only created here: FormShow starts it.
TFAutocalibracion::TFAutocalibracion()
    : CalibrationWindowFrame("FAutocalibracion", N_("Autocalibración"), QSize(597, 372)) {
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTickMs);
  connect(Timer1, &QTimer::timeout, this, &TFAutocalibracion::Timer1Timer);
  BuildBanner();
  BuildLights();
  BuildGauge();
  BuildButtons();
  // FormCreate
  plat::TranslateComponent(this);
  LoadImages();
}

TFAutocalibracion::~TFAutocalibracion() = default;

void TFAutocalibracion::BuildBanner() {
  // All four banner pictures share one rectangle; only one of them is visible at a time.
  const QRect place(kBannerLeft, kBannerTop, kBannerWidth, kBannerHeight);
  banner = {NewPicture("imAutoVerde", place, this), NewPicture("imAutoAmarillo", place, this),
            NewPicture("imAutoRojo", place, this), NewPicture("imAutoRojoOff", place, this)};
  for (ImageControl* picture : banner) plat::ReadAsPartOf(picture);  // the text over it speaks
  // A long instruction (or its translation) that would need more lines than the banner has is drawn
  // smaller, so that the whole of it reads.
  LTextStatus = new FittedCaption(QString(), this);
  LTextStatus->setObjectName("LTextStatus");
  // The caption is inset 8 px at the sides and 4 px at top and bottom.
  LTextStatus->setGeometry(place.adjusted(8, 4, -8, -4));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(19);
  font.setBold(true);
  LTextStatus->setFont(font);
  plat::ExcludeFromTranslation(LTextStatus);  // its texts come from the string table
  // LTextStatus must exist before this, since ShowBanner raises it above the pictures.
  ShowBanner(CalibrationBanner::Dark);
}

void TFAutocalibracion::BuildLights() {
  struct Row {
    LightIndex index;
    const char* prefix;
    const char* caption;
  };
  static constexpr Row kRows[] = {{kRpm, "imRPMRange", N_("RPM in Range")},
                                  {kMap, "imMAPRange", N_("MAP in Range")},
                                  {kPetrolTime, "imTINRange", N_("Petrol Injection Time in Range")}};
  static constexpr const char* kColours[] = {"Green", "Yellow", "Red", "RedOff"};
  // A screen reader hears the caption of the light shown, and its colour.
  static constexpr const char* kColourNames[] = {N_("Green"), N_("Yellow"), N_("Red"), N_("Off")};
  // The rows sit 44 px apart, at 110, 154 and 198, which leaves the progress bar room at 254.
  int top = 110;
  for (const Row& row : kRows) {
    const QRect place(200, top, kLightSize, kLightSize);
    // The four pictures share one place. ShowLight shows the one whose index equals the RangeLight
    // value, so the order of kColours must match RangeLight's order.
    for (std::size_t colour = 0; colour < 4; ++colour) {
      const QByteArray name = QByteArray(row.prefix) + kColours[colour];
      ImageControl* light = NewPicture(name.constData(), place, this);
      light->setAccessibleName(QString::fromUtf8(row.caption));
      light->setAccessibleDescription(QString::fromUtf8(kColourNames[colour]));
      // The picture goes to the light named by row.index, not by the row's position in kRows.
      lights_[row.index].images[colour] = light;
    }
    NewLabel(row.caption, QRect(242, top, 340, kLightSize), this);
    // ShowLight works on the pictures just stored, so this must follow the colour loop.
    ShowLight(lights_[row.index], RangeLight::Dark);
    top += 44;
  }
  SGAutoProgress = new CalibrationProgressBar(this);
  SGAutoProgress->setObjectName("SGAutoProgress");
  SGAutoProgress->setRange(0, 100);
  SGAutoProgress->setValue(0);
  SGAutoProgress->setAlignment(Qt::AlignCenter);
  SGAutoProgress->setGeometry(200, 254, 387, 28);
}

void TFAutocalibracion::BuildGauge() {
  NewLabel(N_("Nozzles Size Verification"), QRect(kBannerLeft, 92, 180, 34), this, Qt::AlignHCenter)
      ->setWordWrap(true);
  LGCorreccion = new LinearGauge(this);
  LGCorreccion->setObjectName("LGCorreccion");
  LGCorreccion->setGeometry(kBannerLeft + 10, 128, 48, 180);
  LGCorreccion->SetOrientation(GaugeOrientation::Vertical);
  LGCorreccion->SetRange(-50, 150);
  LGCorreccion->SetShowTickLabels(false);
  LGCorreccion->SetSections({{-25, plat::clRed},
                             {0, plat::clYellow},
                             {100, plat::clLime},
                             {125, plat::clYellow},
                             {150, plat::clRed}});
  LGCorreccion->SetPointerColor(plat::clBlue);
  // The skin is copied once; the gauge keeps these colours.
  const SkinColours skin = CurrentSkinColours();
  LGCorreccion->SetColor(plat::ColorFromQColor(skin.btnFace));
  LGCorreccion->SetTickColor(plat::ColorFromQColor(skin.btnText));
  LGCorreccion->SetPosition(kGaugeRestPosition);
  // The ends of the scale: a large correction means nozzles too small for the engine.
  NewLabel(N_("Too Small"), QRect(kBannerLeft + 64, 128, 120, 18), this);
  NewLabel(N_("Correct"), QRect(kBannerLeft + 64, 209, 120, 18), this);
  NewLabel(N_("Too Large"), QRect(kBannerLeft + 64, 290, 120, 18), this);
}

void TFAutocalibracion::BuildButtons() {
  // Every button sits on the same row at y 326 and is 180 px wide. With autoDefault off, a focused
  // button does not become the default button.
  const auto button = [this](const char* name, const char* caption, int left,
                             void (TFAutocalibracion::*click)()) {
    auto* made = new QPushButton(QString::fromUtf8(caption), this);
    made->setObjectName(name);
    made->setGeometry(left, 326, 180, 32);
    made->setAutoDefault(false);
    connect(made, &QPushButton::clicked, this, click);
    return made;
  };
  SBStartWizard =
      button("SBStartWizard", N_("Start Wizard"), kBannerLeft, &TFAutocalibracion::SBStartWizardClick);
  SBStartMAP = button("SBStartMAP", N_("Start MAP Calibration"), 208, &TFAutocalibracion::SBStartMAPClick);
  SBEndWizard = button("SBEndWizard", N_("End Wizard"), 407, &TFAutocalibracion::SBEndWizardClick);
  // The start and end buttons stay disabled until a tick finds the ECU on line and ready.
  EnableButtons(false, false);
}

// --- lifecycle

// The view starts afresh when the window is shown, not when it becomes active: a click that brings
// the window forward would otherwise find its button disabled between its press and its release,
// and the command the user gave would be lost.
void TFAutocalibracion::FormShow() {
  // The reset comes before the timer starts, so the first tick begins from the rest gauge, a dark
  // banner and disabled buttons.
  ResetView();
  Timer1->start();
}

void TFAutocalibracion::FormActivate() {
  // QTimer::start on a running timer would restart its interval; the check leaves a running timer
  // alone.
  if (!Timer1->isActive()) Timer1->start();
}

void TFAutocalibracion::closeEvent(QCloseEvent* event) {
  // Refused while a calibration is shown as running.
  if (SBEndWizard->isEnabled()) {
    event->ignore();
    return;
  }
  // Stopping the timer keeps a closed window from ticking; FormShow starts it again.
  Timer1->stop();  // FormClose
  event->accept();
}

void TFAutocalibracion::LoadImages() {
  // Without FMain there is no application folder, and every picture stays empty.
  if (!FMain) return;
  const QString folder = QString::fromStdString(FMain->AppDir()) + QStringLiteral("custom/");
  // The table's order; a range lights' picture goes to the MAP, petrol time and RPM lights in turn. The
  // first picture that cannot be loaded ends the loading: it and the later ones stay empty.
  for (const WizardPictureRow& row : kWizardPictureTable) {
    const QString file = folder + QString::fromLatin1(row.file) + QStringLiteral(".png");
    // row.colour indexes the banner pictures and the light pictures alike, so both stacks must
    // keep the same colour order as the table.
    const auto colour = static_cast<std::size_t>(row.colour);
    if (row.spot == WizardPictureSpot::Banner) {
      if (!banner[colour]->loadPicture(file)) return;
      continue;
    }
    for (const LightIndex light : {kMap, kPetrolTime, kRpm})
      if (!lights_[light].images[colour]->loadPicture(file)) return;
  }
}

// --- the tick

void TFAutocalibracion::ResetView() {
  LTextStatus->clear();
  ShowBanner(CalibrationBanner::Dark);
  SGAutoProgress->setValue(0);
  // Both start buttons and the End button stay disabled until the next tick decides.
  EnableButtons(false, false);
  DarkenRangeLights();
  LGCorreccion->SetPosition(kGaugeRestPosition);
}

void TFAutocalibracion::RefreshWizard() {
  UpdateCorrectionGauge();
  // With no FMain there is no session; the check below treats that as not ready.
  const EcuSession* session = FMain ? &FMain->Session : nullptr;
  // The session is tested for null before it is used, and the || stops there, so a missing session
  // is never read.
  if (WindowLink().GetLinkState(0) != kLinkStateOnLine || !session ||
      session->FirmwareVersion() < kFirstFirmwareWithCalibration ||
      session->PlatformNumber() < kFirstPlatformWithCalibration) {
    DarkenRangeLights();
    EnableButtons(false, false);
    LTextStatus->clear();
    return;
  }
  // The step in unit 1's status word alone decides between the running view and the idle one.
  if (IsCalibrationRunning(CalibrationStep(session->Unit1.StatusWord)))
    ShowRunning();
  else
    ShowIdle();
}

void TFAutocalibracion::UpdateCorrectionGauge() {
  // The word is in tenths: a raw value of 735 gives 73.5.
  const double correction = WindowLink().GetVidWord(kVidCorrection) * 0.1;
  // A zero reading means no correction is reported, so the pointer stays where it is.
  if (correction == 0) return;
  const double position = LGCorreccion->Position();
  LGCorreccion->SetPosition(position == kGaugeRestPosition
                                ? correction
                                : (1 - kCorrectionWeight) * position + kCorrectionWeight * correction);
}

void TFAutocalibracion::ShowRunning() {
  reread_.RunningTick();
  // A nonzero step progress shows the green banner; zero shows amber while the step waits.
  const auto progress = static_cast<std::uint16_t>(WindowLink().GetVidWord(kVidCalibrationProgress));
  ShowBanner(StepProgressPercent(progress) != 0 ? CalibrationBanner::Green : CalibrationBanner::Amber);
  SGAutoProgress->setValue(OverallProgressPercent(progress));
  // Only End is enabled, which also makes closeEvent refuse to close the window.
  EnableButtons(false, true);
  // The re-read lets the main timer renew the status word: the step is read again. One that has
  // ended meanwhile keeps the last instruction until the next tick shows the outcome.
  const int step = FMain ? CalibrationStep(FMain->Session.Unit1.StatusWord) : 0;
  // CalibrationStepTextId is dereferenced only for a step that is still running.
  if (IsCalibrationRunning(step))
    LTextStatus->setText(plat::Text(plat::MessageId::runtime(*CalibrationStepTextId(step))));
  UpdateRangeLights();
}

void TFAutocalibracion::ShowIdle() {
  ShowOutcome();
  // The outcome shows while the configuration is read again.
  reread_.IdleTick();
}

void TFAutocalibracion::ShowOutcome() {
  // The start buttons come back and End goes off, so the window may close again.
  EnableButtons(true, false);
  const auto status = static_cast<std::uint16_t>(WindowLink().GetVidWord(kVidCalibrationStatus));
  // The calibration status word is reduced to a result, and that result picks the banner, the
  // progress and the text together.
  const CalibrationOutcomeView outcome = CalibrationOutcome(CalibrationResult(status));
  ShowBanner(outcome.banner);
  SGAutoProgress->setValue(outcome.progress);
  // When the outcome has no text for the wizard, the last instruction is cleared rather than left
  // standing.
  LTextStatus->setText(outcome.textShownByWizard ? plat::Text(plat::MessageId::runtime(outcome.textId))
                                                 : QString());
  DarkenRangeLights();
}

void TFAutocalibracion::UpdateRangeLights() {
  const auto status = static_cast<std::uint16_t>(WindowLink().GetVidWord(kVidCalibrationStatus));
  // Each light's colour comes from its own pair of bits in the same status word.
  ShowLight(lights_[kMap], RangeLightOf(status, kMapRangeBits[0], kMapRangeBits[1]));
  ShowLight(lights_[kPetrolTime], RangeLightOf(status, kPetrolTimeRangeBits[0], kPetrolTimeRangeBits[1]));
  ShowLight(lights_[kRpm], RangeLightOf(status, kRpmRangeBits[0], kRpmRangeBits[1]));
}

// --- showing

void TFAutocalibracion::ShowBanner(CalibrationBanner which) {
  // Kept for ShownBanner, since the visible picture alone is not read back.
  banner_ = which;
  // The picture at the enum's index is shown, so CalibrationBanner's order must match the banner
  // array: green, amber, red, dark.
  for (std::size_t i = 0; i < banner.size(); ++i) banner[i]->setVisible(i == static_cast<std::size_t>(which));
  // Keeps the caption above whichever picture has just been shown.
  LTextStatus->raise();
}

void TFAutocalibracion::ShowLight(Light& light, RangeLight which) {
  // Kept for the light getters, which report `shown` rather than reading the pictures.
  light.shown = which;
  for (std::size_t i = 0; i < light.images.size(); ++i)
    light.images[i]->setVisible(i == static_cast<std::size_t>(which));
}

void TFAutocalibracion::DarkenRangeLights() {
  // Covers all three lights, whatever their index.
  for (Light& light : lights_) ShowLight(light, RangeLight::Dark);
}

void TFAutocalibracion::EnableButtons(bool startButtons, bool endButton) {
  // The two start buttons are always enabled or disabled together.
  SBStartWizard->setEnabled(startButtons);
  SBStartMAP->setEnabled(startButtons);
  SBEndWizard->setEnabled(endButton);
}

// --- the buttons

void TFAutocalibracion::ClearLogsThenStart(const EcuCommandFrame& startFrame) {
  // The logs are cleared on unit 0 before every start, and then comes the pause set by
  // kPauseBeforeStartMs, 100 ms.
  WindowLink().SendEcuFrame(0, ClearEcuLogsFrame(0xFFFF, 20));
  plat::pumpingSleep(plat::Ms(kPauseBeforeStartMs));
  WindowLink().SendEcuFrame(0, startFrame);
}

void TFAutocalibracion::SBStartWizardClick() {
  ClearLogsThenStart(StartCalibrationWizardFrame(150, 3, 50, 0, 2));
}

void TFAutocalibracion::SBStartMAPClick() {
  ClearLogsThenStart(StartMapCalibrationFrame(150, 10));
}

void TFAutocalibracion::SBEndWizardClick() {
  // Only the end frame is sent here. The view changes when a later tick reads the ECU's words.
  WindowLink().SendEcuFrame(0, EndCalibrationWizardFrame());
}
