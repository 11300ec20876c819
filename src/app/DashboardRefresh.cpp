// The dashboard's refresh from the live words and its blanking while no ECU is on line.
#include <QLabel>

#include "app/CanvasLock.h"
#include "app/Dashboard.h"
#include "app/DashboardControls.h"
#include "components/AngularGauge.h"
#include "components/GVumetro.h"
#include "components/ImageControl.h"
#include "components/ShadowLabel.h"
#include "components/ThermometerBar.h"
#include "link/LiveWords.h"
#include "platform/MessageText.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/EcuSession.h"
#include "session/PlatformPredicates.h"

using namespace dash;

namespace {

// The add-on caption is compared against this text to tell whether the ID platforms' caption is
// on, so the same constant both sets it and detects it.
const char* const kSubstitutionCaption = "Sustitucion [%]";

// Chooses between two texts of the program's message table by the fuel state; the same text
// becomes both the gas lamp's caption and its description.
QString MessageText(bool gas) {
  return QString::fromStdString(gas ? LoadMessageText(1038) : LoadMessageText(1037));
}

}  // namespace

// Unit 1's and unit 2's words come from the session, where the main timer copied them this tick.
void Dashboard::RefreshDashboard() {
  // Copied before the connecting check, so the options word is current even on ticks that draw
  // nothing; ClearDashboard copies it the same way.
  Cnf19Copy = std::uint16_t(session_.WorkingCnf()[kCnfOptions]);
  if (session_.IsConnecting()) return;
  // Held further up (a language switch): this tick keeps the picture as it is.
  const CanvasHold hold = CanvasHold::Try(canvasLock_);
  // A failed Try means another holder has the canvas; nothing is drawn and the next tick tries
  // again.
  if (!hold) return;
  const EcuUnit1State& unit1 = session_.Unit1;
  const EcuUnit2State& unit2 = session_.Unit2;

  // Fuel lamp.
  const int fuelMode = FuelMode(unit1.StatusWord);
  const bool onGas = fuelMode == kFuelModeGas;
  // Exactly one of the green and red lamps is shown, and the off image that ClearDashboard puts up
  // is hidden.
  SetShown(host_.images[PanelImage::imLedGasVerde], onGas);
  SetShown(host_.images[PanelImage::imLedGasRojo], !onGas);
  SetShown(host_.images[PanelImage::imLedGasRojoOff], false);
  iLedGas->SetCaption(MessageText(onGas));
  Describe(iLedGas, MessageText(onGas));

  injectors_->Refresh();

  // Temperatures, engine speed, pressures.
  ShowInteger(GETMPGAS2, link_->GetVidWord(kVidGasTemperature));
  SGTMPGAS2->SetPosition(link_->GetVidWord(kVidGasTemperature));
  ShowInteger(GETMPRED2, link_->GetVidWord(kVidReducerTemperature));
  SGTMPRED2->SetPosition(link_->GetVidWord(kVidReducerTemperature));
  const std::int16_t speed = link_->GetVidWord(kVidEngineSpeed);
  ShowInteger(GERPM2, speed);
  // The gauge reads in thousands of revolutions, so a word of 2500 sets it to 2.5.
  AGRPM->SetPosition(speed * 0.001);
  // The word is in thousandths, so 1250 gives 1.25 on both the bar and the readout.
  const double gasPressure = link_->GetVidWord(kVidGasPressure) * 0.001;
  SGPRSGAS2->SetPosition(gasPressure);
  ShowReal(GEPRSGAS2, gasPressure);
  if (Cnf19Copy & kCnfOptionMapStrategy) {
    // The manifold bar, readout and label are switched together, and only when their visibility
    // must change, so a steady tick makes no setVisible calls.
    if (!IsShown(SGPRSMAP)) {
      SGPRSMAP->setVisible(true);
      GEPRSMAP->setVisible(true);
      LBAR->setVisible(true);
    }
    const double manifold = link_->GetVidWord(kVidManifoldPressure) * 0.001;
    SGPRSMAP->SetPosition(manifold);
    ShowReal(GEPRSMAP, manifold);
  } else if (IsShown(SGPRSMAP)) {
    SGPRSMAP->setVisible(false);
    GEPRSMAP->setVisible(false);
    LBAR->setVisible(false);
  }

  // Layout runs first because ShowLambdaValue reads the shown type that layout stores.
  LayOutLambdaForRefresh(1);
  LayOutLambdaForRefresh(2);
  ShowLambdaValue(1);
  ShowLambdaValue(2);

  // Average injection times.
  const double gasTime = (link_ ? link_->GetAverageGasTime() : 0) * 0.001;
  ShowReal(GETIG, gasTime);
  SGTIG->SetPosition(gasTime);
  // With a reference set, the reference petrol time is read as unsigned, so a word of 40000 shows
  // 40.0 rather than a negative time.
  const double petrolTime = session_.WorkingCnf2()[kCnf2Reference] == 0
                                ? (link_ ? link_->GetAveragePetrolTime() : 0) * 0.001
                                : std::uint16_t(link_->GetVid2Word(kVid2ReferencePetrolTime)) * 0.001;
  ShowReal(GETIN, petrolTime);
  SGTIN->SetPosition(petrolTime);

  // Add-on row: substitution on the ID platforms, add-on time where the ECU has it.
  if (IsIdPlatform(session_.PlatformNumber())) {
    // The text is only set when it differs, which avoids a relabel on every tick.
    if (LSGTINADDON->text() != kSubstitutionCaption) LSGTINADDON->setText(kSubstitutionCaption);
    // The word is in tenths: 850 shows 85.0 %, and the bar goes to 85.0 × 30 × 0.01 = 25.5.
    const double substitution = link_->GetVid2Word(kVid2Substitution) * 0.1;
    ShowReal(GETINADDON, substitution);
    SGTINADDON->SetPosition(substitution * 30 * 0.01);
  } else {
    // An ID platform's caption is not left over for the next ECU of the run.
    if (LSGTINADDON->text() == kSubstitutionCaption) LSGTINADDON->setText(plat::Translate(addOnCaption_));
    if (HasAddOnInjection(session_.PlatformNumber(), session_.FirmwareVersion())) {
      const double addOn = link_->GetVid2Word(kVid2AddOnTime) * 0.001;
      ShowReal(GETINADDON, addOn);
      SGTINADDON->SetPosition(addOn);
    } else {
      // Without add-on injection the readout is blank and its bar sits at the minimum, as in
      // ClearDashboard.
      Blank(GETINADDON);
      SGTINADDON->SetPosition(SGTINADDON->PositionMin());
    }
  }

  // The throttle position row is hidden on every refresh and clear, and is never shown here.
  if (IsShown(GE_POSICION_TPS)) {
    GE_POSICION_TPS->setVisible(false);
    SG_POSICION_TPS->setVisible(false);
    LTPS->setVisible(false);
  }

  // Error lamp: red for active errors of either unit, amber for stored ones only.
  const bool active = (unit1.ActiveErrors | unit2.ActiveErrors) != 0;
  const bool stored = (unit1.StoredErrors | unit2.StoredErrors) != 0;
  // Red and amber never show together: amber needs stored errors with no active ones.
  SetShown(iLedError, active || stored);
  SetShown(host_.images[PanelImage::imLedErrorRojo], active);
  SetShown(host_.images[PanelImage::imLedErrorAmarillo], !active && stored);
  Describe(iLedError, active   ? plat::Translate(N_("Active errors"))
                      : stored ? plat::Translate(N_("Stored errors"))
                               : QString());

  ShowSwitchPicture(fuelMode);
  ShowGasPressureLimits();
  if (host_.MBAutocalibracion)
    host_.MBAutocalibracion->setEnabled(HasAutoCalibration(session_.PlatformNumber()));
}

void Dashboard::ShowSwitchPicture(int fuelMode) {
  // The switch-off front is hidden first; it stays hidden even when no picture matches.
  SetShown(host_.images[PanelImage::imFrenteApagado], false);
  const std::optional<SwitchPicture> picture = SwitchPictureFor(fuelMode, link_->GetVidWord(kVidGasLevel));
  if (!picture) return;  // an unknown mode or level leaves the switch as it is
  // Only the picture whose index equals the chosen value stays visible; all the others are hidden.
  for (int i = 0; i < kSwitchPictures; ++i)
    SetShown(host_.switchPictures[std::size_t(i)], i == int(*picture));
}

void Dashboard::ShowGasPressureLimits() {
  // Sections 2 and 3 end where the configured minimum and maximum gas pressures put them, each
  // computed together with the end of its outer neighbour, section 1 or section 4.
  SGPRSGAS2->SetSectionEnd(
      2, GasPressureSectionEnd(session_.WorkingCnf()[kCnfMinimumGasPressure], SGPRSGAS2->SectionEnd(1)));
  SGPRSGAS2->SetSectionEnd(
      3, GasPressureSectionEnd(session_.WorkingCnf()[kCnfMaximumGasPressure], SGPRSGAS2->SectionEnd(4)));
}

void Dashboard::ResetLambdaLayout() {
  // After this, the next layout call finds the configured type different from -1 and lays the
  // group out again, unless the configured type is itself -1.
  ShownLambdaType1 = -1;
  ShownLambdaType2 = -1;
}

namespace {

struct LambdaGroup {
  // Held by reference, so the layout methods write the dashboard's own shown-type field.
  int& shownType;
  std::int16_t sensorType;  // kCnfLambda1Type or kCnfLambda2Type
  TspSkinGEdit* readout;
  TGVumetro* meter;
  QLabel* label;
};

LambdaGroup GroupOf(Dashboard& board, const EcuSession& session, int input) {
  // Input 2 selects the second group; any other value falls through to the first.
  if (input == 2)
    return {board.ShownLambdaType2, session.WorkingCnf()[kCnfLambda2Type], board.GELAMBDA2, board.SGLAMBDA2,
            board.LLambda2};
  return {board.ShownLambdaType1, session.WorkingCnf()[kCnfLambda1Type], board.GELAMBDA1, board.SGLAMBDA1,
          board.LLambda1};
}

}  // namespace

void Dashboard::LayOutLambdaForRefresh(int input) {
  LambdaGroup group = GroupOf(*this, session_, input);
  // Unchanged types keep the current layout, so widgets are not touched every tick.
  if (group.sensorType == group.shownType) return;
  group.shownType = group.sensorType;
  const char* caption = LambdaCaption(group.sensorType, input);
  // No caption for the type hides the whole group; a caption shows it and relabels it.
  group.readout->setVisible(caption != nullptr);
  group.meter->setVisible(caption != nullptr);
  group.label->setVisible(caption != nullptr);
  if (caption) group.label->setText(QString::fromUtf8(caption));
}

void Dashboard::LayOutLambdaForBlank(int input) {
  LambdaGroup group = GroupOf(*this, session_, input);
  if (group.sensorType == group.shownType) return;
  group.shownType = group.sensorType;
  // Here visibility follows a non-zero type, not the caption; a type without a caption leaves the
  // readout and meter shown with the label hidden.
  const bool shown = group.sensorType != 0;
  group.readout->setVisible(shown);
  group.meter->setVisible(shown);
  group.label->setVisible(shown);
  if (!shown) return;
  Blank(group.readout);
  // The meter is set to its own minimum, the rest position for an empty reading.
  group.meter->AjustarPropiedad(22, group.meter->Minimo());
  if (const char* caption = LambdaCaption(group.sensorType, input))
    group.label->setText(QString::fromUtf8(caption));
  else
    group.label->setVisible(false);
}

void Dashboard::ShowLambdaValue(int input) {
  LambdaGroup group = GroupOf(*this, session_, input);
  std::int16_t word = 0;
  // The source follows the shown type, not the configured one, so values always match the current
  // layout; None leaves both the readout and the meter untouched.
  switch (LambdaSourceOf(group.shownType)) {
    case LambdaSource::LambdaSensor:
      word = input == 2 ? link_->GetVidWord(kVidLambda2) : link_->GetVidWord(kVidLambda1);
      // Sensor and rail words are in tenths (12 shows 1.2), while the meter receives the raw word.
      ShowReal(group.readout, word * 0.1);
      break;
    case LambdaSource::RailPressure:
      word = link_->GetVid2Word(kVid2RailPressure);
      ShowReal(group.readout, word * 0.1);
      break;
    case LambdaSource::ExhaustTemperature:
      word = link_->GetVid2Word(kVid2ExhaustTemperature);
      ShowInteger(group.readout, word);
      break;
    case LambdaSource::None:
      return;
  }
  group.meter->AjustarPropiedad(22, word);
}

void Dashboard::ClearDashboard() {
  // The hold is taken through the constructor rather than Try, so this method has no early return.
  const CanvasHold hold(canvasLock_);
  Cnf19Copy = std::uint16_t(session_.WorkingCnf()[kCnfOptions]);

  Blank(GERPM2);
  AGRPM->SetPosition(0);
  // Each readout is blanked and each bar is set to its own minimum, whatever scale the bar uses.
  for (TspSkinGEdit* readout : {GETIN, GETINADDON, GETIG, GETMPGAS2, GETMPRED2, GEPRSGAS2}) Blank(readout);
  for (ThermometerBar* bar : {SGTIN, SGTINADDON, SGTIG, SGTMPGAS2, SGTMPRED2})
    bar->SetPosition(bar->PositionMin());
  SGPRSGAS2->SetPosition(SGPRSGAS2->PositionMin());
  injectors_->Clear();

  iLedGas->SetCaption(QString());
  Describe(iLedGas, plat::Translate(N_("Off")));
  SetShown(host_.images[PanelImage::imLedGasVerde], false);
  SetShown(host_.images[PanelImage::imLedGasRojo], false);
  // Off line, the gas lamp shows only its off image, with no caption and an "Off" description.
  SetShown(host_.images[PanelImage::imLedGasRojoOff], true);

  SetShown(iLedError, false);
  Describe(iLedError, QString());
  SetShown(host_.images[PanelImage::imLedErrorAmarillo], false);
  SetShown(host_.images[PanelImage::imLedErrorRojo], false);

  // The switch-off front is shown and every switch picture hidden; ShowSwitchPicture hides the
  // front again on refresh.
  SetShown(host_.images[PanelImage::imFrenteApagado], true);
  for (ImageControl* picture : host_.switchPictures) SetShown(picture, false);

  adjustments_->Blank();

  LayOutLambdaForBlank(1);
  LayOutLambdaForBlank(2);

  if (IsShown(GE_POSICION_TPS)) {
    GE_POSICION_TPS->setVisible(false);
    SG_POSICION_TPS->setVisible(false);
    LTPS->setVisible(false);
  }

  // The limits depend only on the configuration, so they are drawn even while off line.
  ShowGasPressureLimits();

  // Same visibility rule as the refresh, but the manifold readout is blanked and its bar set to
  // its minimum.
  if (Cnf19Copy & kCnfOptionMapStrategy) {
    if (!IsShown(SGPRSMAP)) {
      SGPRSMAP->setVisible(true);
      GEPRSMAP->setVisible(true);
      LBAR->setVisible(true);
    }
    Blank(GEPRSMAP);
    SGPRSMAP->SetPosition(SGPRSMAP->PositionMin());
  } else if (IsShown(SGPRSMAP)) {
    SGPRSMAP->setVisible(false);
    GEPRSMAP->setVisible(false);
    LBAR->setVisible(false);
  }

  // Disabled while off line; RefreshDashboard re-enables it according to the platform.
  if (host_.MBAutocalibracion) host_.MBAutocalibracion->setEnabled(false);
}

void Dashboard::RefreshConfigurationControls() {
  const CanvasHold hold(canvasLock_);
  // Runs under the canvas hold, like the other redraws.
  adjustments_->Refresh();
}
