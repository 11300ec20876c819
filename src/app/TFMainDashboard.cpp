// The main window's dashboard: built on the client area next to the window's pictures, fed by the
// link, and the main-timer services that forward to it.
#include <QFrame>
#include <QToolButton>

#include "app/Dashboard.h"
#include "app/TFMain.h"

void TFMain::CreateDashboard() {
  DashboardHost host;
  host.client = centralWidget();
  host.obdPanel = spSkinPanel2;
  host.imFrenteApagado = imFrenteApagado;
  host.switchPictures = {imFrenteNafta,   imFrenteNaftaReserva, imFrenteNafta14, imFrenteNafta24,
                         imFrenteNafta34, imFrenteNafta44,      imFrenteReserva, imFrente14,
                         imFrente24,      imFrente34,           imFrente44};
  host.imLedGasVerde = imLedGasVerde;
  host.imLedGasRojo = imLedGasRojo;
  host.imLedGasRojoOff = imLedGasRojoOff;
  host.imLedErrorRojo = imLedErrorRojo;
  host.imLedErrorAmarillo = imLedErrorAmarillo;
  host.imNoOBD2 = imNoOBD2;
  host.imCAN = imCAN;
  host.imISO = imISO;
  host.imNoLA = imNoLA;
  host.imLA = imLA;
  host.imLC = imLC;
  host.imCHECK = imCHECK;
  host.imNOCHECK = imNOCHECK;
  host.MapadeCorreccin1 = MapadeCorreccin1;
  host.MotorenV1 = MotorenV1;
  host.MTablasdeSustitucion1 = MTablasdeSustitucion1;
  host.MBAutocalibracion = MBAutocalibracion;
  Board = new Dashboard(Session, Canvas, host);
  // The link starts later, in FormCreate: the view reads Comm as it stands at each call.
  boardLink_ = std::make_unique<LinkOf<std::unique_ptr<TQzComm>>>(Comm);
  Board->SetLink(boardLink_.get());
}

void TFMain::ClearDashboard() {
  Board->ClearDashboard();
}
void TFMain::RefreshConfigurationControls() {
  Board->RefreshConfigurationControls();
}
void TFMain::RefreshDashboard() {
  Board->RefreshDashboard();
}
void TFMain::ResetLambdaLayout() {
  Board->ResetLambdaLayout();
}
void TFMain::UpdateObdPanel(bool readFresh) {
  Board->UpdateObdPanel(readFresh);
}
void TFMain::ResetObdPanel() {
  Board->ResetObdPanel();
}
void TFMain::ToggleFuel() {
  Board->ToggleFuel();
}
int TFMain::GetLambdaFromObdTrim() const {
  return Board->GetLambdaFromObdTrim();
}
