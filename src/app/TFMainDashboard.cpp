// The main window's dashboard: built on the client area next to the window's pictures, fed by the
// link, and the main-timer services that forward to it.
#include <QFrame>
#include <QToolButton>

#include "app/Dashboard.h"
#include "app/InjectorPanel.h"
#include "app/TFMain.h"
#include "components/ImageControl.h"
#include "components/ShadowLabel.h"
#include "components/ThermometerBar.h"
#include "platform/qt/KeyboardClick.h"
#include "platform/qt/ReaderInterfaces.h"
#include "platform/qt/Translation.h"

namespace {

// What a screen reader hears of the dashboard's pictures: the one shown of each stack says what the
// eye sees in it. A picture that is clicked is read as a button; the lamps' pictures are read through
// the captions over them.
enum class Reading { Picture, Button, UnderCaption };
struct PictureReading {
  PanelImage picture;
  Reading reading;
  const char* name;         // marked N_: translated with the window
  const char* description;  // marked N_; none: its hint says it
};

constexpr PictureReading kPictureReadings[] = {
    {PanelImage::imFrenteApagado, Reading::Button, N_("Fuel Switch"), N_("No ECU on line")},
    {PanelImage::imFrenteNafta, Reading::Button, N_("Fuel Switch"), N_("Petrol")},
    {PanelImage::imFrenteNaftaReserva, Reading::Button, N_("Fuel Switch"), N_("Petrol, gas level: reserve")},
    {PanelImage::imFrenteNafta14, Reading::Button, N_("Fuel Switch"), N_("Petrol, gas level: 1/4")},
    {PanelImage::imFrenteNafta24, Reading::Button, N_("Fuel Switch"), N_("Petrol, gas level: 2/4")},
    {PanelImage::imFrenteNafta34, Reading::Button, N_("Fuel Switch"), N_("Petrol, gas level: 3/4")},
    {PanelImage::imFrenteNafta44, Reading::Button, N_("Fuel Switch"), N_("Petrol, gas level: 4/4")},
    {PanelImage::imFrenteReserva, Reading::Button, N_("Fuel Switch"), N_("Gas, gas level: reserve")},
    {PanelImage::imFrente14, Reading::Button, N_("Fuel Switch"), N_("Gas, gas level: 1/4")},
    {PanelImage::imFrente24, Reading::Button, N_("Fuel Switch"), N_("Gas, gas level: 2/4")},
    {PanelImage::imFrente34, Reading::Button, N_("Fuel Switch"), N_("Gas, gas level: 3/4")},
    {PanelImage::imFrente44, Reading::Button, N_("Fuel Switch"), N_("Gas, gas level: 4/4")},
    {PanelImage::imLedGasVerde, Reading::UnderCaption, nullptr, nullptr},
    {PanelImage::imLedGasRojo, Reading::UnderCaption, nullptr, nullptr},
    {PanelImage::imLedGasRojoOff, Reading::UnderCaption, nullptr, nullptr},
    {PanelImage::imLedErrorRojo, Reading::UnderCaption, nullptr, nullptr},
    {PanelImage::imLedErrorAmarillo, Reading::UnderCaption, nullptr, nullptr},
    {PanelImage::imMWSmall, Reading::Picture, "Mervane", nullptr},  // the program's own name
    {PanelImage::imNoOBD2, Reading::Button, N_("OBD-II Connection"), nullptr},
    {PanelImage::imCAN, Reading::Button, N_("OBD-II Connection"), nullptr},
    {PanelImage::imISO, Reading::Button, N_("OBD-II Connection"), nullptr},
    {PanelImage::imCHECK, Reading::Button, N_("Check Engine"), nullptr},
    {PanelImage::imNOCHECK, Reading::Button, N_("Check Engine"), nullptr},
    {PanelImage::imNoLA, Reading::Picture, N_("OBD-II Loop"), N_("No loop information")},
    {PanelImage::imLA, Reading::Picture, N_("OBD-II Loop"), N_("Open loop")},
    {PanelImage::imLC, Reading::Picture, N_("OBD-II Loop"), N_("Closed loop")},
};
static_assert(std::size(kPictureReadings) == std::size(kPanelImageTable));

}  // namespace

void TFMain::NamePictures() {
  for (const PictureReading& row : kPictureReadings) {
    ImageControl* picture = pictures_[row.picture];
    if (!picture) continue;
    if (row.reading == Reading::Button) plat::ReadAsButton(picture);
    if (row.reading == Reading::UnderCaption) plat::ReadAsPartOf(picture);
    if (row.name) picture->setAccessibleName(QString::fromUtf8(row.name));
    if (row.description) picture->setAccessibleDescription(QString::fromUtf8(row.description));
  }
}

void TFMain::CreateDashboard() {
  DashboardHost host;
  host.client = client_;
  host.obdPanel = spSkinPanel2;
  host.images = pictures_;
  using enum PanelImage;
  const PanelImage switchPictures[] = {
      imFrenteNafta,   imFrenteNaftaReserva, imFrenteNafta14, imFrenteNafta24,
      imFrenteNafta34, imFrenteNafta44,      imFrenteReserva, imFrente14,
      imFrente24,      imFrente34,           imFrente44};
  static_assert(std::size(switchPictures) == dash::kSwitchPictures);
  for (std::size_t i = 0; i < dash::kSwitchPictures; ++i)
    host.switchPictures[i] = pictures_[switchPictures[i]];
  host.menuEntries.MapadeCorreccin1 = Entry("MapadeCorreccin1");
  host.menuEntries.MotorenV1 = Entry("MotorenV1");
  host.menuEntries.MTablasdeSustitucion1 = Entry("MTablasdeSustitucion1");
  host.MBAutocalibracion = buttons_.at("MBAutocalibracion");
  board_ = new Dashboard(Session, Canvas, host);
  board_->SetLink(link_);
  board_->iLedError->OnClick = [this](plat::TObject*) { iLedErrorClick(); };
  // The connection icons open the OBD-II settings, whichever of them shows.
  for (ImageControl* icon : {pictures_[imNoOBD2], pictures_[imCAN], pictures_[imISO]}) {
    if (!icon) continue;
    connect(icon, &ImageControl::clicked, this, [this] { ShowWindow("FOBD2Settings"); });
    connect(icon, &ImageControl::doubleClicked, this, [this] { ShowWindow("FOBD2Settings"); });
  }
  // The check-engine icons open the trouble code list, whichever of them shows.
  for (ImageControl* icon : {pictures_[imCHECK], pictures_[imNOCHECK]}) {
    if (!icon) continue;
    connect(icon, &ImageControl::clicked, this, [this] { ShowWindow("FOBD2DTCS"); });
    connect(icon, &ImageControl::doubleClicked, this, [this] { ShowWindow("FOBD2DTCS"); });
    plat::TakeKeyboardClicks(icon);
  }
  // Tab goes the way the dashboard is read: after the tool bar the cylinder bars row by row, then
  // the ERROR lamp and the check-engine icon of the column on the right.
  QWidget* previous = buttons_.at("MBAutocalibracion");
  const auto next = [&previous](QWidget* control) {
    if (!control) return;
    setTabOrder(previous, control);
    previous = control;
  };
  const InjectorPanel& injectors = board_->Injectors();
  for (std::size_t i = 0; i < injectors.SGTINn.size(); ++i) {
    next(injectors.SGTINn[i]);
    next(injectors.SGTIGn[i]);
  }
  next(board_->iLedError);
  next(pictures_[imCHECK]);
  next(pictures_[imNOCHECK]);
}

void TFMain::ClearDashboard() {
  board_->ClearDashboard();
}
void TFMain::RefreshConfigurationControls() {
  board_->RefreshConfigurationControls();
}
void TFMain::RefreshDashboard() {
  board_->RefreshDashboard();
}
void TFMain::ResetLambdaLayout() {
  board_->ResetLambdaLayout();
}
void TFMain::UpdateObdPanel(bool readFresh) {
  board_->Obd().UpdateObdPanel(readFresh);
}
void TFMain::ResetObdPanel() {
  board_->Obd().ResetObdPanel();
}
void TFMain::ToggleFuel() {
  board_->ToggleFuel();
}
int TFMain::GetLambdaFromObdTrim() const {
  return board_->Obd().GetLambdaFromObdTrim();
}
