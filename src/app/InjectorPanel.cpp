/*
 * Builds and updates the dashboard's injector panel: one frame holding eight cylinder rows, each
 * with a caption, a petrol time read-out, a petrol bar, a gas bar and a gas time read-out. Refresh
 * reads the live words through link_ and merges both units' injector bits into GasInjectorCut and
 * PetrolInjectorOn. It then fills each row from the unit that drives its cylinder, recolours the
 * petrol bars and sets what each bar reports to a screen reader. A bar click flips a flag and
 * sends a command frame at once, and the next Refresh overwrites the flags with what the ECU
 * reports.
 */
#include "app/InjectorPanel.h"

#include <QFrame>
#include <QLabel>

#include "app/DashboardControls.h"
#include "components/ThermometerBar.h"
#include "link/LiveWords.h"
#include "platform/qt/KeyboardClick.h"
#include "platform/qt/ReaderInterfaces.h"
#include "platform/qt/Translation.h"
#include "session/EcuSession.h"

using namespace dash;

// Rows are laid out from y 37 in steps of 27, so row 1 sits at 37 and row 8 at 226. The bars start
// 2 above their row, and the last row's bars are 46 tall instead of 24, so they end at 270, inside
// the frame's height of 285.
InjectorPanel::InjectorPanel(QWidget* client, EcuSession& session) : QObject(client), session_(session) {
  setObjectName("InjectorPanel");
  spSkinPanel4 = new QFrame(client);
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
  // Each row's two read-outs share its label: each has a name of its own.
  static constexpr const char* kPetrolNames[kCylinderRows] = {
      N_("Cylinder 1 Petrol I.T. [mS]"), N_("Cylinder 2 Petrol I.T. [mS]"), N_("Cylinder 3 Petrol I.T. [mS]"),
      N_("Cylinder 4 Petrol I.T. [mS]"), N_("Cylinder 5 Petrol I.T. [mS]"), N_("Cylinder 6 Petrol I.T. [mS]"),
      N_("Cylinder 7 Petrol I.T. [mS]"), N_("Cylinder 8 Petrol I.T. [mS]")};
  static constexpr const char* kGasNames[kCylinderRows] = {
      N_("Cylinder 1 Gas I.T. [mS]"), N_("Cylinder 2 Gas I.T. [mS]"), N_("Cylinder 3 Gas I.T. [mS]"),
      N_("Cylinder 4 Gas I.T. [mS]"), N_("Cylinder 5 Gas I.T. [mS]"), N_("Cylinder 6 Gas I.T. [mS]"),
      N_("Cylinder 7 Gas I.T. [mS]"), N_("Cylinder 8 Gas I.T. [mS]")};
  // Its bars are clicked: each is a button of its own for a screen reader.
  static constexpr const char* kPetrolBarNames[kCylinderRows] = {
      N_("Cylinder 1 Petrol Injector"), N_("Cylinder 2 Petrol Injector"), N_("Cylinder 3 Petrol Injector"),
      N_("Cylinder 4 Petrol Injector"), N_("Cylinder 5 Petrol Injector"), N_("Cylinder 6 Petrol Injector"),
      N_("Cylinder 7 Petrol Injector"), N_("Cylinder 8 Petrol Injector")};
  static constexpr const char* kGasBarNames[kCylinderRows] = {
      N_("Cylinder 1 Gas Injector"), N_("Cylinder 2 Gas Injector"), N_("Cylinder 3 Gas Injector"),
      N_("Cylinder 4 Gas Injector"), N_("Cylinder 5 Gas Injector"), N_("Cylinder 6 Gas Injector"),
      N_("Cylinder 7 Gas Injector"), N_("Cylinder 8 Gas Injector")};
  for (int i = 0; i < kCylinderRows; ++i) {
    // Object names are the prefix plus the row number, so row 3 gets LCylinder3, GETIN3, SGTIN3,
    // SGTIG3 and GETIG3; tests find the controls by these names.
    const int row = i + 1, y = 37 + 27 * i;
    const bool last = row == kCylinderRows;
    const QByteArray n = QByteArray::number(row);
    NewLabel(spSkinPanel4, ("LCylinder" + n).constData(), QString::fromUtf8(kCaptions[i]), {0, y, 68, 22},
             Qt::AlignRight | Qt::AlignVCenter);
    GETINn[i] = NewReadout(spSkinPanel4, ("GETIN" + n).constData(), {71, y, 55, 22}, Qt::AlignRight);
    NameAs(GETINn[i], kPetrolNames[i]);
    SGTINn[i] =
        NewBar(spSkinPanel4, ("SGTIN" + n).constData(), {127, y - 2, 196, last ? 46 : 24}, false, 30, last);
    SGTINn[i]->SetIndicatorColor(kPetrolBarNormal);
    SGTINn[i]->setCursor(Qt::PointingHandCursor);
    SGTINn[i]->setToolTip(
        N_("Click here to change from petrol to gas and from gas to petrol in this cylinder"));
    // The handlers capture the 1-based row, which is what the click methods take; those methods
    // ignore rows outside 1 to kCylinderRows.
    SGTINn[i]->OnClick = [this, row](plat::TObject*) { PetrolBarClick(row); };
    plat::ReadAsButton(SGTINn[i]);
    plat::TakeKeyboardClicks(SGTINn[i]);
    SGTINn[i]->setAccessibleName(QString::fromUtf8(kPetrolBarNames[i]));
    SGTIGn[i] =
        NewBar(spSkinPanel4, ("SGTIG" + n).constData(), {324, y - 2, 200, last ? 46 : 24}, false, 30, last);
    // The gas bar's colour is fixed here, while the petrol bar's is worked out again on every
    // Refresh.
    SGTIGn[i]->SetIndicatorColor(kGreen);
    SGTIGn[i]->setCursor(Qt::PointingHandCursor);
    SGTIGn[i]->setToolTip(N_("Click here to enable/disable Gas injection in this cylinder"));
    SGTIGn[i]->OnClick = [this, row](plat::TObject*) { GasBarClick(row); };
    plat::ReadAsButton(SGTIGn[i]);
    plat::TakeKeyboardClicks(SGTIGn[i]);
    SGTIGn[i]->setAccessibleName(QString::fromUtf8(kGasBarNames[i]));
    GETIGn[i] = NewReadout(spSkinPanel4, ("GETIG" + n).constData(), {525, y, 55, 22}, Qt::AlignRight);
    NameAs(GETIGn[i], kGasNames[i]);
  }
}

void InjectorPanel::Refresh() {
  const int cylinders1 = CylinderCount(session_.Unit1.StatusWord);
  const int cylinders2 = CylinderCount(session_.Unit2.StatusWord);
  // Unit 2's words are only read while it has cylinders, that is while it is followed.
  const InjectorStates states =
      MergeInjectorBits(std::uint16_t(link_->GetVidWord(kVidGasInjectorCuts)),
                        std::uint16_t(link_->GetVidWord(kVidPetrolInjectorCuts)),
                        cylinders2 ? std::uint16_t(link_->GetSecondVidWord(kVidGasInjectorCuts)) : 0,
                        cylinders2 ? std::uint16_t(link_->GetSecondVidWord(kVidPetrolInjectorCuts)) : 0,
                        cylinders1, cylinders2);
  // Both flag arrays are replaced wholesale, so any flag a click changed since the last refresh
  // takes the value the ECU now reports.
  GasInjectorCut = states.gasCut;
  PetrolInjectorOn = states.petrolOn;

  for (int row = 1; row <= kCylinderRows; ++row) {
    // CylinderRowSource tells which unit, if any, drives this row and which of that unit's words
    // hold its petrol and gas times; unit 0 means the row has no cylinder.
    const CylinderSource source = CylinderRowSource(row, cylinders1, session_.TotalCylinders);
    if (source.unit == 0) {
      BlankCylinder(row);
      continue;
    }
    const auto word = [&](int index) {
      return std::uint16_t(source.unit == 1 ? link_->GetVidWord(index) : link_->GetSecondVidWord(index));
    };
    const std::size_t i = std::size_t(row - 1);
    // A word counts thousandths of a millisecond: a word of 4500 gives 4.5 on both the read-out
    // and the bar, and the largest word, 65535, gives 65.535.
    const double petrol = word(source.petrolWord) * 0.001;
    const double gas = word(source.gasWord) * 0.001;
    ShowReal(GETINn[i], petrol);
    ShowReal(GETIGn[i], gas);
    SGTINn[i]->SetPosition(petrol);
    SGTIGn[i]->SetPosition(gas);
  }

  const int fuelMode = FuelMode(session_.Unit1.StatusWord);
  for (std::size_t i = 0; i < std::size_t(kCylinderRows); ++i) {
    // PetrolBarColor reads the gas time back from the gas read-out that the loop above has just
    // set or blanked, so this loop has to run after that one.
    const plat::TColor colour =
        PetrolBarColor(GETIGn[i]->Variable.GetReal(), PetrolInjectorOn[i], fuelMode, GasInjectorCut[i]);
    SGTINn[i]->SetIndicatorColor(colour);  // repaints only when it differs
  }
  DescribeCylinders(fuelMode);
}

// What each cylinder runs on, as the ECU reports it, said after the names of both its bars; nothing
// for a row without a cylinder or while no ECU is on line.
void InjectorPanel::DescribeCylinders(std::optional<int> fuelMode) {
  for (int row = 1; row <= kCylinderRows; ++row) {
    const std::size_t i = std::size_t(row - 1);
    QString state;
    // The state reads On petrol unless unit 1's mode is gas and the petrol injector is off; in
    // that case the cut flag picks Gas injector cut or On gas. Rows without a cylinder, and every
    // row when fuelMode is empty, keep an empty state.
    if (fuelMode &&
        CylinderRowSource(row, CylinderCount(session_.Unit1.StatusWord), session_.TotalCylinders).unit) {
      state = *fuelMode != kFuelModeGas || PetrolInjectorOn[i] ? plat::Translate(N_("On petrol"))
              : GasInjectorCut[i]                              ? plat::Translate(N_("Gas injector cut"))
                                                               : plat::Translate(N_("On gas"));
    }
    Describe(SGTINn[i], state);
    Describe(SGTIGn[i], state);
  }
}

void InjectorPanel::Clear() {
  for (int row = 1; row <= kCylinderRows; ++row) BlankCylinder(row);
  GasInjectorCut.fill(false);
  PetrolInjectorOn.fill(false);
  DescribeCylinders(std::nullopt);
}

void InjectorPanel::ApplySkinColours(const InstrumentColours& colours) {
  for (std::size_t i = 0; i < std::size_t(kCylinderRows); ++i) {
    ApplyBarColours(SGTINn[i], colours);
    ApplyBarColours(SGTIGn[i], colours);
    // Set after ApplyBarColours, so the gas bars end up green under any skin; the petrol bars get
    // their colour again at the next Refresh.
    SGTIGn[i]->SetIndicatorColor(kGreen);
    SetPointSize(GETINn[i], 11);
    SetPointSize(GETIGn[i], 11);
  }
}

void InjectorPanel::BlankCylinder(int row) {
  const std::size_t i = std::size_t(row - 1);
  Blank(GETINn[i]);
  Blank(GETIGn[i]);
  SGTINn[i]->SetPosition(SGTINn[i]->PositionMin());
  SGTIGn[i]->SetPosition(SGTIGn[i]->PositionMin());
}

// --- injector commands: always to the first ECU, which knows the cylinder by its injector code

void InjectorPanel::SendGasInjectorCommand(bool cut, std::uint8_t injectorCode) {
  // The command byte depends on cut, and the second byte is the row's injector code. Nothing here
  // changes the flags; the click methods do that.
  Send(*link_, EcuCommandFrame{std::uint8_t(cut ? 0x03 : 0x04), injectorCode});
}

void InjectorPanel::SendPetrolInjectorCommand(bool on, std::uint8_t injectorCode) {
  Send(*link_, EcuCommandFrame{std::uint8_t(on ? 0x0D : 0x0E), injectorCode});
}

// The flags a click changes are replaced by what the ECU reports at the next refresh.
void InjectorPanel::GasBarClick(int row) {
  if (row < 1 || row > kCylinderRows) return;
  const std::size_t i = std::size_t(row - 1);
  // While the petrol injector is on, a gas-bar click only turns petrol off and leaves the cut flag
  // as it was; otherwise the click toggles the cut. Example: with petrol on and the cut off, the
  // first click sends petrol off and the second sends gas cut.
  if (PetrolInjectorOn[i]) {
    PetrolInjectorOn[i] = false;
    SendPetrolInjectorCommand(false, InjectorCode(row));
  } else {
    GasInjectorCut[i] = !GasInjectorCut[i];
    SendGasInjectorCommand(GasInjectorCut[i], InjectorCode(row));
  }
}

void InjectorPanel::PetrolBarClick(int row) {
  if (row < 1 || row > kCylinderRows) return;
  const std::size_t i = std::size_t(row - 1);
  // The flag is flipped first and the command carries its new value, so a click on an injector
  // that is off sends on.
  PetrolInjectorOn[i] = !PetrolInjectorOn[i];
  SendPetrolInjectorCommand(PetrolInjectorOn[i], InjectorCode(row));
}
