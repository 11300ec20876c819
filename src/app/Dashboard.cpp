// The dashboard's controls: where they stand, how they are set up, their colours, and the clicks
// they take.
#include "app/Dashboard.h"

#include <QLabel>

#include "app/CanvasLock.h"
#include "app/DashboardControls.h"
#include "components/AngularGauge.h"
#include "components/GVumetro.h"
#include "components/ImageControl.h"
#include "components/ShadowLabel.h"
#include "components/ThermometerBar.h"
#include "platform/qt/KeyboardClick.h"
#include "platform/qt/ReaderInterfaces.h"
#include "platform/qt/Translation.h"
#include "session/EcuSession.h"

using plat::TColor;

using namespace dash;

namespace {

// Every dial starts at 0 and goes up to max, with major ticks every step. Its two captions are
// drawn on the face rather than placed as labels.
AngularGauge* NewDial(QWidget* parent, const char* name, QRect geometry, double max, double step,
                      const char* label1, const char* label2) {
  auto* dial = new AngularGauge(parent);
  dial->setObjectName(name);
  dial->setGeometry(geometry);
  dial->SetRange(0, max);
  dial->SetMajorTickStep(step);
  dial->SetLabel1(QString::fromUtf8(label1));
  dial->SetLabel2(QString::fromUtf8(label2));
  return dial;
}

TGVumetro* NewMeter(QWidget* parent, const char* name, QRect geometry) {
  auto* meter = new TGVumetro(parent);
  meter->setObjectName(name);
  meter->setGeometry(geometry);
  meter->AjustarPropiedad(20, 0);     // Minimo
  meter->AjustarPropiedad(21, 1000);  // Maximo
  meter->AjustarPropiedad(0, 350);
  meter->AjustarPropiedad(1, 580);
  meter->AjustarPropiedad(2, 1000);
  meter->AjustarColor(0, kGreen);
  meter->AjustarColor(1, kYellow);
  meter->AjustarColor(2, kRed);
  meter->AjustarPropiedad(25, 1);  // thin LED outlines: the meters move on every tick
  meter->AjustarPropiedad(22, 0);
  return meter;
}

}  // namespace

// The order matters here. ApplySkinColours dereferences every instrument and all three panels, so
// it can only run after BuildInstruments and after the panels have been created.
Dashboard::Dashboard(EcuSession& session, CanvasLock& lock, const DashboardHost& host)
    : QObject(host.client), session_(session), canvasLock_(lock), host_(host) {
  setObjectName("Dashboard");
  BuildInstruments();
  injectors_ = new InjectorPanel(host_.client, session_);
  adjustments_ = new AdjustmentPanel(host_.client, session_, host_.menuEntries);
  // The OBD panel goes on the host's own OBD widget when one is given, and on the client
  // otherwise.
  obd_ = new ObdPanel(host_.obdPanel ? host_.obdPanel : host_.client, host_.images);
  ApplySkinColours(CurrentSkinColours());

  // The switch pictures all toggle the fuel.
  for (ImageControl* picture : host_.switchPictures)
    if (picture) connect(picture, &ImageControl::clicked, this, [this] { ToggleFuel(); });
  // Like the switch pictures, the front-off picture is optional, and when present its click
  // toggles the fuel too.
  if (host_.images[PanelImage::imFrenteApagado])
    connect(host_.images[PanelImage::imFrenteApagado], &ImageControl::clicked, this,
            [this] { ToggleFuel(); });
}

Dashboard::~Dashboard() = default;

// Every control is placed at a fixed pixel rectangle on the client. Read-outs are named after
// their labels so they carry a readable name.
void Dashboard::BuildInstruments() {
  QWidget* client = host_.client;

  // Bottom left: temperatures, engine speed and pressures.
  SGTMPGAS2 = NewBar(client, "SGTMPGAS2", {8, 326, 65, 157}, true, 100, true);
  SGTMPGAS2->SetMajorTickStep(20);
  GETMPGAS2 = NewReadout(client, "GETMPGAS2", {15, 489, 52, 26}, Qt::AlignRight);
  NameAfter(GETMPGAS2, NewLabel(client, "spSkinStdLabel43", N_("Gas T. [°C]"), {8, 525, 72, 16}));
  SGTMPRED2 = NewBar(client, "SGTMPRED2", {84, 326, 68, 157}, true, 100, true);
  SGTMPRED2->SetMajorTickStep(20);
  GETMPRED2 = NewReadout(client, "GETMPRED2", {93, 489, 52, 26}, Qt::AlignRight);
  NameAfter(GETMPRED2, NewLabel(client, "spSkinStdLabel38", N_("Water T. [°C]"), {86, 525, 79, 16}));

  // The scale is in thousands of RPM, so 8 means 8000. Section 1 runs up to 5 and is black here,
  // but ApplySkinColours repaints it in the skin's face colour. Yellow then covers 5 to 6, and red
  // from 6 up to an end of 10.
  AGRPM = NewDial(client, "AGRPM", {165, 326, 231, 212}, 8, 1, "RPM", "x 1000");
  AGRPM->SetSectionEnd(1, 5);
  AGRPM->SetSectionColor(1, plat::clBlack);
  AGRPM->SetSectionEnd(2, 6);
  AGRPM->SetSectionColor(2, kYellow);
  AGRPM->SetSectionEnd(3, 10);
  AGRPM->SetSectionColor(3, kRed);
  AGRPM->SetHubColor(0x0080FF);
  GERPM2 = NewReadout(client, "GERPM2", {247, 504, 67, 26}, Qt::AlignRight, ReadoutGround::Control);
  GERPM2->SetPrecision(5);
  NameAs(GERPM2, N_("Engine Speed [RPM]"));  // the dial's own captions are drawn, not labels

  SGPRSGAS2 = NewDial(client, "SGPRSGAS2", {402, 326, 159, 90}, 5, 1, "BAR", "GAS P.");
  SGPRSGAS2->SetArc(180, -180);
  // Section i+1 ends at gasEnds[i]. This gives red up to 0.2 bar, yellow to 1.4, green to 4.5,
  // yellow to 4.75 and red to 5.0.
  const double gasEnds[] = {0.2, 1.4, 4.5, 4.75, 5.0};
  const TColor gasColours[] = {kRed, kYellow, kGreen, kYellow, kRed};
  for (int i = 0; i < 5; ++i) {
    SGPRSGAS2->SetSectionEnd(i + 1, gasEnds[i]);
    SGPRSGAS2->SetSectionColor(i + 1, gasColours[i]);
  }
  GEPRSGAS2 = NewReadout(client, "GEPRSGAS2", {557, 380, 58, 26}, Qt::AlignRight, ReadoutGround::Control);
  NameAs(GEPRSGAS2, N_("Gas Pressure [BAR]"));  // its label gives the unit alone
  NewLabel(client, "spSkinStdLabel23", N_("BAR"), {557, 359, 40, 16});

  SGPRSMAP = NewDial(client, "SGPRSMAP", {402, 416, 159, 91}, 2.5, 0.5, "BAR", "MAP");
  SGPRSMAP->SetArc(180, -180);
  const double mapEnds[] = {1.0, 3.0, 10.0};
  const TColor mapColours[] = {0x00D6FB, 0x00B700, 0x0000C1};
  for (int i = 0; i < 3; ++i) {
    SGPRSMAP->SetSectionEnd(i + 1, mapEnds[i]);
    SGPRSMAP->SetSectionColor(i + 1, mapColours[i]);
  }
  GEPRSMAP = NewReadout(client, "GEPRSMAP", {557, 464, 58, 26}, Qt::AlignRight, ReadoutGround::Control);
  NameAs(GEPRSMAP, N_("MAP [BAR]"));
  LBAR = NewLabel(client, "LBAR", N_("BAR"), {562, 438, 40, 16});

  // Right column: average times, add-on, lambda meters.
  QLabel* petrolLabel = NewLabel(client, "spSkinStdLabel40", N_("Petrol I.T. [mS]"), {622, 163, 190, 15});
  SGTIN = NewBar(client, "SGTIN", {619, 178, 200, 20}, false, 30, false);
  GETIN = NewReadout(client, "GETIN", {825, 173, 75, 28}, Qt::AlignRight);
  NameAfter(GETIN, petrolLabel);
  addOnCaption_ = QString::fromUtf8(N_("Petrol Add On I. T. [mS]"));
  LSGTINADDON = NewLabel(client, "LSGTINADDON", addOnCaption_, {622, 198, 190, 15});
  SGTINADDON = NewBar(client, "SGTINADDON", {619, 214, 200, 20}, false, 30, false);
  GETINADDON = NewReadout(client, "GETINADDON", {825, 209, 75, 28}, Qt::AlignRight);
  NameAfter(GETINADDON, LSGTINADDON);
  QLabel* gasLabel = NewLabel(client, "spSkinStdLabel41", N_("Gas I.T. [mS]"), {622, 236, 190, 15});
  SGTIG = NewBar(client, "SGTIG", {620, 252, 200, 40}, false, 30, true);
  SGTIG->SetIndicatorColor(kGreen);
  GETIG = NewReadout(client, "GETIG", {825, 247, 75, 28}, Qt::AlignRight);
  NameAfter(GETIG, gasLabel);

  LLambda1 = NewLabel(client, "LLambda1", N_("Lambda 1"), {622, 296, 190, 15});
  SGLAMBDA1 = NewMeter(client, "SGLAMBDA1", {620, 311, 200, 18});
  GELAMBDA1 = NewReadout(client, "GELAMBDA1", {825, 306, 75, 24}, Qt::AlignRight);
  NameAfter(GELAMBDA1, LLambda1);
  LLambda2 = NewLabel(client, "LLambda2", N_("Lambda 2"), {622, 328, 190, 15});
  SGLAMBDA2 = NewMeter(client, "SGLAMBDA2", {620, 343, 200, 18});
  GELAMBDA2 = NewReadout(client, "GELAMBDA2", {825, 338, 75, 24}, Qt::AlignRight);
  NameAfter(GELAMBDA2, LLambda2);

  // The throttle group exists but is never shown.
  LTPS = NewLabel(client, "LTPS", N_("TPS"), {416, 506, 40, 14});
  SG_POSICION_TPS = NewMeter(client, "SG_POSICION_TPS", {416, 520, 120, 16});
  GE_POSICION_TPS = NewReadout(client, "GE_POSICION_TPS", {540, 516, 60, 22}, Qt::AlignRight);
  NameAfter(GE_POSICION_TPS, LTPS);

  // Lamp captions, over their pictures.
  iLedGas = new ShadowLabel(client);
  iLedGas->setObjectName("iLedGas");
  iLedGas->setGeometry(811, 95, 91, 31);
  iLedGas->setCursor(Qt::PointingHandCursor);
  iLedGas->OnClick = [this](plat::TObject*) { ToggleFuel(); };
  iLedGas->raise();
  plat::ReadAsButton(iLedGas);
  iLedGas->setAccessibleName(N_("Fuel Lamp"));
  iLedError = new ShadowLabel(client);
  iLedError->setObjectName("iLedError");
  iLedError->setGeometry(811, 133, 91, 36);
  iLedError->SetCaption(N_("ERROR"));
  iLedError->setCursor(Qt::PointingHandCursor);
  iLedError->raise();
  plat::ReadAsButton(iLedError);
  // The error lamp gets no click handler here and only takes keyboard clicks.
  plat::TakeKeyboardClicks(iLedError);
  iLedError->setAccessibleName(N_("ERROR"));
}

// This runs again whenever the skin changes. It overrides colours set in BuildInstruments, such as
// the RPM dial's hub colour and its first section.
void Dashboard::ApplySkinColours(const SkinColours& skin) {
  const InstrumentColours colours = InstrumentColoursOf(skin);
  AGRPM->SetSectionColor(1, colours.face);
  for (AngularGauge* dial : {AGRPM, SGPRSGAS2, SGPRSMAP}) {
    dial->SetColor(colours.face);
    dial->SetTextColor(colours.text);
    dial->SetPointerColor(colours.text);
    dial->SetTickColor(colours.text);
    dial->SetHubColor(colours.text);
  }
  for (ThermometerBar* bar : {SGTMPGAS2, SGTMPRED2, SGTIN, SGTINADDON, SGTIG}) ApplyBarColours(bar, colours);
  // This is set after ApplyBarColours so the gas temperature bar keeps a green indicator, whatever
  // the bar colours set.
  SGTMPGAS2->SetIndicatorColor(kGreen);
  for (TGVumetro* meter : {SGLAMBDA1, SGLAMBDA2, SG_POSICION_TPS}) {
    meter->SetColor(colours.highlight);
    meter->SetBorderColor(colours.shadow);
    meter->AjustarBool(2, false);    // unlit LEDs not drawn
    meter->AjustarPropiedad(26, 0);  // square LEDs
    meter->SetBorderEnabled(true);
  }
  // The dial and meter read-outs get 12 points and the injection time read-outs 14. Each panel
  // sets its own sizes through its own call.
  for (TspSkinGEdit* readout :
       {GETMPGAS2, GETMPRED2, GERPM2, GEPRSGAS2, GEPRSMAP, GELAMBDA1, GELAMBDA2, GE_POSICION_TPS})
    SetPointSize(readout, 12);
  for (TspSkinGEdit* readout : {GETIN, GETINADDON, GETIG}) SetPointSize(readout, 14);
  injectors_->ApplySkinColours(colours);
  adjustments_->ApplyReadoutFonts();
  obd_->ApplySkinColours(colours);
}

// A null link is replaced by NoLink, so link_ is never null after this call and ToggleFuel can
// dereference it without a check. Both panels are given the same link.
void Dashboard::SetLink(LinkView* link) {
  link_ = link ? link : &NoLink();
  injectors_->SetLink(*link_);
  obd_->SetLink(*link_);
}

// Every fuel toggle ends here, whether from a switch picture, the front-off picture or the fuel
// lamp. It sends one command frame over the current link.
void Dashboard::ToggleFuel() {
  Send(*link_, EcuCommandFrame{0x00});
}
