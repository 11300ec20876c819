// The dashboard's controls: where they stand, how they are set up, their colours, and the clicks
// they take.
#include "app/Dashboard.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/CanvasLock.h"
#include "app/DashboardControls.h"
#include "components/AngularGauge.h"
#include "components/CachedPanelStyle.h"
#include "components/FittedCaption.h"
#include "components/GVumetro.h"
#include "components/ImageControl.h"
#include "components/LinearGauge.h"
#include "components/ShadowLabel.h"
#include "components/ThermometerBar.h"
#include "platform/qt/Translation.h"
#include "session/EcuSession.h"

using plat::TColor;

namespace dash {

TspSkinGEdit* NewReadout(QWidget* parent, const char* name, QRect geometry, Qt::Alignment alignment) {
  auto* readout = new TspSkinGEdit(parent);
  readout->setObjectName(name);
  readout->setGeometry(geometry);
  readout->SetReadOnly(true);
  readout->setFocusPolicy(Qt::NoFocus);
  // Read-outs repaint on every tick: their panel comes from a picture.
  CachedPanelStyle::Apply(readout);
  readout->setAlignment(alignment | Qt::AlignVCenter);
  readout->SetFormato(plat::ffFixed);
  readout->SetPrecision(4);
  readout->SetDigitos(2);
  Blank(readout);
  plat::ExcludeFromTranslation(readout);
  return readout;
}

}  // namespace dash

using namespace dash;

namespace {

constexpr TColor kGreen = 0x19C819;
constexpr TColor kYellow = plat::clYellow;
constexpr TColor kRed = plat::clRed;
constexpr TColor kPlainIndicator = 0xD77800;  // bars the design leaves at the component's colour
constexpr int kObdGreen = 1689625;            // 0x19C819

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(geometry);
  label->setAlignment(alignment);
  return label;
}

ThermometerBar* NewBar(QWidget* parent, const char* name, QRect geometry, bool vertical, double max,
                       bool showScale) {
  auto* bar = new ThermometerBar(parent);
  bar->setObjectName(name);
  bar->setGeometry(geometry);
  bar->SetVertical(vertical);
  bar->SetRange(0, max);
  bar->SetShowScale(showScale);
  bar->SetIndicatorColor(kPlainIndicator);
  return bar;
}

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

QPushButton* NewButton(QWidget* parent, const char* name, const char* text, QRect geometry) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

Dashboard::Dashboard(EcuSession& session, CanvasLock& lock, const DashboardHost& host)
    : QObject(host.client), session_(session), canvasLock_(lock), host_(host) {
  setObjectName("Dashboard");
  BuildInstruments();
  BuildInjectorPanel();
  BuildAdjustmentPanels();
  BuildObdControls();
  ApplySkinColours(CurrentSkinColours());

  // The switch pictures all toggle the fuel; the OBD-II icons start hidden until the first update
  // decides which to show.
  for (ImageControl* picture : host_.switchPictures)
    if (picture) connect(picture, &ImageControl::clicked, this, [this] { ToggleFuel(); });
  if (host_.images[PanelImage::imFrenteApagado])
    connect(host_.images[PanelImage::imFrenteApagado], &ImageControl::clicked, this,
            [this] { ToggleFuel(); });
  for (ImageControl* icon :
       {host_.images[PanelImage::imNoOBD2], host_.images[PanelImage::imCAN], host_.images[PanelImage::imISO],
        host_.images[PanelImage::imNoLA], host_.images[PanelImage::imLA], host_.images[PanelImage::imLC],
        host_.images[PanelImage::imCHECK], host_.images[PanelImage::imNOCHECK]})
    if (icon) icon->setVisible(false);
}

Dashboard::~Dashboard() = default;

void Dashboard::BuildInstruments() {
  QWidget* client = host_.client;

  // Bottom left: temperatures, engine speed and pressures.
  SGTMPGAS2 = NewBar(client, "SGTMPGAS2", {8, 326, 65, 157}, true, 100, true);
  SGTMPGAS2->SetMajorTickStep(20);
  GETMPGAS2 = NewReadout(client, "GETMPGAS2", {15, 489, 52, 26}, Qt::AlignRight);
  NewLabel(client, "spSkinStdLabel43", N_("Gas T. [°C]"), {8, 525, 72, 16});
  SGTMPRED2 = NewBar(client, "SGTMPRED2", {84, 326, 68, 157}, true, 100, true);
  SGTMPRED2->SetMajorTickStep(20);
  GETMPRED2 = NewReadout(client, "GETMPRED2", {93, 489, 52, 26}, Qt::AlignRight);
  NewLabel(client, "spSkinStdLabel38", N_("Water T. [°C]"), {86, 525, 76, 16});

  AGRPM = NewDial(client, "AGRPM", {165, 326, 231, 212}, 8, 1, "RPM", "x 1000");
  AGRPM->SetSectionEnd(1, 5);
  AGRPM->SetSectionColor(1, plat::clBlack);
  AGRPM->SetSectionEnd(2, 6);
  AGRPM->SetSectionColor(2, kYellow);
  AGRPM->SetSectionEnd(3, 10);
  AGRPM->SetSectionColor(3, kRed);
  AGRPM->SetHubColor(0x0080FF);
  GERPM2 = NewReadout(client, "GERPM2", {247, 504, 67, 26}, Qt::AlignRight);
  GERPM2->SetPrecision(5);

  SGPRSGAS2 = NewDial(client, "SGPRSGAS2", {402, 326, 159, 90}, 5, 1, "BAR", "GAS P.");
  SGPRSGAS2->SetArc(180, -180);
  const double gasEnds[] = {0.2, 1.4, 4.5, 4.75, 5.0};
  const TColor gasColours[] = {kRed, kYellow, kGreen, kYellow, kRed};
  for (int i = 0; i < 5; ++i) {
    SGPRSGAS2->SetSectionEnd(i + 1, gasEnds[i]);
    SGPRSGAS2->SetSectionColor(i + 1, gasColours[i]);
  }
  GEPRSGAS2 = NewReadout(client, "GEPRSGAS2", {557, 380, 58, 26}, Qt::AlignRight);
  NewLabel(client, "spSkinStdLabel23", N_("BAR"), {557, 359, 40, 16});

  SGPRSMAP = NewDial(client, "SGPRSMAP", {402, 416, 159, 91}, 2.5, 0.5, "BAR", "MAP");
  SGPRSMAP->SetArc(180, -180);
  const double mapEnds[] = {1.0, 3.0, 10.0};
  const TColor mapColours[] = {0x00D6FB, 0x00B700, 0x0000C1};
  for (int i = 0; i < 3; ++i) {
    SGPRSMAP->SetSectionEnd(i + 1, mapEnds[i]);
    SGPRSMAP->SetSectionColor(i + 1, mapColours[i]);
  }
  GEPRSMAP = NewReadout(client, "GEPRSMAP", {557, 464, 58, 26}, Qt::AlignRight);
  LBAR = NewLabel(client, "LBAR", N_("BAR"), {562, 438, 40, 16});

  // Right column: average times, add-on, lambda meters.
  NewLabel(client, "spSkinStdLabel40", N_("Petrol I.T. [mS]"), {622, 163, 190, 15});
  SGTIN = NewBar(client, "SGTIN", {619, 178, 200, 20}, false, 30, false);
  GETIN = NewReadout(client, "GETIN", {825, 173, 75, 28}, Qt::AlignRight);
  addOnCaption_ = QString::fromUtf8(N_("Petrol Add On I. T. [mS]"));
  LSGTINADDON = NewLabel(client, "LSGTINADDON", addOnCaption_, {622, 198, 190, 15});
  SGTINADDON = NewBar(client, "SGTINADDON", {619, 214, 200, 20}, false, 30, false);
  GETINADDON = NewReadout(client, "GETINADDON", {825, 209, 75, 28}, Qt::AlignRight);
  NewLabel(client, "spSkinStdLabel41", N_("Gas I.T. [mS]"), {622, 236, 190, 15});
  SGTIG = NewBar(client, "SGTIG", {620, 252, 200, 40}, false, 30, true);
  SGTIG->SetIndicatorColor(kGreen);
  GETIG = NewReadout(client, "GETIG", {825, 247, 75, 28}, Qt::AlignRight);

  LLambda1 = NewLabel(client, "LLambda1", N_("Lambda 1"), {622, 296, 190, 15});
  SGLAMBDA1 = NewMeter(client, "SGLAMBDA1", {620, 311, 200, 18});
  GELAMBDA1 = NewReadout(client, "GELAMBDA1", {825, 306, 75, 24}, Qt::AlignRight);
  LLambda2 = NewLabel(client, "LLambda2", N_("Lambda 2"), {622, 328, 190, 15});
  SGLAMBDA2 = NewMeter(client, "SGLAMBDA2", {620, 343, 200, 18});
  GELAMBDA2 = NewReadout(client, "GELAMBDA2", {825, 338, 75, 24}, Qt::AlignRight);

  // The throttle group exists but is never shown.
  LTPS = NewLabel(client, "LTPS", N_("TPS"), {416, 506, 40, 14});
  SG_POSICION_TPS = NewMeter(client, "SG_POSICION_TPS", {416, 520, 120, 16});
  GE_POSICION_TPS = NewReadout(client, "GE_POSICION_TPS", {540, 516, 60, 22}, Qt::AlignRight);

  // Lamp captions, over their pictures.
  iLedGas = new ShadowLabel(client);
  iLedGas->setObjectName("iLedGas");
  iLedGas->setGeometry(811, 95, 91, 31);
  iLedGas->setCursor(Qt::PointingHandCursor);
  iLedGas->OnClick = [this](plat::TObject*) { ToggleFuel(); };
  iLedGas->raise();
  iLedError = new ShadowLabel(client);
  iLedError->setObjectName("iLedError");
  iLedError->setGeometry(811, 133, 91, 36);
  iLedError->SetCaption(N_("ERROR"));
  iLedError->setCursor(Qt::PointingHandCursor);
  iLedError->raise();
}

void Dashboard::BuildInjectorPanel() {
  spSkinPanel4 = new QFrame(host_.client);
  spSkinPanel4->setObjectName("spSkinPanel4");
  spSkinPanel4->setFrameShape(QFrame::StyledPanel);
  spSkinPanel4->setGeometry(8, 35, 592, 285);
  NewLabel(spSkinPanel4, "LPetrolInjectors", N_("Petrol Injectors"), {33, 12, 130, 16}, Qt::AlignCenter);
  NewLabel(spSkinPanel4, "LInjectionTimes", N_("Injection Times [mS]"), {127, 12, 397, 16}, Qt::AlignCenter);
  NewLabel(spSkinPanel4, "LGasInjectors", N_("Gas Injectors"), {458, 12, 130, 16},
           Qt::AlignRight | Qt::AlignVCenter);

  static constexpr const char* kCaptions[kCylinderRows] = {
      N_("Cylinder 1"), N_("Cylinder 2"), N_("Cylinder 3"), N_("Cylinder 4"),
      N_("Cylinder 5"), N_("Cylinder 6"), N_("Cylinder 7"), N_("Cylinder 8")};
  for (int i = 0; i < kCylinderRows; ++i) {
    const int row = i + 1, y = 37 + 27 * i;
    const bool last = row == kCylinderRows;
    const QByteArray n = QByteArray::number(row);
    NewLabel(spSkinPanel4, ("LCylinder" + n).constData(), QString::fromUtf8(kCaptions[i]), {0, y, 68, 22},
             Qt::AlignRight | Qt::AlignVCenter);
    GETINn[i] = NewReadout(spSkinPanel4, ("GETIN" + n).constData(), {71, y, 55, 22}, Qt::AlignRight);
    SGTINn[i] =
        NewBar(spSkinPanel4, ("SGTIN" + n).constData(), {127, y - 2, 196, last ? 46 : 24}, false, 30, last);
    SGTINn[i]->SetIndicatorColor(kPetrolBarNormal);
    SGTINn[i]->setCursor(Qt::PointingHandCursor);
    SGTINn[i]->setToolTip(
        N_("Click here to change from petrol to gas and from gas to petrol in this cylinder"));
    SGTINn[i]->OnClick = [this, row](plat::TObject*) { PetrolBarClick(row); };
    SGTIGn[i] =
        NewBar(spSkinPanel4, ("SGTIG" + n).constData(), {324, y - 2, 200, last ? 46 : 24}, false, 30, last);
    SGTIGn[i]->SetIndicatorColor(kGreen);
    SGTIGn[i]->setCursor(Qt::PointingHandCursor);
    SGTIGn[i]->setToolTip(N_("Click here to enable/disable Gas injection in this cylinder"));
    SGTIGn[i]->OnClick = [this, row](plat::TObject*) { GasBarClick(row); };
    GETIGn[i] = NewReadout(spSkinPanel4, ("GETIG" + n).constData(), {525, y, 55, 22}, Qt::AlignRight);
  }
}

void Dashboard::BuildAdjustmentPanels() {
  const auto panel = [this](const char* name, int x, const char* caption, const char* up, const char* down,
                            QPushButton*& upButton, TspSkinGEdit*& readout, QPushButton*& downButton,
                            const char* upName, const char* readoutName, const char* downName) {
    auto* frame = new QFrame(host_.client);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(x, 5, 86, 156);
    // A caption (or its translation) that needs more lines than the box holds is drawn smaller.
    auto* label = new FittedCaption(QString::fromUtf8(caption), frame);
    label->setGeometry(3, 3, 80, 50);
    upButton = NewButton(frame, upName, up, {3, 55, 80, 27});
    readout = NewReadout(frame, readoutName, {3, 86, 80, 28}, Qt::AlignHCenter);
    downButton = NewButton(frame, downName, down, {3, 120, 80, 27});
    return frame;
  };
  spSkinPanel1 =
      panel("spSkinPanel1", 625, N_("Percentage Adjustment Correction"), N_("+ 1 %"), N_("- 1 %"),
            spSkinButton12, GECORRECCION, spSkinButton11, "spSkinButton12", "GECORRECCION", "spSkinButton11");
  spSkinPanel1->findChild<QLabel*>()->setObjectName("spSkinStdLabel49");
  spSkinPanel3 =
      panel("spSkinPanel3", 720, N_("Iddle Injection Time Correction"), N_("+ .05 mS"), N_("- .05 mS"),
            spSkinButton14, GESUMATI, spSkinButton13, "spSkinButton14", "GESUMATI", "spSkinButton13");
  spSkinPanel3->findChild<QLabel*>()->setObjectName("spSkinStdLabel50");
  connect(spSkinButton12, &QPushButton::clicked, this, [this] { IncreaseCorrection(); });
  connect(spSkinButton11, &QPushButton::clicked, this, [this] { DecreaseCorrection(); });
  connect(spSkinButton14, &QPushButton::clicked, this, [this] { IncreaseAddedTime(); });
  connect(spSkinButton13, &QPushButton::clicked, this, [this] { DecreaseAddedTime(); });
}

void Dashboard::BuildObdControls() {
  QWidget* panel = host_.obdPanel ? host_.obdPanel : host_.client;
  GEShortTermFuel = NewReadout(panel, "GEShortTermFuel", {8, 54, 48, 26}, Qt::AlignRight);
  GELongTermFuel = NewReadout(panel, "GELongTermFuel", {8, 86, 48, 26}, Qt::AlignRight);
  const std::vector<GaugeSection> sections{
      {-25, kRed}, {-10, kYellow}, {10, TColor(kObdGreen)}, {25, kYellow}, {50, kRed}};
  const auto gauge = [&](const char* name, QRect geometry, bool tickLabels) {
    auto* trim = new LinearGauge(panel);
    trim->setObjectName(name);
    trim->setGeometry(geometry);
    trim->SetRange(-50, 50);
    trim->SetMajorTickStep(25);
    trim->SetSections(sections);
    trim->SetShowTickLabels(tickLabels);
    return trim;
  };
  LGShortTermFuel = gauge("LGShortTermFuel", {60, 52, 212, 32}, true);
  LGLongTermFuel = gauge("LGLongTermFuel", {60, 88, 212, 22}, false);
}

void Dashboard::ApplySkinColours(const SkinColours& colours) {
  const TColor face = plat::ColorFromQColor(colours.btnFace);
  const TColor text = plat::ColorFromQColor(colours.btnText);
  const TColor highlight = plat::ColorFromQColor(colours.btnHighlight);
  const TColor shadow = plat::ColorFromQColor(colours.btnShadow);

  AGRPM->SetSectionColor(1, face);
  for (AngularGauge* dial : {AGRPM, SGPRSGAS2, SGPRSMAP}) {
    dial->SetColor(face);
    dial->SetTextColor(text);
    dial->SetPointerColor(text);
    dial->SetTickColor(text);
    dial->SetHubColor(text);
  }
  std::vector<ThermometerBar*> bars{SGTMPGAS2, SGTMPRED2, SGTIN, SGTINADDON, SGTIG};
  bars.insert(bars.end(), SGTINn.begin(), SGTINn.end());
  bars.insert(bars.end(), SGTIGn.begin(), SGTIGn.end());
  for (ThermometerBar* bar : bars) {
    bar->SetColor(face);
    bar->SetIndicatorBackgroundColor(highlight);
    bar->SetTickColor(text);
  }
  SGTMPGAS2->SetIndicatorColor(kGreen);
  for (ThermometerBar* bar : SGTIGn) bar->SetIndicatorColor(kGreen);
  for (TGVumetro* meter : {SGLAMBDA1, SGLAMBDA2, SG_POSICION_TPS}) {
    meter->SetColor(highlight);
    meter->SetBorderColor(shadow);
    meter->AjustarBool(2, false);    // unlit LEDs not drawn
    meter->AjustarPropiedad(26, 0);  // square LEDs
    meter->SetBorderEnabled(true);
  }
  for (LinearGauge* gauge : {LGShortTermFuel, LGLongTermFuel}) {
    gauge->SetColor(face);
    gauge->SetTickColor(text);
    gauge->SetPointerColor(text);
  }

  const auto pointSize = [](TspSkinGEdit* readout, int points) {
    QFont font = readout->font();
    if (font.pointSize() == points) return;
    font.setPointSize(points);
    readout->setFont(font);
  };
  for (TspSkinGEdit* readout :
       {GETMPGAS2, GETMPRED2, GERPM2, GEPRSGAS2, GEPRSMAP, GELAMBDA1, GELAMBDA2, GE_POSICION_TPS})
    pointSize(readout, 12);
  for (TspSkinGEdit* readout :
       {GETIN, GETINADDON, GETIG, GECORRECCION, GESUMATI, GEShortTermFuel, GELongTermFuel})
    pointSize(readout, 14);
  for (int i = 0; i < kCylinderRows; ++i) {
    pointSize(GETINn[i], 11);
    pointSize(GETIGn[i], 11);
  }
}

// --- link access: without a link every word reads 0 and frames go nowhere

std::int16_t Dashboard::Vid(int index) const {
  return link_ ? link_->GetVidWord(index) : 0;
}
std::int16_t Dashboard::SecondVid(int index) const {
  return link_ ? link_->GetSecondVidWord(index) : 0;
}
std::int16_t Dashboard::Vid2(int index) const {
  return link_ ? link_->GetVid2Word(index) : 0;
}

void Dashboard::Send(const EcuCommandFrame& frame) {
  if (link_) link_->SendEcuFrame(0, frame);
}

void Dashboard::ToggleFuel() {
  Send(EcuCommandFrame{0x00});
}
