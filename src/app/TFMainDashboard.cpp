// The main window's dashboard: built on the client area next to the window's pictures, fed by the
// link, and the main-timer services that forward to it.
#include <QFrame>
#include <QToolButton>

#include "app/Dashboard.h"
#include "app/TFMain.h"
#include "components/ImageControl.h"
#include "components/ShadowLabel.h"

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
  }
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
