/*
 * Builds the internal diagnosis window and keeps its read-outs in step with the link. The
 * constructor creates every read-out, lays them out in two columns of group boxes, wires the Reset
 * button and Timer1, and calls FormCreate last. On each Timer1 tick the window checks the state of
 * link 0. Below on-line it blanks the read-outs once and forgets the shown ECU; exactly on-line it
 * records that ECU and refreshes every value from the main window's link and session. Reset sends
 * its frame only to the ECU recorded by the last on-line tick.
 */
#include "diagnosis/TFDiagnosis.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "components/spSkinGEdit.h"
#include "diagnosis/DiagnosisReadings.h"
#include "link/LiveWords.h"
#include "platform/MessageText.h"
#include "platform/qt/Translation.h"

// Set by the constructor, so it points at the most recently built diagnosis window and is nullptr
// before any exists.
TFDiagnosis* FDiagnosis = nullptr;

namespace {

// The first byte of the frame the Reset button sends; every other byte of the frame stays zero.
constexpr std::uint8_t kDiagnosisResetCode = 0x0B;

QLabel* Caption(QWidget* parent, const char* text) {
  return new QLabel(text, parent);
}

// A group of read-outs, each on a row with its caption.
QGroupBox* RowsGroup(QWidget* parent, const char* title,
                     std::initializer_list<std::pair<const char*, TspSkinGEdit*>> rows) {
  // The group owns its grid, and each read-out is reparented to the group as it is added. Entry i
  // of rows lands on grid row i, with its caption in column 0 and its read-out in column 1.
  auto* group = new QGroupBox(title, parent);
  auto* grid = new QGridLayout(group);
  int row = 0;
  for (const auto& [caption, readout] : rows) {
    grid->addWidget(Caption(group, caption), row, 0);
    grid->addWidget(readout, row, 1);
    ++row;
  }
  return group;
}

}  // namespace

TFDiagnosis::TFDiagnosis(QWidget* parent)
    : ReadoutWindow("FDiagnosis", N_("Internal Diagnosis"), true, parent) {
  // From here on the global points at this window; building a second one replaces it.
  FDiagnosis = this;
  GEVTEMP1 = NewReadout(this, "GEVTEMP1");
  GEVTEMP2 = NewReadout(this, "GEVTEMP2");
  GEVMAP1 = NewReadout(this, "GEVMAP1");
  GEVLAMBDA1 = NewReadout(this, "GEVLAMBDA1");
  GEVLAMBDA2 = NewReadout(this, "GEVLAMBDA2");
  GEVMAP2 = NewReadout(this, "GEVMAP2");
  GEVMANOMETRO = NewReadout(this, "GEVMANOMETRO");
  GETMPA = NewReadout(this, "GETMPA");
  GETipoInyeccion = NewReadout(this, "GETipoInyeccion");
  GE12VPOSINY = NewReadout(this, "GE12VPOSINY");
  GE_I_12VPOSINY = NewReadout(this, "GE_I_12VPOSINY");
  GE12VELECTRO = NewReadout(this, "GE12VELECTRO");
  GE_I_12VELECTRO = NewReadout(this, "GE_I_12VELECTRO");
  GEPulseCount = NewReadout(this, "GEPulseCount");
  // Only the pulse count gets its own precision and digit count; every other read-out keeps what
  // NewReadout gives it.
  GEPulseCount->SetPrecision(8);
  GEPulseCount->SetDigitos(5);
  GEAverageConsumption = NewReadout(this, "GEAverageConsumption");
  GEConsumption = NewReadout(this, "GEConsumption");
  GERunningTimePetrol = NewReadout(this, "GERunningTimePetrol");
  GERunningTimeGas = NewReadout(this, "GERunningTimeGas");
  static constexpr const char* kColumnSuffix[3] = {"_OFF", "_ON", "_FREE"};
  for (int injector = 0; injector < 8; ++injector)
    for (int column = 0; column < 3; ++column) {
      // The names run GEVIG1_OFF, GEVIG1_ON, GEVIG1_FREE, then GEVIG2_OFF and so on to
      // GEVIG8_FREE. For example, injector index 2 with column 2 gives "GEVIG3_FREE".
      const QByteArray name = "GEVIG" + QByteArray::number(injector + 1) + kColumnSuffix[column];
      InjectorReadouts[std::size_t(injector)][std::size_t(column)] = NewReadout(this, name.constData());
      InjectorReadouts[std::size_t(injector)][std::size_t(column)]->setMinimumWidth(60);
    }

  auto* sensors = RowsGroup(this, N_("Sensor Voltages [V]"),
                            {{N_("GAS Temperature"), GEVTEMP1},
                             {N_("Water Temperature"), GEVTEMP2},
                             {N_("GAS pressure"), GEVMAP1},
                             {N_("Lambda 1"), GEVLAMBDA1},
                             {N_("Lambda 2"), GEVLAMBDA2},
                             {N_("MAP"), GEVMAP2},
                             {N_("Manometer"), GEVMANOMETRO}});
  // This group is built with an empty title, so only its row captions label it.
  auto* unit = RowsGroup(this, "",
                         {{N_("Core Temperature [°C]"), GETMPA},
                          {N_("Injection Type"), GETipoInyeccion},
                          {N_("Injection pulse count"), GEPulseCount}});

  // The power table has no title. Row 0 holds the Voltage and Current headings over columns 1 and
  // 2, and cell (0,0) stays empty. Rows 1 and 2 pair each supply's voltage with its current.
  auto* power = new QGroupBox(this);
  auto* powerGrid = new QGridLayout(power);
  powerGrid->addWidget(Caption(power, N_("Voltage [V]")), 0, 1);
  powerGrid->addWidget(Caption(power, N_("Current [A]")), 0, 2);
  powerGrid->addWidget(Caption(power, N_("Gas Injectors Power")), 1, 0);
  powerGrid->addWidget(GE12VPOSINY, 1, 1);
  powerGrid->addWidget(GE_I_12VPOSINY, 1, 2);
  powerGrid->addWidget(Caption(power, N_("Gas' electro valve power")), 2, 0);
  powerGrid->addWidget(GE12VELECTRO, 2, 1);
  powerGrid->addWidget(GE_I_12VELECTRO, 2, 2);

  auto* consumption =
      RowsGroup(this, N_("Consumption [l/m]"),
                {{N_("Instantaneous"), GEAverageConsumption}, {N_("Odometer"), GEConsumption}});
  auto* running = RowsGroup(this, N_("Running time [hs]"),
                            {{N_("Petrol"), GERunningTimePetrol}, {N_("Gas"), GERunningTimeGas}});

  // Row 0 heads columns 1 to 3. Injector n sits on row n, and its columns 1 to 3 hold
  // InjectorReadouts[n-1][0] to [2], that is Off, On and Liberation.
  auto* injectors = new QGroupBox(this);
  auto* injectorGrid = new QGridLayout(injectors);
  injectorGrid->addWidget(Caption(injectors, N_("Off")), 0, 1);
  injectorGrid->addWidget(Caption(injectors, N_("On")), 0, 2);
  injectorGrid->addWidget(Caption(injectors, N_("Liberation")), 0, 3);
  static constexpr const char* kInjectorCaptions[8] = {N_("Gas Inj. 1"), N_("Gas Inj. 2"), N_("Gas Inj. 3"),
                                                       N_("Gas Inj. 4"), N_("Gas Inj. 5"), N_("Gas Inj. 6"),
                                                       N_("Gas Inj. 7"), N_("Gas Inj. 8")};
  for (int injector = 0; injector < 8; ++injector) {
    injectorGrid->addWidget(Caption(injectors, kInjectorCaptions[injector]), injector + 1, 0);
    for (int column = 0; column < 3; ++column)
      injectorGrid->addWidget(InjectorReadouts[std::size_t(injector)][std::size_t(column)], injector + 1,
                              column + 1);
  }

  spSkinButton1 = new QPushButton(N_("Reset"), this);
  spSkinButton1->setObjectName("spSkinButton1");
  connect(spSkinButton1, &QPushButton::clicked, this, &TFDiagnosis::spSkinButton1Click);

  // The left column holds sensors, unit and power; the right column holds injectors, consumption
  // and running times. Reset sits below both, pushed to the right by the stretch.
  auto* left = new QVBoxLayout;
  left->addWidget(sensors);
  left->addWidget(unit);
  left->addWidget(power);
  auto* right = new QVBoxLayout;
  right->addWidget(injectors);
  right->addWidget(consumption);
  right->addWidget(running);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(spSkinButton1);
  layout->addLayout(buttons);

  // Timer1 is not created here; it is only connected, and FormActivate or FormShow starts it.
  // FormCreate runs after every widget exists.
  connect(Timer1, &QTimer::timeout, this, &TFDiagnosis::Timer1Timer);
  FormCreate();
}

// The array holds the 18 fixed read-outs in declaration order, then the 24 injector read-outs row
// by row. Injector 1's Off, On and Liberation boxes take indices 18 to 20, and injector 8's take
// 39 to 41. 18 + 24 fills all 42 slots, so adding a read-out means changing both 42 and the
// starting index 18.
std::array<TspSkinGEdit*, 42> TFDiagnosis::Readouts() const {
  std::array<TspSkinGEdit*, 42> all{GEVTEMP1,
                                    GEVTEMP2,
                                    GEVMAP1,
                                    GEVLAMBDA1,
                                    GEVLAMBDA2,
                                    GEVMAP2,
                                    GEVMANOMETRO,
                                    GETMPA,
                                    GETipoInyeccion,
                                    GE12VPOSINY,
                                    GE_I_12VPOSINY,
                                    GE12VELECTRO,
                                    GE_I_12VELECTRO,
                                    GEPulseCount,
                                    GEAverageConsumption,
                                    GEConsumption,
                                    GERunningTimePetrol,
                                    GERunningTimeGas};
  std::size_t next = 18;
  for (const auto& injector : InjectorReadouts)
    for (TspSkinGEdit* readout : injector) all[next++] = readout;
  return all;
}

void TFDiagnosis::FormActivate() {
  // A running timer is left alone, so activating the window again does not restart its interval.
  if (!Timer1->isActive()) Timer1->start();
  setFocus();
}

// While hidden the window sees no drop: what it showed last may belong to an ECU that has gone. It
// shows nothing until its first tick on line.
void TFDiagnosis::FormShow() {
  BlankReadouts();
  ReadoutsLive = false;
  // Unlike FormActivate, this restarts the timer even when it is already running.
  Timer1->start();
}

void TFDiagnosis::Timer1Timer() {
  // Only link 0's state is consulted.
  const int state = WindowLink().GetLinkState(0);
  // Below on-line, the read-outs are blanked once, on the first such tick after live values.
  // shown_ is cleared on every such tick, so Reset has no target. A state above on-line matches
  // neither branch and leaves the read-outs and shown_ as the last tick left them.
  if (state < kLinkStateOnLine) {
    if (ReadoutsLive) {
      BlankReadouts();
      ReadoutsLive = false;
    }
    shown_ = {};
  } else if (state == kLinkStateOnLine) {
    ReadoutsLive = true;
    // The ECU is recorded on every on-line tick, just before its values are drawn, so Reset always
    // targets the ECU the boxes show.
    shown_ = ShownEcu(WindowLink());
    RefreshReadouts();
  }
}

void TFDiagnosis::BlankReadouts() {
  // Blanking writes empty text, not zero, to all 42 read-outs.
  for (TspSkinGEdit* readout : Readouts()) readout->SetText(QString());
}

void TFDiagnosis::RefreshReadouts() {
  // Without the main window nothing is read, and the boxes keep what they showed.
  if (!FMain) return;
  const LinkView& link = FMain->Link();
  const EcuSession& session = FMain->Session;
  // Each of these words is passed through diag::Milli before display; the boxes using it are the
  // sensor voltages and the supply voltages and currents.
  auto milli = [&](TspSkinGEdit* readout, int word) {
    readout->SetVariable(diag::Milli(link.GetVidWord(word)));
  };
  milli(GEVTEMP1, kVidTemperatureInput1);
  milli(GEVTEMP2, kVidTemperatureInput2);
  milli(GEVMAP1, kVidMapSensorReading);
  milli(GEVLAMBDA1, kVidLambda1Voltage);
  milli(GEVLAMBDA2, kVidLambda2Voltage);
  milli(GEVMAP2, kVidMapSensorVoltage);
  milli(GEVMANOMETRO, kVidManometerInput);
  // The core temperature is shown as the raw word, as an integer.
  GETMPA->SetVariable(int(link.GetVidWord(kVidCoreTemperature)));
  milli(GE12VPOSINY, kVidInjectorSupplyVoltage);
  milli(GE_I_12VPOSINY, kVidInjectorSupplyCurrent);
  milli(GE12VELECTRO, kVidValveVoltage);
  milli(GE_I_12VELECTRO, kVidValveCurrent);

  // The counters span several words: each comes from one copy of its group, so it cannot tear
  // between two frames.
  std::array<std::int16_t, usb::kVidWords> vid{};
  link.CopyVid(0, vid);
  // Both halves of the count are taken from the same copied array, never from two separate reads.
  GEPulseCount->SetVariable(diag::PulseCount(vid[kVidDiagnosisCounterLow], vid[kVidDiagnosisCounterHigh]));
  std::array<std::int16_t, usb::kVid2Words> vid2{};
  link.CopyVid2(0, vid2);
  // The average consumption and the two running times are single words read straight from the
  // link, not from the copy.
  GEAverageConsumption->SetVariable(int(link.GetVid2Word(kVid2AverageConsumption)));
  // The odometer is built from the four consecutive copied words that start at
  // kVid2ConsumptionCounter.
  GEConsumption->SetVariable(
      diag::Odometer(std::span<const std::int16_t, 4>(vid2.data() + kVid2ConsumptionCounter, 4)));
  GERunningTimePetrol->SetVariable(int(link.GetVid2Word(kVid2RunningTimePetrol)));
  GERunningTimeGas->SetVariable(int(link.GetVid2Word(kVid2RunningTimeGas)));

  // When InjectionTypeText yields no text, the box keeps whatever it showed before.
  if (const auto text = diag::InjectionTypeText(session.FirmwareVersion(), session.Unit1.StatusWord))
    GETipoInyeccion->SetText(QString::fromUtf8(*text));

  // These are the base word indices for the Off, On and Liberation columns; each pair's offset is
  // added to them.
  static constexpr int kColumnWords[3] = {kVidInjectorVoltageOff, kVidInjectorVoltageOn,
                                          kVidInjectorVoltageLiberation};
  const int unit1Cylinders = CylinderCount(session.Unit1.StatusWord);
  // Injectors are handled in pairs: pair p fills injectors 2p+1 and 2p+2. PairSource chooses the
  // unit and the word offset from the total cylinder count and unit 1's own count. Unit 0 blanks
  // both injectors, unit 1 reads the first VID block, and any other unit reads the second.
  for (int pair = 0; pair < 4; ++pair) {
    const diag::InjectorPairSource source = diag::PairSource(pair, session.TotalCylinders, unit1Cylinders);
    for (int column = 0; column < 3; ++column) {
      TspSkinGEdit* first = InjectorReadouts[std::size_t(2 * pair)][std::size_t(column)];
      TspSkinGEdit* second = InjectorReadouts[std::size_t(2 * pair + 1)][std::size_t(column)];
      if (source.unit == 0) {
        first->SetText(QString());
        second->SetText(QString());
        continue;
      }
      // One word serves both injectors of a pair in a column. For example, pair 1 in column 2
      // reads kVidInjectorVoltageLiberation plus the offset and fills the Liberation boxes of
      // injectors 3 and 4, split by the true and false flag passed to InjectorReading.
      const int index = kColumnWords[column] + source.offset;
      const std::int16_t word = source.unit == 1 ? link.GetVidWord(index) : link.GetSecondVidWord(index);
      first->SetVariable(diag::InjectorReading(word, true));
      second->SetVariable(diag::InjectorReading(word, false));
    }
  }
}

void TFDiagnosis::spSkinButton1Click() {
  // The frame starts zero-filled, and only byte 0 is set.
  EcuCommandFrame frame{};
  frame[0] = kDiagnosisResetCode;
  // The reset is for the ECU whose readings the window shows; the next refresh shows another's.
  if (shown_.StillAnswers(WindowLink())) {
    // The frame goes to the tie of the recorded ECU, not to whichever ECU the link holds now.
    WindowLink().SendEcuFrameFor(shown_.Tie(), 0, frame);
  } else if (FMain) {
    // When the recorded ECU no longer answers, message 1069 is shown as a warning under the main
    // window's title, and nothing is sent. Without a main window the click does nothing at all.
    FMain->MessageDialog(LoadMessageText(1069), FMain->WindowTitleText(), MessageKind::Warning, MbOk);
  }
}
